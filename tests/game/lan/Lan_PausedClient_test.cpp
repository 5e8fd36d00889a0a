// A joined copy through every room change of its host, in every state its
// player can leave it in: playing on, the pause menu open, the pause's
// full-screen switch just used, the pause's lost-controller screen, and a
// resume under way.  The host (a plain socket) moves to the next round, to
// the tally and then the next round, to the victory room, back to its
// lobby, or falls silent; the copy must follow it without a script error,
// with its LAN link, the start-up's window controls and the match's tileset
// alive, and end where its host is.  (The pause stops every instance around
// the arena, and a room change takes only running persistent instances on:
// a copy that left the arena paused lost the tileset, and the next arena's
// start died reading its music.)  The copy comes into its match as a
// player's copy does: the host's lobby states, its move to the world map
// and its confirmation of Titan, then the level list and the destination
// warning.

#include <cmath>

#include "Files/State/Runner_Globals.h"
#include "tests/game/game_calls_support.h"
#include "tests/game/lan/joined_copy_support.h"

namespace {

using namespace LanTest;

constexpr int32_t kLevelListRoom = 4, kWarningRoom = 5;
constexpr int32_t kTileset = GameObj::obj_tileset_neptunian;  // Titan's
constexpr int32_t kPause = GameObj::PAUSE_MENU, kCountdown = GameObj::COUNTDOWN;
constexpr int32_t kHostPopUp = GameObj::obj_warning_host;
constexpr int kEscape = 27, kEnter = 13, kDown = 40;
// The host keeps the link alive once a second; the copy gives it up after
// five seconds without a word.
constexpr int kSecond = 60, kTimeOutSteps = 300;

class LanPausedClient : public JoinedCopy {
protected:
    void TearDown() override
    {
        g_LaunchedByGame = false;
        JoinedCopy::TearDown();
    }

    // One step of the copy; the host's keep-alive once a second while it
    // is there.
    void Step()
    {
        if (hostThere && ++sinceKeepAlive >= kSecond) {
            Tell(kKeepAlive);
            sinceKeepAlive = 0;
        }
        h.Tick();
        if (rooms.empty() || Current_Room != rooms.back()) rooms.push_back(Current_Room);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) Step();
    }
    template <class F>
    bool StepsUntil(int limit, F done)
    {
        for (int i = 0; i < limit && !done(); ++i) Step();
        return done();
    }

    // Instances of `object` in the room, running or stopped by the pause.
    static size_t InRoom(int32_t object)
    {
        size_t n = 0;
        if (!Run_Room) return n;
        for (CInstance* list : {Run_Room->m_Active.first, Run_Room->m_Deactive.first})
            for (CInstance* i = list; i; i = i->i_active_next) n += !i->i_marked && i->i_objindex == object;
        return n;
    }

    // The console's script errors, empty when there is none.
    std::string ScriptErrors() const
    {
        const std::string console = h.Console();
        const size_t at = console.find("ERROR in");
        return at == std::string::npos ? "" : console.substr(at > 200 ? at - 200 : 0, 900);
    }

    std::string Rooms() const
    {
        std::string out;
        for (int32_t r : rooms) out += (out.empty() ? "" : ",") + std::to_string(r);
        return out;
    }

    // The copy joined, its lobby holding the host's two players, then the
    // host's world map and its confirmation of Titan; the copy goes through
    // the level list and the warning into the arena and its countdown ends.
    void IntoTheArena()
    {
        Join();
        if (HasFatalFailure()) return;
        // From here a script error is reported and ends the game instead of
        // the test's process, so that the test can say what it was.
        g_LaunchedByGame = true;
        Tell(kLobbyState, {1, 101});
        // The copy's menu at rest in its lobby before the host starts.
        ASSERT_TRUE(StepsUntil(600, [&] { return Global(GameVar::LEVEL_TRANSITION_STATE).Real() == 0; }));
        Steps(30);
        Tell(kRoomChange, Text("SELECT"));
        ASSERT_TRUE(StepsUntil(600, [&] {
            return Global(GameVar::LEVEL_STATE).Text() == std::string("SELECT") &&
                   Global(GameVar::LEVEL_TRANSITION_STATE).Real() == 0 && First(GameObj::obj_selector);
        })) << Global(GameVar::LEVEL_STATE).Text() << "\n" << h.Console();
        Steps(30);
        rooms = {Current_Room};
        Tell(kLevelConfirm, {1});
        ASSERT_TRUE(StepsUntil(3000, [&] { return Current_Room == kArenaRoom; }))
            << Rooms() << "\n" << ScriptErrors();
        const std::vector<int32_t> way{kMenuRoom, kLevelListRoom, kWarningRoom, kArenaRoom};
        ASSERT_EQ(rooms, way);
        ASSERT_TRUE(StepsUntil(400, [&] { return Of(kCountdown).empty(); }));
        ASSERT_EQ(Of(GameObj::obj_char).size(), 2u);
        ASSERT_EQ(ScriptErrors(), "");
    }

