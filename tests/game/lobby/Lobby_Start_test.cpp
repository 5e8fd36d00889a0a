// The lobby's start prompt on the real game: it stands while two slots are
// locked and none browses, a press starts the pause, and the 41st step after
// the press hands the lobby over to world select; a LAN client waits for the
// server; on the console the pause starts the sessions and asks for the
// statistics, and a press without a host account warns once.

#include "tests/game/lobby/lobby_test_support.h"

namespace {

using namespace LobbyTest;
using ConsoleFake::Account;
using ConsoleFake::S;

class Start : public LobbyGame {
protected:
    // Slots 0 and 1 locked on the two keyboard layouts; the prompt made.
    void LockTwo()
    {
        StartLobby();
        OpenLobby();
        for (int key : {kKeyW, kKeyW, kKeyI, kKeyI}) Press(key);
        ASSERT_EQ(State(0), 2.0);
        ASSERT_EQ(State(1), 2.0);
        h.Tick();
        ASSERT_EQ(Of(kStartButton).size(), 1u);
    }
    CInstance* Prompt() { return First(kStartButton); }
    // The texts one drawing of the prompt gives draw_text (the outline's
    // copies included).
    std::vector<std::string> Drawn(CInstance* prompt)
    {
        GameCalls::CallSpy spy({"draw_text", "draw_rectangle"}, GameCalls::kRecordOnly);
        CGameCode g("test", prompt, nullptr);
        g.Call(GameFn::event_perform, 8, 0);
        std::vector<std::string> out;
        for (const GameCalls::Record& r : spy.CallsOf("draw_text")) out.push_back(r.Text(2));
        return out;
    }
    // Steps until LEVEL_STATE leaves the lobby (at most `limit`); how many.
    int StepsToHandOver(int limit)
    {
        for (int n = 1; n <= limit; ++n) {
            h.Tick();
            if (std::string(Global(GameVar::LEVEL_STATE).Text()) != "LOBBY") return n;
        }
        return -1;
    }
};

TEST_F(Start, EnterStartsThePauseAndThe41stStepHandsTheLobbyOverToWorldSelect)
{
    LockTwo();
    CInstance* prompt = Prompt();
    EXPECT_EQ(Builtin(prompt, GameVar::x), ViewWidth() / 2);
    EXPECT_EQ(Builtin(prompt, GameVar::y), ViewHeight() + ViewHeight() / 8);
    EXPECT_EQ(Var(prompt, GameVar::total_pause_time).Real(), 40.0);
    const std::vector<std::string> before = Drawn(prompt);
    ASSERT_EQ(before.size(), 9u) << "eight outline copies and the text";
    EXPECT_EQ(before.back(), "PRESS START/ENTER TO CONTINUE");
    const std::string accept = Var(prompt, GameVar::acceptText).Text();
    EXPECT_TRUE(accept == "EXCELLENT DECISION" || accept == "LET'S GO" || accept == "ALLONS-Y" ||
                accept == "3 - 2 - 1 -")
        << accept;
    Global(GameVar::gServerRoomChanged) = 0;
    Press(kEnter);
    ASSERT_EQ(Var(prompt, GameVar::didPress).Real(), 1.0);
    EXPECT_EQ(Drawn(prompt).back(), accept);
    const double yyy = Var(prompt, GameVar::yyy).Real();
    h.Tick(10);
    EXPECT_EQ(Var(prompt, GameVar::yyy).Real(), yyy) << "no bobbing in the pause";
    Press(kEnter);  // the 11th step: a press in the pause changes nothing
    EXPECT_EQ(Var(prompt, GameVar::load_time).Real(), 11.0);
    GameCalls::CallSpy spy({"audio_play_sound"});
    EXPECT_EQ(StepsToHandOver(40), 30) << "the 41st step after the press";
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "SELECT");
    EXPECT_EQ(Global(GameVar::LEVEL_TRANSITION_STATE).Real(), 1.0);
    EXPECT_EQ(Global(GameVar::gServerRoomChanged).Real(), 1.0);
    EXPECT_EQ(Builtin(First(kTarget), GameVar::y), 2.5 * Builtin(First(kMenuControl), GameVar::view_hport, 0));
    EXPECT_EQ(Global(GameVar::gUseLocalData).Real(), 1.0) << "no host slot";
    EXPECT_EQ(Sounds(spy), (std::vector<double>{39}));
    h.Tick();
    EXPECT_TRUE(Of(kStartButton).empty()) << "the menu controller removes it";
    // The slots take no input on world select.
    Press(kKeyS);
    EXPECT_EQ(State(0), 2.0);
}

TEST_F(Start, StartOnAnyPadPressesAndAStepBackDuringThePauseCancels)
{
    LockTwo();
    GamepadDevice* pad = GamePads::Add();
    GamePads::Feed(pad);
    h.Tick();
    PadPress(pad, {kStart});
    ASSERT_EQ(Var(Prompt(), GameVar::didPress).Real(), 1.0);
    h.Tick(20);
    Press(kKeyS);  // slot 0 back to browsing
    ASSERT_EQ(State(0), 1.0);
    h.Tick();
    EXPECT_TRUE(Of(kStartButton).empty());
    EXPECT_EQ(StepsToHandOver(60), -1) << "the hand-over is cancelled";
}

