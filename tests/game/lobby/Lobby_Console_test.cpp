// The lobby on the console platform, with the test's console layer: the
// binding of a pad's account to the slot it opens (duplicates, guests, the
// host), the account check, the console events of the pick, and the
// statistics results taken in by the slot whose account they are for.

#include "game/lobby/Lobby_Pick.h"
#include "tests/game/lobby/lobby_test_support.h"

namespace {

using namespace LobbyTest;
using ConsoleFake::Account;
using ConsoleFake::S;

// Turns an account value back into the small number the console layer gave it; the checks below
// expect 0 for a slot that holds no account.
int AccountIn(const RValue& v) { return ConsoleFake::AccountNumber(v); }

// Each test calls StartConsole before pressing anything, because Face and the statistics checks
// rely on the pad accounts and console globals it sets.
class Console : public LobbyGame {
protected:
    // The lobby shown on the console; accounts 1 (the host) on pad 0, 1 on
    // pad 1 too, 2 (a guest) on pad 2.
    void StartConsole()
    {
        // The lobby is started and the console layer installed before the console globals are
        // written, and OpenLobby runs last, so the slots first see a lobby whose pads and host
        // account are already in place.
        StartLobby();
        ConsoleFake::Install(true);
        Global(GameVar::gConsole) = 1;
        Global(GameVar::gSessionGUID) = "guid-1";
        Global(GameVar::gHostAccount) = Account(1);
        S().guests = {2};
        // Pads 0 and 1 both show account 1, so the second pad is a duplicate. Pad 2 shows the
        // guest account 2, and pads 3 to 7 show no account (0).
        const int accounts[8] = {1, 1, 2, 0, 0, 0, 0, 0};
        for (int pad = 0; pad < 8; ++pad) {
            // Each pad's account is written both to the fake's pad table and to
            // `controller_accounts`, so the two views agree when the lobby compares them.
            S().pads[pad] = accounts[pad];
            Global(GameVar::controller_accounts).Write(pad) = Account(accounts[pad]);
        }
        OpenLobby();
    }
    void Face(int pad, int button)
    {
        // The press lasts exactly one tick and is then cleared, so later ticks do not repeat it.
        S().pressed = {{pad, button}};
        h.Tick();
        S().pressed = {};
    }
    static std::vector<std::string> Requests(const GameCalls::CallSpy& spy)
    {
        std::vector<std::string> out;
        for (const GameCalls::Record& r : spy.CallsOf("xboxone_get_stats_for_user")) {
            std::string names;
            for (size_t i = 2; i < r.args.size(); ++i) names += (i > 2 ? " " : "") + r.Text(i);
            out.push_back(names);
        }
        return out;
    }
};

TEST_F(Console, APadsAccountIsBoundToTheSlotItOpensUnlessAnotherSlotHoldsIt)
{
    StartConsole();
    // Slot 0 starts not loaded and with every stat set to 1, so the reset to 0 that binding a new
    // account does shows up in the checks below.
    Global(GameVar::a_player_data_loaded).Write(0) = 0;
    for (int c = 0; c < 5; ++c) Global(GameVar::a_player_stats).Write(0, c) = 1;
    GameCalls::CallSpy spy({"xboxone_get_stats_for_user"}, GameCalls::kRecordOnly);
    Face(0, kFace1);
    ASSERT_EQ(State(0), 1.0);
    EXPECT_EQ(AccountIn(Global(GameVar::a_player_accounts).Read(0)), 1);
    EXPECT_EQ(TextAt(GameVar::a_player_names, 0), "Player1");
    EXPECT_EQ(Var(Slot(0), GameVar::useHostData).Real(), 0.0);
    EXPECT_EQ(Global(GameVar::gHostActualID).Real(), 0.0) << "the host's account";
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Real(Global(GameVar::a_player_stats).Read(0, c)), 0.0) << "a new account";
    // Binding the host's account asks for these five stats in one request, and nothing else.
    EXPECT_EQ(Requests(spy), (std::vector<std::string>{"PageViewCount.Page.Gary PageViewCount.Page.NotGary "
                                                       "Unlocked.CharID.6 Unlocked.CharID.7 Unlocked.CharID.8"}));
    // Account 1 goes out as the user value 16, the same number-times-16 form that the result maps
    // below use for their "user".
    EXPECT_EQ(spy.CallsOf("xboxone_get_stats_for_user")[0].Real(0), 16.0) << "account 1";