    // What the start-up and the lobby give a match that the host's lobby
    // states do not: names, colours, the display's shape and the players.
    void SeedGame() override
    {
        LobbyTest::SeedLobby();
        Global(GameVar::display_ratio) = double(MenusTest::kHeight) / MenusTest::kWidth;
        Global(GameVar::NUM_PLAYERS) = 4;
        Global(GameVar::gPlayerCount) = 2;
        Global(GameVar::gRumbleStrength) = 0.6;
        for (int pad = 0; pad < 8; ++pad) Global(GameVar::OPTION_RUMBLE).Write(pad) = 1;
        // The start-up room's other persistent object at its place, (0, 0),
        // which the pause stops with the rest of the arena.
        ASSERT_NE(RunTest::RunHarness::Create(GameObj::WINDOW_CONTROLS, 0, 0), nullptr);
    }

    static Bytes Text(const char* s)
    {
        Bytes b(s, s + strlen(s));
        b.push_back(0);
        return b;
    }

    // The player opens the pause menu with Escape.
    void Pause()
    {
        h.KeyDown(kEscape);
        Step();
        h.KeyUp(kEscape);
        Step();
        ASSERT_EQ(Global(GameVar::gPauseState).Real(), 1);
    }

    std::vector<int32_t> rooms;
    bool hostThere = true;
    int sinceKeepAlive = 0;
};

// --- The table ---------------------------------------------------------------------------------

// What the copy's player left it in when the host moved on.
enum class Left { Playing, PauseMenu, FullScreenSwitched, LostControllers, ResumeUnderWay };
// Where the host went.
enum class Host { NextRound, Tally, VictoryRoom, Lobby, Gone };

struct Case {
    Left left;
    Host host;
};

std::string Name(Left l)
{
    const char* names[] = {"Playing", "PauseMenu", "FullScreenSwitched", "LostControllers", "ResumeUnderWay"};
    return names[int(l)];
}
std::string Name(Host m)
{
    const char* names[] = {"NextRound", "Tally", "VictoryRoom", "Lobby", "HostGone"};
    return names[int(m)];
}

std::vector<Case> AllCases()
{
    std::vector<Case> out;
    for (Left l : {Left::Playing, Left::PauseMenu, Left::FullScreenSwitched, Left::LostControllers,
                   Left::ResumeUnderWay})
        for (Host m : {Host::NextRound, Host::Tally, Host::VictoryRoom, Host::Lobby, Host::Gone}) out.push_back({l, m});
    return out;
}

class LanPausedClientTable : public LanPausedClient, public testing::WithParamInterface<Case> {
protected:
    // The player leaves the copy as `left` says; a resume is asked for only
    // just before the host's word that takes the copy out of its room.
    void Leave()
    {
        if (left == Left::Playing) return;
        Pause();
        if (HasFatalFailure()) return;
        if (left == Left::FullScreenSwitched) {
            // The third row is the switch.
            const double before = Global(GameVar::OPTION_FULLSCREEN).Real();
            for (int key : {kDown, kDown, kEnter}) {
                h.KeyDown(key);
                Step();
                h.KeyUp(key);
                Step();
            }
            ASSERT_EQ(Global(GameVar::OPTION_FULLSCREEN).Real(), 1 - before);
            ASSERT_EQ(Global(GameVar::gPauseState).Real(), 1);
        } else if (left == Left::LostControllers) {
            // The pause's screen for a player whose pad is gone, as a
            // character opens it when its pad goes.
            Global(GameVar::gPauseState) = 2;
            Steps(2);
            ASSERT_EQ(Global(GameVar::gPauseState).Real(), 2);
        }
    }
    // Escape again: the room comes back three steps later, the host's word
    // arrives before.
    void ResumeIfAsked()
    {
        if (left != Left::ResumeUnderWay) return;
        h.KeyDown(kEscape);
        Step();
        h.KeyUp(kEscape);
        ASSERT_EQ(Var(First(kPause), GameVar::frame_hold).Real(), 1);
    }