TEST_F(Start, TheTextBobsAndTheBandWidensBeforeThePress)
{
    LockTwo();
    CInstance* prompt = Prompt();
    const double t = Var(prompt, GameVar::t).Real();
    h.Tick();
    const double t1 = Var(prompt, GameVar::t).Real();
    EXPECT_NEAR(t1 - t, 6 * M_PI / 180, 1e-6);
    EXPECT_NEAR(Var(prompt, GameVar::yyy).Real(), ViewHeight() * 9 / 8 + 8 * std::sin(t1), 1e-3);
    // The band: a tenth of the way to half the view's width per drawing.
    const double half = ViewWidth() / 2;
    Var(prompt, GameVar::widthThing) = 0;
    Drawn(prompt);
    EXPECT_NEAR(Var(prompt, GameVar::widthThing).Real(), half * 0.1, 1e-9);
    Drawn(prompt);
    EXPECT_NEAR(Var(prompt, GameVar::widthThing).Real(), half * 0.19, 1e-9);
}

TEST_F(Start, ALanClientsPromptWaitsForTheServerAndFollowsItsPress)
{
    StartLobby();
    OpenLobby();
    Global(GameVar::gNetworked) = 1;
    Global(GameVar::gServer) = 0;
    for (int32_t slot : {0, 1}) {
        Global(GameVar::a_player_types).Write(slot) = 1;
        Global(GameVar::a_players).Write(slot) = "LOCKED";
    }
    h.Tick(2);
    ASSERT_EQ(Of(kStartButton).size(), 1u);
    CInstance* prompt = Prompt();
    EXPECT_STREQ(Var(prompt, GameVar::messageText).Text(), "Waiting for Server.");
    EXPECT_EQ(Drawn(prompt).back(), "Waiting for Server.");
    Press(kEnter);
    EXPECT_EQ(Var(prompt, GameVar::didPress).Real(), 0.0) << "a client takes no press";
    // The server's room state arrives: the client's prompt goes through the pause.
    Var(prompt, GameVar::didPress) = 1;
    const double yyy = Var(prompt, GameVar::yyy).Real();
    EXPECT_EQ(StepsToHandOver(40), -1);
    EXPECT_EQ(Var(prompt, GameVar::yyy).Real(), yyy) << "no bobbing in the pause";
    EXPECT_EQ(StepsToHandOver(5), 1) << "the 41st step";
}

TEST_F(Start, OnTheConsoleAPressWithoutAHostWarnsOnceAndThePauseStartsTheSessions)
{
    StartLobby();
    ConsoleFake::Install(true);
    Global(GameVar::gConsole) = 1;
    Global(GameVar::gSessionGUID) = "guid-1";
    Global(GameVar::gGameplayMode) = 2;
    Global(GameVar::gDifficulty) = 1;
    Global(GameVar::gHostAccount) = Account(0);
    S().guests = {3};
    OpenLobby();
    // Slots 0 (account 1, local), 1 (account 3, a guest) and 2 (account 4,
    // from the server) locked.
    const int accounts[3] = {1, 3, 4};
    for (int32_t slot = 0; slot < 3; ++slot) {
        Global(GameVar::a_player_types).Write(slot) = 1;
        Global(GameVar::a_players).Write(slot) = "LOCKED";
    }
    h.Tick(2);
    for (int32_t slot = 0; slot < 3; ++slot) {
        Global(GameVar::a_player_types).Write(slot) = slot == 2 ? 1 : 0;
        Global(GameVar::a_player_accounts).Write(slot) = Account(accounts[slot]);
    }
    ASSERT_EQ(Of(kStartButton).size(), 1u);
    CInstance* prompt = Prompt();
    EXPECT_EQ(Var(prompt, GameVar::total_pause_time).Real(), 60.0);
    EXPECT_STREQ(Var(prompt, GameVar::messageText).Text(), "PRESS START TO CONTINUE");
    S().pressed = {{0, kStart}};
    h.Tick();
    S().pressed = {};
    EXPECT_EQ(Var(prompt, GameVar::didPress).Real(), 0.0);
    EXPECT_EQ(Of(kAccountWarning).size(), 1u);
    Global(GameVar::gHostAccount) = Account(1);
    Global(GameVar::gHostActualID) = 0;
    GameCalls::CallSpy spy({"xboxone_get_stats_for_user"}, GameCalls::kRecordOnly);
    S().calls.clear();
    S().pressed = {{0, kStart}};
    h.Tick();
    S().pressed = {};
    ASSERT_EQ(Var(prompt, GameVar::didPress).Real(), 1.0);
    EXPECT_EQ(Of(kAccountWarning).size(), 1u) << "warned once";
    h.Tick();
    EXPECT_EQ(S().Calls("xboxone_fire_event"),
              (std::vector<std::string>{R"(xboxone_fire_event("PlayerSessionStart", "id1", "guid-1", "0", 2, 1))"}));
    EXPECT_EQ(Global(GameVar::gSessionStarted).Real(), 1.0);
    EXPECT_EQ(Global(GameVar::gUseLocalData).Real(), 0.0);
    std::vector<std::string> asked;
    for (const GameCalls::Record& r : spy.CallsOf("xboxone_get_stats_for_user"))
        asked.push_back(std::to_string(int(r.Real(0) / 16)) + " " + r.Text(2) + " " + std::to_string(r.args.size() - 2));
    EXPECT_EQ(asked, (std::vector<std::string>{"1 Unlocked.WorldID.2 8", "1 TimesPlayed.World.0 10",
                                               "1 TotalKills.World.0 10", "4 TimesPlayed.World.0 10",
                                               "4 TotalKills.World.0 10"}));
    h.Tick(10);
    EXPECT_EQ(spy.Count("xboxone_get_stats_for_user"), 5) << "once a press";
    EXPECT_EQ(StepsToHandOver(60), 60 - 11 + 1);
}

}  // namespace