    // Pad 1 shows the same account: it joins slot 1 on host data, unbound.
    spy.Clear();
    Face(1, kFace1);
    ASSERT_EQ(State(1), 1.0);
    EXPECT_EQ(Var(Slot(1), GameVar::dupe).Real(), 1.0);
    EXPECT_EQ(AccountIn(Global(GameVar::a_player_accounts).Read(1)), 0);
    EXPECT_EQ(TextAt(GameVar::a_player_names, 1), "");
    EXPECT_EQ(Var(Slot(1), GameVar::useHostData).Real(), 1.0);
    EXPECT_TRUE(Requests(spy).empty());
    // Three more ticks show that the duplicate slot stays open even though another slot holds its
    // account.
    h.Tick(3);
    EXPECT_EQ(State(1), 1.0) << "a held account does not close the slot";

    // A guest binds without statistics, on host data.
    Face(2, kFace1);
    ASSERT_EQ(State(2), 1.0);
    EXPECT_EQ(AccountIn(Global(GameVar::a_player_accounts).Read(2)), 2);
    EXPECT_EQ(TextAt(GameVar::a_player_names, 2), "Player2");
    EXPECT_EQ(Var(Slot(2), GameVar::useHostData).Real(), 1.0);
    EXPECT_TRUE(Requests(spy).empty());

    // Slot 0 backs out: the host slot is given back, and slot 1's re-check
    // binds the account, which makes slot 1 the host.
    Face(0, kFace2);
    EXPECT_EQ(State(0), 0.0);
    EXPECT_EQ(AccountIn(Global(GameVar::a_player_accounts).Read(0)), 0);
    // Once slot 0 backs out, `gUseLocalData` is set to 1.
    EXPECT_EQ(Global(GameVar::gUseLocalData).Real(), 1.0);
    // One tick lets slot 1 check its pad again, now that account 1 is free.
    h.Tick();
    EXPECT_EQ(Var(Slot(1), GameVar::dupe).Real(), 0.0);
    EXPECT_EQ(AccountIn(Global(GameVar::a_player_accounts).Read(1)), 1);
    EXPECT_EQ(TextAt(GameVar::a_player_names, 1), "Player1");
    EXPECT_EQ(Var(Slot(1), GameVar::useHostData).Real(), 0.0);
    EXPECT_EQ(Global(GameVar::gHostActualID).Real(), 1.0);
    // The spy was cleared before slot 1 opened, so this single request comes from slot 1 binding
    // account 1.
    EXPECT_EQ(Requests(spy).size(), 1u);
}

TEST_F(Console, ASlotWhosePadShowsAnotherAccountCloses)
{
    StartConsole();
    Face(0, kFace1);
    ASSERT_EQ(State(0), 1.0);
    // One tick with the pad's account unchanged shows that the check by itself does not close the
    // slot.
    h.Tick();
    EXPECT_EQ(State(0), 1.0);
    Global(GameVar::controller_accounts).Write(0) = Account(3);
    h.Tick();
    EXPECT_EQ(State(0), 0.0);
    EXPECT_EQ(TextAt(GameVar::a_players, 0), "DISCONNECTED");
    // After the host's slot closes, no slot is marked as the host (-1).
    EXPECT_EQ(Global(GameVar::gHostActualID).Real(), -1.0);
}