    // The host's round ends: its slot 1 falls, and 40 steps later its
    // winner banner is confirmed (the tallies open together).
    void HostsRoundEnds()
    {
        Tell(kPlayerKill, {2, 1});
        Steps(40);
        Tell(kRoomChange, Text("TALLY"));
    }
    // The host's match is won: it goes to its victory room, with the lobby
    // states of the world map's players first.
    void HostsMatchEnds()
    {
        HostsRoundEnds();
        Steps(120);
        Tell(kLobbyState, {0, 103});
        Tell(kLobbyState, {1, 101});
        ResumeIfAsked();
        Tell(kRoomChange, Text("SELECT"));
    }
    void NextStage()
    {
        ResumeIfAsked();
        stage = Global(GameVar::level_index).Real() == 3 ? 5 : 3;
        Tell(kNextStage, {uint8_t(stage)});
    }

    // The copy plays the host's next round: the stage the host sent, the
    // pause closed, the round counted in, both characters on their starts,
    // the match's tileset and the LAN link alive.
    void ExpectInTheNextRound()
    {
        EXPECT_EQ(Current_Room, kArenaRoom) << Rooms();
        EXPECT_EQ(Global(GameVar::level_index).Real(), stage);
        EXPECT_EQ(Global(GameVar::gPauseState).Real(), 0) << "the restart closed the pause";
        EXPECT_EQ(Of(kCountdown).size(), 1u);
        EXPECT_EQ(Of(GameObj::obj_char).size(), 2u);
        ExpectTheMatchAlive();
    }
    void ExpectTheMatchAlive()
    {
        EXPECT_EQ(InRoom(kTileset), 1u) << "the match's tileset";
        ExpectLinked();
    }
    void ExpectLinked()
    {
        EXPECT_EQ(InRoom(GameObj::WINDOW_CONTROLS), 1u) << "the start-up's window controls";
        EXPECT_NE(Setup(), nullptr) << "the LAN anchor";
        ASSERT_NE(Client(), nullptr) << "the link";
        EXPECT_EQ(Var(Client(), GameVar::client_id).Real(), 777);
        EXPECT_EQ(Global(GameVar::gNetworked).Real(), 1);
    }

    Left left = Left::Playing;
    double stage = -1;
};

TEST_P(LanPausedClientTable, TheCopyFollowsItsHostWithoutAScriptError)
{
    const Case c = GetParam();
    left = c.left;
    IntoTheArena();
    if (HasFatalFailure()) return;
    Leave();
    if (HasFatalFailure()) return;
    const bool paused = left != Left::Playing;
    switch (c.host) {
    case Host::NextRound:
        NextStage();
        Steps(5);
        ExpectInTheNextRound();
        break;
    case Host::Tally:
        // The tally, then the host's next round.
        HostsRoundEnds();
        Steps(120);
        EXPECT_EQ(Current_Room, kArenaRoom) << Rooms();
        EXPECT_EQ(Global(GameVar::gPauseState).Real() != 0, paused) << "the player's pause stays the player's";
        // A copy playing on shows the tally with the host's.  (A paused
        // one keeps the kill and the confirm for when it resumes, or for
        // the host's next round: LanPausedWords below.)
        if (left == Left::Playing) {
            EXPECT_EQ(Of(GameObj::SCORE_TALLY).size(), 1u) << "the tally is up with the host's";
        }
        ExpectTheMatchAlive();
        NextStage();
        Steps(5);
        ExpectInTheNextRound();
        break;
    case Host::VictoryRoom:
        HostsMatchEnds();
        EXPECT_TRUE(StepsUntil(300, [] { return Current_Room == kVictoryRoom; })) << Rooms();
        Steps(60);
        EXPECT_EQ(Current_Room, kVictoryRoom) << Rooms();
        EXPECT_EQ(Global(GameVar::gPauseState).Real(), 0) << "the pause ended with the match";
        ExpectLinked();
        break;
    case Host::Lobby:
        HostsMatchEnds();
        EXPECT_TRUE(StepsUntil(300, [] { return Current_Room == kVictoryRoom; })) << Rooms();
        Steps(120);
        Tell(kRoomChange, Text("LOBBY"));
        EXPECT_TRUE(StepsUntil(300, [] { return Current_Room == kMenuRoom; })) << Rooms();
        Steps(60);
        EXPECT_EQ(Current_Room, kMenuRoom) << Rooms();
        EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "LOBBY");
        ExpectLinked();
        break;
    case Host::Gone: {
        hostThere = false;
        // The resume is asked for two steps before the copy gives its host
        // up.
        const double timeOut = Var(Setup(), GameVar::timeout_value).Real();
        ASSERT_TRUE(StepsUntil(kTimeOutSteps, [&] {
            return Var(Client(), GameVar::time_since_last_receive).Real() + 2.5 * 1e6 / kSecond > timeOut;
        }));
        ResumeIfAsked();
        EXPECT_TRUE(StepsUntil(kTimeOutSteps + 2 * kSecond, [&] { return !Of(kHostPopUp).empty(); })) << Rooms();
        EXPECT_EQ(Current_Room, kMenuRoom);
        EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "MAIN");
        EXPECT_EQ(Client(), nullptr) << "the link is closed";
        EXPECT_NE(Setup(), nullptr) << "the LAN anchor";
        EXPECT_EQ(Global(GameVar::gPauseState).Real(), 0) << "no pause is left over";
        break;
    }
    }
    Steps(30);
    EXPECT_EQ(ScriptErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(States, LanPausedClientTable, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return Name(info.param.left) + "_" + Name(info.param.host);
                         });