TEST_F(Console, ThePicksAwardsAreConsoleEventsOfTheSlotsAccount)
{
    StartConsole();
    // The Steam flag is turned on so the test can show that awards still go out only as console
    // events.
    Global(GameVar::gSteamAPI) = 1;
    CInstance* control = First(kMenuControl);
    // Setting the transition state to 1 and then 0 over two ticks leaves the menu control with
    // `insta` set to 1, which the lock below turns into the InstaGator event.
    Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    h.Tick();
    Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
    h.Tick();
    ASSERT_EQ(Var(control, GameVar::insta).Real(), 1.0);
    GameCalls::CallSpy steam({"steam_set_achievement"}, GameCalls::kRecordOnly);
    Face(0, kFace1);
    ASSERT_EQ(State(0), 1.0);
    // The fake's call log is cleared so that only the events of the second press, the lock, are
    // compared.
    S().calls.clear();
    Face(0, kFace1);
    ASSERT_EQ(State(0), 2.0);
    EXPECT_EQ(S().Calls("xboxone_fire_event"),
              (std::vector<std::string>{R"(xboxone_fire_event("InstaGator", "id1", "guid-1"))"}));
    // Back to browsing; a pass over the hidden Gary, then Gary found.
    Face(0, kFace2);
    ASSERT_EQ(State(0), 1.0);
    S().calls.clear();
    Var(Slot(0), GameVar::showGary) = 0;
    Global(GameVar::a_player_character_assignment).Write(0) = 4;
    {
        // Lobby_Browse is called directly on slot 0, with `showGary` at 0 and character 4, to give
        // the "NotGary" page view.
        CGameCode g("test", Slot(0), Slot(0));
        Lobby_Browse(g, 1);
    }
    EXPECT_EQ(S().Calls("xboxone_fire_event"),
              (std::vector<std::string>{
                  R"(xboxone_fire_event("PageView", "id1", "guid-1", "NotGary", "Lobby", 6, "", "", ""))"}));
    S().calls.clear();
    Global(GameVar::a_player_character_assignment).Write(0) = 5;
    h.Tick(2);
    EXPECT_EQ(S().Calls("xboxone_fire_event"),
              (std::vector<std::string>{
                  R"(xboxone_fire_event("PageView", "id1", "guid-1", "Gary", "Lobby", 6, "", "", ""))"}));
    EXPECT_EQ(steam.Count("steam_set_achievement"), 0) << "no Steam awards on the console";
    // A guest's slot posts no page views.
    S().calls.clear();
    // The guest's pad fills slot 1, since slot 0 is still held by pad 0.
    Face(2, kFace1);
    ASSERT_EQ(State(1), 1.0);
    Var(Slot(1), GameVar::showGary) = 0;
    Global(GameVar::a_player_character_assignment).Write(1) = 4;
    {
        CGameCode g("test", Slot(1), Slot(1));
        Lobby_Browse(g, 1);
    }
    EXPECT_TRUE(S().Calls("xboxone_fire_event").empty());
}