// --- The host's words heard while paused ---------------------------------------------------------

// The pause stops the arena's characters and controller, but the host's
// match goes on: what the host says of it while the copy is paused shows
// once the copy resumes (under the pause the stopped room is not drawn),
// and the host's next round takes the copy out of its pause with the
// missed words applied first.
class LanPausedWords : public LanPausedClient {
protected:
    static constexpr uint8_t kShotKill = 0;

    // Escape again: the pause's resume runs its five steps, and the copy
    // takes what it kept in the step after.
    void Resume()
    {
        h.KeyDown(kEscape);
        Step();
        h.KeyUp(kEscape);
        ASSERT_TRUE(StepsUntil(10, [] { return Global(GameVar::gPauseState).Real() == 0; }));
        Step();
    }

    // The instances of `object` the pause holds stopped.
    static size_t Stopped(int32_t object)
    {
        size_t n = 0;
        if (!Run_Room) return n;
        for (CInstance* i = Run_Room->m_Deactive.first; i; i = i->i_active_next)
            n += !i->i_marked && i->i_objindex == object;
        return n;
    }

    static double Place(CInstance* c, const LinkNameRecord& var) { return CGameCode("test", c, c).Builtin(var).Real(); }

    static double Score(int slot) { return Real(Global(GameVar::score_table).Read(slot)); }

    // How many of the host's words the copy keeps.
    double Kept() const
    {
        const CCell list = Var(Client(), GameVar::kept_words);
        return !list.IsSet() || list.Real() < 0 ? 0 : Call("ds_list_size", {list.Real()}).Real();
    }

    // Slot 1 shot by slot 0.
    void HostsKill() { Tell(kPlayerKill, {kShotKill, 1, 0}); }

    static Bytes Update(uint8_t slot, uint16_t x, uint16_t y, bool canShoot)
    {
        return {slot, uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8), 0, 0, 7, 0, uint8_t(canShoot)};
    }

    // While paused the copy shows nothing of the host's words: the pause
    // holds both characters stopped, no banner, no tally, no point scored.
    void ExpectHeld(double score0)
    {
        EXPECT_EQ(Global(GameVar::gPauseState).Real(), 1);
        EXPECT_EQ(Stopped(GameObj::obj_char), 2u) << "both characters stand stopped";
        EXPECT_EQ(Stopped(kController), 1u);
        EXPECT_EQ(InRoom(GameObj::WINNER), 0u);
        EXPECT_EQ(InRoom(GameObj::SCORE_TALLY), 0u);
        EXPECT_EQ(Score(0), score0);
    }

    // The host's kill shows: slot 1 is gone, slot 0 stands and scored.
    void ExpectKillShown(double score0)
    {
        ASSERT_EQ(Of(GameObj::obj_char).size(), 1u) << "the host's kill shows";
        EXPECT_EQ(Var(Of(GameObj::obj_char)[0], GameVar::actual_id).Real(), 0);
        EXPECT_EQ(Score(0), score0 + 1) << "the killer's point";
    }
};

TEST_F(LanPausedWords, AKillHeardWhilePausedShowsOnceTheCopyResumes)
{
    IntoTheArena();
    if (HasFatalFailure()) return;
    const double score0 = Score(0);
    Pause();
    if (HasFatalFailure()) return;
    HostsKill();
    Steps(40);
    ExpectHeld(score0);
    Resume();
    if (HasFatalFailure()) return;
    ExpectKillShown(score0);
    EXPECT_EQ(Kept(), 0);
    // The round is decided on the copy as on the host: the winner banner.
    EXPECT_TRUE(StepsUntil(300, [&] { return !Of(GameObj::WINNER).empty(); })) << "the banner";
    EXPECT_EQ(ScriptErrors(), "");
}

TEST_F(LanPausedWords, TheRoundsEndAndTallyHeardWhilePausedShowOnceTheCopyResumes)
{
    IntoTheArena();
    if (HasFatalFailure()) return;
    const double score0 = Score(0);
    Pause();
    if (HasFatalFailure()) return;
    // The host's round ends and a player there confirms its banner.
    HostsKill();
    Steps(40);
    Tell(kRoomChange, Text("TALLY"));
    Steps(120);
    ExpectHeld(score0);
    EXPECT_EQ(Kept(), 2) << "the kill and the confirm";
    Resume();
    if (HasFatalFailure()) return;
    ExpectKillShown(score0);
    EXPECT_EQ(Var(First(kController), GameVar::server_tally).Real(), 1) << "the host's confirm";
    // The banner comes up and hands over to the tally by the host's
    // confirm, as on a copy that played on.
    EXPECT_TRUE(StepsUntil(300, [&] { return !Of(GameObj::WINNER).empty(); })) << "the banner";
    EXPECT_TRUE(StepsUntil(600, [&] { return !Of(GameObj::SCORE_TALLY).empty(); })) << "the tally";
    EXPECT_EQ(Current_Room, kArenaRoom);
    EXPECT_EQ(ScriptErrors(), "");
}

TEST_F(LanPausedWords, TheNextRoundHeardWhilePausedEndsThePauseWithTheMissedWordsApplied)
{
    IntoTheArena();
    if (HasFatalFailure()) return;
    const double score0 = Score(0);
    Pause();
    if (HasFatalFailure()) return;
    HostsKill();
    Steps(40);
    Tell(kRoomChange, Text("TALLY"));
    Steps(60);
    ExpectHeld(score0);
    const uint8_t stage = Global(GameVar::level_index).Real() == 3 ? 5 : 3;
    Tell(kNextStage, {stage});
    Steps(5);
    // The host's next round, the pause closed; the round the copy missed
    // counts: its kill scored.
    EXPECT_EQ(Current_Room, kArenaRoom) << Rooms();
    EXPECT_EQ(Global(GameVar::level_index).Real(), stage);
    EXPECT_EQ(Global(GameVar::gPauseState).Real(), 0);
    EXPECT_EQ(Of(kCountdown).size(), 1u);
    EXPECT_EQ(Of(GameObj::obj_char).size(), 2u);
    EXPECT_EQ(Score(0), score0 + 1) << "the kill heard while paused";
    EXPECT_EQ(Kept(), 0);
    EXPECT_EQ(InRoom(kTileset), 1u) << "the match's tileset";
    Steps(30);
    EXPECT_EQ(ScriptErrors(), "");
}

// The host's match is won while the copy is paused in its tally: the
// tally, stopped with the rest, wakes and settles the winner before the
// copy follows its host to the victory room.
TEST_F(LanPausedWords, AMatchWonWhilePausedInTheTallySettlesItsWinner)
{
    IntoTheArena();
    if (HasFatalFailure()) return;
    // Slot 0 one point short: the host's kill wins it the match.
    Global(GameVar::score_table).Write(0) = Real(Global(GameVar::win_score)) - 1;
    HostsKill();
    Steps(40);
    Tell(kRoomChange, Text("TALLY"));
    ASSERT_TRUE(StepsUntil(600, [&] { return !Of(GameObj::SCORE_TALLY).empty(); })) << "the tally";
    Steps(120);
    Pause();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Stopped(GameObj::SCORE_TALLY), 1u);
    Tell(kRoomChange, Text("SELECT"));
    EXPECT_TRUE(StepsUntil(300, [] { return Current_Room == kVictoryRoom; })) << Rooms();
    EXPECT_EQ(Real(Global(GameVar::a_winners).Read(0)), 1) << "the match's winner";
    EXPECT_EQ(Real(Global(GameVar::a_winners).Read(1)), 0);
    EXPECT_EQ(Global(GameVar::gPauseState).Real(), 0);
    Steps(30);
    EXPECT_EQ(ScriptErrors(), "");
}