TEST_F(Console, AStatisticsResultIsTakenOnlyBySlotWhoseAccountItIsFor)
{
    StartConsole();
    // The console account object (its service_config); it clears the accounts.
    Call("instance_create", {0, 0, 2});
    Global(GameVar::a_player_accounts).Write(1) = Account(1);
    Global(GameVar::a_player_accounts).Write(2) = Account(2);
    GameCalls::CallSpy spy({"xboxone_get_stats_for_user"}, GameCalls::kRecordOnly);
    const int map = DsMap_Create();
    DsMap_AddString(map, "event_type", "stat_result");
    // User 16 is account 1, which only slot 1 holds, so only slot 1's row should take in the
    // result.
    DsMap_AddPointer(map, "user", reinterpret_cast<void*>(uintptr_t(1) * 16));
    DsMap_AddReal(map, "TimesPlayed.World.2", 5);
    DsMap_AddReal(map, "TimesPlayed.World.3", 0);
    DsMap_AddReal(map, "TimesPlayed.World.2.Level.7", 4);
    DsMap_AddReal(map, "TimesPlayed.World.2.Level.30", 9);
    DsMap_AddString(map, "TotalKills.World.4", "12");
    DsMap_AddReal(map, "Unlocked.CharID.7", 0);
    DsMap_AddReal(map, "PageViewCount.Page.NotGary", 3);
    DsMap_AddReal(map, "Unlocked.WorldID.6", 1);
    // The map is posted as asynchronous event 75, and the next tick delivers it to the lobby.
    AsyncEvent_PostMap(map, 75);
    h.Tick();
    // Slot 1's row.
    EXPECT_EQ(Real(Global(GameVar::a_world_times_played).Read(1, 2)), 5.0);
    EXPECT_EQ(Real(Global(GameVar::a_world_times_played).Read(1, 3)), 0.0);
    EXPECT_EQ(At(GameVar::a_player_data_loaded, 1), 1.0);
    EXPECT_EQ(Real(Global(GameVar::a_world_kills).Read(1, 4)), 12.0);
    EXPECT_EQ(Real(Global(GameVar::a_player_stats).Read(1, 3)), 1.0) << "present, whatever its value";
    EXPECT_EQ(Real(Global(GameVar::a_player_stats).Read(1, 1)), 1.0);
    EXPECT_EQ(Real(Global(GameVar::a_player_stats).Read(1, 2)), 0.0);
    EXPECT_EQ(At(GameVar::hostUnlocked, 6), 1.0);
    const double plays = Global(GameVar::gAccountLevelPlays).Real();
    // The per-level count is kept in the map under the key "1_2_7", which joins 1, world 2 and
    // level 7.
    EXPECT_EQ(Call("ds_map_find_value", {plays, "1_2_7"}).Real(), 4.0);
    EXPECT_EQ(Call("ds_map_exists", {plays, "1_2_30"}).Real(), 0.0) << "beyond the world's 24 levels";
    // World 2 was played: its 30 level counts are asked for, 9, 9, 9 and 3
    // at a time; world 3's count of 0 asks for nothing.
    const std::vector<GameCalls::Record> requests = spy.CallsOf("xboxone_get_stats_for_user");
    // World 2's 30 level names are asked for 9 at a time: 9, 9, 9 and then the last 3.
    ASSERT_EQ(requests.size(), 4u);
    std::vector<size_t> sizes;
    for (const GameCalls::Record& r : requests) sizes.push_back(r.args.size() - 2);
    EXPECT_EQ(sizes, (std::vector<size_t>{9, 9, 9, 3}));
    EXPECT_EQ(requests[0].Text(2), "TimesPlayed.World.2.Level.0");
    // So the second request starts at level 9.
    EXPECT_EQ(requests[1].Text(2), "TimesPlayed.World.2.Level.9");
    // The last request holds levels 27, 28 and 29, so its third name, argument 4, is level 29.
    EXPECT_EQ(requests[3].Text(4), "TimesPlayed.World.2.Level.29");
    // Slot 2's account is another: its row is as it was.
    EXPECT_EQ(Real(Global(GameVar::a_world_times_played).Read(2, 2)), 0.0);
    EXPECT_EQ(At(GameVar::a_player_data_loaded, 2), 0.0);
    EXPECT_EQ(Real(Global(GameVar::a_player_stats).Read(2, 3)), 0.0);

    // Another event type, or another platform: nothing.
    for (bool otherPlatform : {false, true}) {
        SCOPED_TRACE(otherPlatform);
        if (otherPlatform) S().osType = 1;
        const int other = DsMap_Create();
        DsMap_AddString(other, "event_type", otherPlatform ? "stat_result" : "achievement_result");
        DsMap_AddPointer(other, "user", reinterpret_cast<void*>(uintptr_t(2) * 16));
        DsMap_AddReal(other, "TimesPlayed.World.5", 8);
        AsyncEvent_PostMap(other, 75);
        h.Tick();
        EXPECT_EQ(Real(Global(GameVar::a_world_times_played).Read(2, 5)), 0.0);
    }
}

}  // namespace