// However long the pause, the copy keeps the last update and the last shot
// of each player, and takes the host's places when it resumes.
TEST_F(LanPausedWords, ALongPauseKeepsTheLastWordOfEachPlayer)
{
    IntoTheArena();
    if (HasFatalFailure()) return;
    Pause();
    if (HasFatalFailure()) return;
    const double zx = Global(GameVar::ZeroPosX).Real(), zy = Global(GameVar::ZeroPosY).Real();
    for (uint16_t i = 0; i < 300; ++i) {
        Tell(kPlayerUpdate, Update(0, 96 * (i % 4), 96, i % 3 != 0));
        Tell(kPlayerUpdate, Update(1, 96, 96 * (i % 4), false));
        if (i % 5 == 0) Tell(kBulletUpdate, {1, 96, 0, uint8_t(96 * (i % 4)), 0, 0});
        if (i % 7 == 0) Tell(kBulletUpdate, {0, uint8_t(96 * (i % 2)), 0, 96, 0, 2});
        Step();
        ASSERT_LE(Kept(), 4) << i;
    }
    // Slot 0 fired last at step 294 and can shoot again from step 296 (its
    // bullet caught); slot 1 fired last at step 295 and its later updates
    // say its bullet flies.
    EXPECT_EQ(Kept(), 3);
    EXPECT_EQ(Of(GameObj::obj_bullet).size(), 0u);
    Resume();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Kept(), 0);
    for (CInstance* c : Of(GameObj::obj_char)) {
        const int slot = int(Var(c, GameVar::actual_id).Real());
        EXPECT_EQ(Place(c, GameVar::x), zx + (slot == 0 ? 96 * (299 % 4) : 96)) << slot;
        EXPECT_EQ(Place(c, GameVar::y), zy + (slot == 0 ? 96 : 96 * (299 % 4))) << slot;
    }
    EXPECT_EQ(Of(GameObj::obj_bullet).size(), 1u) << "slot 1's last shot";
    Steps(30);
    EXPECT_EQ(ScriptErrors(), "");
}

// The host's words a paused copy keeps, cut to every length from none to
// one byte more than whole, and a host that floods the copy while paused:
// telling the words apart and applying them on resume is no script error,
// and the copy keeps a bounded number of them.
TEST_F(LanPausedWords, WhatAPausedCopyKeepsIsBoundedAndAppliesAtEveryLength)
{
    IntoTheArena();
    if (HasFatalFailure()) return;
    Pause();
    if (HasFatalFailure()) return;
    const std::vector<std::pair<uint8_t, Bytes>> words = {
        {kPlayerKill, {kShotKill, 1, 0}},
        {kPlayerKill, {2, 0}},
        {kPlayerUpdate, Update(0, 96, 96, true)},
        {kBulletUpdate, {0, 96, 0, 96, 0, 1}},
        {kRoomChange, Text("TALLY")},
        {kLobbyState, {1, 101}},
    };
    for (const auto& [kind, whole] : words) {
        for (size_t length = 0; length <= whole.size() + 1; ++length) {
            Bytes cut(whole.begin(), whole.begin() + std::min(length, whole.size()));
            if (length > whole.size()) cut.push_back(0xEE);
            Tell(kind, cut);
            Step();
            ASSERT_EQ(ScriptErrors(), "") << int(kind) << " cut to " << length;
        }
    }
    EXPECT_EQ(Global(GameVar::gPauseState).Real(), 1);
    EXPECT_GT(Kept(), 0);
    Resume();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Kept(), 0);
    Steps(30);
    ASSERT_EQ(ScriptErrors(), "");

    Pause();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 1000; ++i) {
        Tell(kPlayerKill, {2, uint8_t(2 + i % 2)});
        if (i % 20 == 0) Step();
    }
    Steps(2);
    EXPECT_EQ(Kept(), 64);
    Resume();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Kept(), 0);
    Steps(30);
    EXPECT_EQ(ScriptErrors(), "");
}

// The words a paused copy keeps apply in the order its host said them: slot
// 0's update puts its character on a spot, and its shot, heard after, moves
// it along the shot's line to where the host fired from.  Applied the other
// way round, the update would have the last word.
TEST_F(LanPausedWords, TheKeptWordsApplyInTheOrderTheHostSaidThem)
{
    IntoTheArena();
    if (HasFatalFailure()) return;
    Pause();
    if (HasFatalFailure()) return;
    const double zx = Global(GameVar::ZeroPosX).Real(), zy = Global(GameVar::ZeroPosY).Real();
    Tell(kPlayerUpdate, Update(0, 96, 192, false));
    Step();
    // Fired right from (288, 192).
    Tell(kBulletUpdate, {0, 0x20, 0x01, 192, 0, 0});
    Step();
    EXPECT_EQ(Kept(), 2) << "the update and the shot";
    Resume();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Kept(), 0);
    CInstance* shooter = nullptr;
    for (CInstance* c : Of(GameObj::obj_char))
        if (Var(c, GameVar::actual_id).Real() == 0) shooter = c;
    ASSERT_NE(shooter, nullptr);
    EXPECT_EQ(Place(shooter, GameVar::x), zx + 288) << "the shot, heard last, has the last word along its line";
    EXPECT_EQ(Place(shooter, GameVar::y), zy + 192) << "the update's row";
    EXPECT_EQ(Of(GameObj::obj_bullet).size(), 1u);
    Steps(30);
    EXPECT_EQ(ScriptErrors(), "");
}

// --- A match won while the copy is paused ------------------------------------------------------

// Slot 0 stands one point short of the winning score, and the host's kill
// wins it the match; the copy's player left it as it is, or paused it from
// the last round's start, in its winner banner or in its tally (before it
// counted), and the host goes on to its victory room.  The copy follows it
// there with the host's winner, and counts the match as one played in its
// progress; it counted nothing when the match started.
enum class PausedAt { NotPaused, LastRoundsStart, Banner, Tally };

std::string Name(PausedAt p)
{
    const char* names[] = {"NotPaused", "FromTheLastRoundsStart", "InItsBanner", "InItsTally"};
    return names[int(p)];
}

class LanPausedMatchEnd : public LanPausedWords, public testing::WithParamInterface<PausedAt> {
protected:
    // Matches played in Titan's world, as the progress file counts them.
    static double Plays() { return Real(Global(GameVar::LvlDATA).Read(1, 0)); }
};

TEST_P(LanPausedMatchEnd, TheVictoryRoomShowsTheHostsWinnerAndTheMatchCountsOnce)
{
    const PausedAt at = GetParam();
    IntoTheArena();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Plays(), 0) << "a joined copy counts a match once it is won, not at its start";
    Global(GameVar::score_table).Write(0) = Real(Global(GameVar::win_score)) - 1;
    if (at == PausedAt::LastRoundsStart) Pause();
    if (HasFatalFailure()) return;
    HostsKill();
    if (at == PausedAt::Banner) {
        ASSERT_TRUE(StepsUntil(300, [&] { return !Of(GameObj::WINNER).empty(); })) << "the banner";
        Pause();
        if (HasFatalFailure()) return;
    }
    Steps(40);
    Tell(kRoomChange, Text("TALLY"));
    if (at == PausedAt::Tally) {
        ASSERT_TRUE(StepsUntil(600, [&] { return !Of(GameObj::SCORE_TALLY).empty(); })) << "the tally";
        Pause();
        if (HasFatalFailure()) return;
    }
    Steps(120);
    EXPECT_EQ(Global(GameVar::gPauseState).Real() != 0, at != PausedAt::NotPaused);
    // The host's tally is confirmed: its victory room.
    Tell(kLobbyState, {0, 103});
    Tell(kLobbyState, {1, 101});
    Tell(kRoomChange, Text("SELECT"));
    EXPECT_TRUE(StepsUntil(300, [] { return Current_Room == kVictoryRoom; })) << Rooms();
    EXPECT_EQ(Real(Global(GameVar::a_winners).Read(0)), 1) << "the host's winner";
    EXPECT_EQ(Real(Global(GameVar::a_winners).Read(1)), 0);
    EXPECT_EQ(Real(Global(GameVar::score_table).Read(0)), Real(Global(GameVar::win_score)));
    EXPECT_EQ(Global(GameVar::gPauseState).Real(), 0);
    EXPECT_EQ(Plays(), 1) << "the match won";
    // The host's word said again changes nothing.
    Tell(kRoomChange, Text("SELECT"));
    Steps(30);
    EXPECT_EQ(Plays(), 1);
    EXPECT_EQ(Current_Room, kVictoryRoom);
    EXPECT_EQ(ScriptErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(States, LanPausedMatchEnd,
                         testing::Values(PausedAt::NotPaused, PausedAt::LastRoundsStart, PausedAt::Banner,
                                         PausedAt::Tally),
                         [](const testing::TestParamInfo<PausedAt>& info) { return Name(info.param); });

// A match its host leaves unfinished (the host's game gone in the middle of
// a round) is no match played for the joined copy.
TEST_F(LanPausedMatchEnd, AMatchTheHostLeftUnfinishedDoesNotCount)
{
    IntoTheArena();
    if (HasFatalFailure()) return;
    hostThere = false;
    EXPECT_TRUE(StepsUntil(kTimeOutSteps + 2 * kSecond, [&] { return !Of(kHostPopUp).empty(); })) << Rooms();
    EXPECT_EQ(Current_Room, kMenuRoom);
    EXPECT_EQ(Plays(), 0);
    EXPECT_EQ(ScriptErrors(), "");
}

// --- The catch-up shield ------------------------------------------------------------------------

// From the second round on, the host gives a player 8 or more points behind
// the leader a shield at the round's start.  The joined copy draws the same
// shield, and plays the host's shot at that player bouncing off it: the
// shield breaks, the bullet turns back, the player stands.
class LanJoinedShield : public LanPausedWords {
protected:
    CInstance* CharacterOf(int slot) const
    {
        for (CInstance* c : Of(GameObj::obj_char))
            if (Var(c, GameVar::actual_id).Real() == slot) return c;
        return nullptr;
    }
    bool BlockAt(double x, double y) const
    {
        for (CInstance* b : Of(GameObj::obj_block))
            if (Place(b, GameVar::x) == x && Place(b, GameVar::y) == y) return true;
        return false;
    }
};

TEST_F(LanJoinedShield, APlayerFarBehindHasTheHostsShieldAndTheHostsShotBouncesOffIt)
{
    IntoTheArena();
    if (HasFatalFailure()) return;
    EXPECT_EQ(InRoom(GameObj::obj_shield), 2u) << "the first round's shields";
    Global(GameVar::score_table).Write(0) = 8;
    Global(GameVar::score_table).Write(1) = 0;
    // The host's round ends (slot 1 falls), its tally, its next round.
    Tell(kPlayerKill, {2, 1});
    Steps(40);
    Tell(kRoomChange, Text("TALLY"));
    Steps(120);
    const uint8_t stage = Global(GameVar::level_index).Real() == 3 ? 5 : 3;
    Tell(kNextStage, {stage});
    Steps(5);
    ASSERT_EQ(Current_Room, kArenaRoom);
    ASSERT_EQ(Global(GameVar::level_index).Real(), stage);
    CInstance* behind = CharacterOf(1);
    ASSERT_NE(behind, nullptr);
    ASSERT_EQ(Of(GameObj::obj_shield).size(), 1u) << "the shield of the player 8 points behind";
    CInstance* shield = Of(GameObj::obj_shield)[0];
    EXPECT_EQ(Var(shield, GameVar::parent).Real(), CGameCode("test", behind, behind).Builtin(GameVar::id).Real());
    ASSERT_TRUE(StepsUntil(400, [&] { return Of(kCountdown).empty(); }));
    EXPECT_TRUE(CGameCode("test", shield, shield).Builtin(GameVar::visible).Truth());
    EXPECT_GT(Var(shield, GameVar::rampup).Real(), 0) << "its ring drawn growing";

    // Slot 0 fires at slot 1 from the next free cell beside it.
    const double bx = Place(behind, GameVar::x), by = Place(behind, GameVar::y);
    struct Side {
        double dx, dy;
        uint8_t towards;  // direction / 90 of a shot from there at slot 1
    };
    const Side sides[] = {{-96, 0, 0}, {96, 0, 2}, {0, 96, 1}, {0, -96, 3}};
    const Side* from = nullptr;
    for (const Side& s : sides)
        if (!BlockAt(bx + 2 * s.dx, by + 2 * s.dy) && !BlockAt(bx + s.dx, by + s.dy)) {
            from = &s;
            break;
        }
    ASSERT_NE(from, nullptr) << "a free lane beside slot 1";
    const double zx = Global(GameVar::ZeroPosX).Real(), zy = Global(GameVar::ZeroPosY).Real();
    const uint16_t sx = uint16_t(bx + 2 * from->dx - zx), sy = uint16_t(by + 2 * from->dy - zy);
    GameCalls::CallSpy spy({"audio_play_sound"});
    Tell(kBulletUpdate, {0, uint8_t(sx), uint8_t(sx >> 8), uint8_t(sy), uint8_t(sy >> 8), from->towards});
    Step();
    ASSERT_EQ(Of(GameObj::obj_bullet).size(), 1u);
    CInstance* bullet = Of(GameObj::obj_bullet)[0];
    const double heading = Place(bullet, GameVar::direction);
    EXPECT_EQ(heading, 90 * from->towards);
    EXPECT_TRUE(StepsUntil(60, [&] { return Place(bullet, GameVar::direction) != heading; })) << "no bounce";
    EXPECT_EQ(std::fmod(Place(bullet, GameVar::direction) + 180, 360), heading) << "sent back";
    EXPECT_EQ(Var(shield, GameVar::wasHit).Real(), 1) << "the shield broke";
    long breaks = 0;
    for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound")) breaks += r.Real(0) == GameSnd::snd_42;
    EXPECT_EQ(breaks, 1) << "the break's sound";
    EXPECT_EQ(CharacterOf(1), behind) << "the player stands";
    Steps(30);
    EXPECT_EQ(ScriptErrors(), "");
}

}  // namespace
