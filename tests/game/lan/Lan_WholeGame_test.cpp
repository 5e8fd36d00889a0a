// Two copies of the whole game in lockstep (see two_copies_support.h): both
// start on the menu room's main screen with the real lobby and world map.
// A opens its lobby and hosts; B joins from its main screen and its menu
// follows A into the lobby.  A's two players join and lock in by keys, A
// starts, and B follows into the world map.  A's cursor confirms Titan, and
// both go through the level list and the destination warning into the arena
// on the same stage.  There A plays the match out, a round at a time: slot 1
// falls, bumped by slot 0; B's copy of that character falls on A's word and
// B names A's winner; A's tally moves on to the next stage and B restarts
// once, on A's stage.  When slot 0 has the winning score A goes to the
// victory room and B follows, and A's return to its lobby brings B back to
// its lobby.  Both tests run it, the second with every fifth datagram
// dropped each way.

#include <sstream>

#include "Files/Object/Object_Event.h"
#include "game/worlds/Worlds_Nodes.h"
#include "tests/game/lan/two_copies_support.h"
#include "tests/game/lobby/lobby_test_support.h"
#include "tests/game/match_seed.h"
#include "support/NetGuard.h"

namespace {

using namespace LobbyTest;

constexpr int32_t kLevelListRoom = 4, kWarningRoom = 5, kArenaRoom = 6, kVictoryRoom = 7;
constexpr int32_t kNetworkSetup = LanTest::kNetworkSetup, kController = LanTest::kController;
constexpr int32_t kChar = 8, kCountdown = 29, kWinner = 30, kFloor = 38;
constexpr int kRight = 39, kReturn = 13;

// One copy of the game: Corvane on its description (the menus' harness),
// the lobby's globals of a fresh game, worlds 0 and 1 unlocked, and the LAN
// anchor (persistent, as the start-up room makes it) on the test's port.
class LanWholeGame : public LobbyGame {
protected:
    void StartCopy(int port)
    {
        StartGame();
        if (HasFatalFailure()) return;
        SeedLobby();
        for (int p = 0; p < 10; ++p) Global(GameVar::localIsUnlocked).Write(p) = p < 2 ? "1" : "0";
        MatchSeed::SetArray(GameVar::gLevelCountArray, {24, 16, 24, 24, 24, 24, 24, 24, 24, 24});
        CInstance* setup = RunTest::RunHarness::Create(kNetworkSetup, 0, 0);
        ASSERT_NE(setup, nullptr);
        Var(setup, GameVar::UDPBroadcastPort) = port;
        Enter(2);
        rooms = {Current_Room};
    }

    // What the match set-up gives the arena (the round's display, sprites,
    // keys), with the lobby's players and the LAN session kept.
    void SeedMatchKeepingPlayers()
    {
        std::string players[4];
        double types[4], characters[4], controllers[4];
        for (int s = 0; s < 4; ++s) {
            players[s] = TextAt(GameVar::a_players, s);
            types[s] = At(GameVar::a_player_types, s);
            characters[s] = At(GameVar::a_player_character_assignment, s);
            controllers[s] = At(GameVar::a_player_controller_assignment, s);
        }
        const LinkNameRecord* session[] = {&GameVar::gNetworked, &GameVar::gServer, &GameVar::mUDPSocket,
                                           &GameVar::gServerStateChanged, &GameVar::gServerRoomChanged};
        double kept[5];
        for (int i = 0; i < 5; ++i) kept[i] = Global(*session[i]).Real();
        MatchSeed::Globals();
        for (int i = 0; i < 5; ++i) Global(*session[i]) = kept[i];
        for (int s = 0; s < 4; ++s) {
            Global(GameVar::a_players).Write(s) = players[s].c_str();
            Global(GameVar::a_player_types).Write(s) = types[s];
            Global(GameVar::a_player_character_assignment).Write(s) = characters[s];
            Global(GameVar::a_player_controller_assignment).Write(s) = controllers[s];
        }
    }

    // One step of this copy, noting the rooms it goes through and its
    // arena's starts.
    void Step()
    {
        h.Tick();
        if (Current_Room != rooms.back()) rooms.push_back(Current_Room);
        arenas.AfterStep(h);
    }

    std::string Rooms() const
    {
        std::string out;
        for (int32_t r : rooms) out += (out.empty() ? "" : ",") + std::to_string(r);
        return out;
    }

    // Slots 0 and 1: their states, characters and player types.
    std::string Lobby() const
    {
        return LanTest::Join(*Global(GameVar::a_players).Get(), 2) + ";" +
               LanTest::Join(*Global(GameVar::a_player_character_assignment).Get(), 2) + ";" +
               LanTest::Join(*Global(GameVar::a_player_types).Get(), 2);
    }

    // Characters left, the match controller's winner, the winner display,
    // the stage, the arena's restarts.
    std::string Round() const
    {
        CInstance* controller = First(kController);
        std::ostringstream out;
        out << Of(kChar).size() << ' ' << (controller ? int(Var(controller, GameVar::winner).Real()) : -9) << ' '
            << Of(kWinner).size() << ' ' << Global(GameVar::level_index).Int() << ' ' << arenas.restarts;
        return out.str();
    }

    // Copy B's answer to one command of copy A.
    std::string Answer(const std::string& line)
    {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "tick") {
            Step();
            return "ok";
        }
        if (command == "join") {
            Var(Setup(), GameVar::client_join) = 1;
            return "ok";
        }
        if (command == "client") {
            CInstance* client = First(LanTest::kClient);
            return client ? std::to_string(int(Var(client, GameVar::client_id).Real())) : "none";
        }
        if (command == "where")
            return std::to_string(Current_Room) + " " + Global(GameVar::LEVEL_STATE).Text();
        if (command == "rooms") return Rooms();
        if (command == "selector") {
            CInstance* selector = First(Worlds::kSelector);
            if (!selector) return "none";
            return std::to_string(Var(selector, GameVar::server_confirm).Real()) + " " +
                   std::to_string(Var(selector, GameVar::selected).Real()) + " " +
                   std::to_string(Var(selector, GameVar::target_pack_number).Real());
        }
        if (command == "menu") return First(kMainMenu) ? "yes" : "no";
        if (command == "lobby") return Lobby();
        if (command == "round") return Round();
        if (command == "seedmatch") {
            SeedMatchKeepingPlayers();
            return "ok";
        }
        if (command == "sent" || command == "drop") return log.Answer(command, in);
        return "?";
    }

    // --- Copy A's side ---

    // n steps in lockstep: A, then B.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            Step();
            ASSERT_EQ(b->Ask("tick"), "ok");
        }
    }
    // Steps until `done` holds (at most `limit`); whether it did.
    template <class F>
    bool StepsUntil(int limit, F done)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Steps(1);
            if (HasFatalFailure()) return false;
        }
        return done();
    }
    // A key pressed on A for one step (both copies step), released after.
    void Key(int key)
    {
        h.KeyDown(key);
        Steps(1);
        h.KeyUp(key);
    }
    std::string Where() const { return std::to_string(Current_Room) + " " + Global(GameVar::LEVEL_STATE).Text(); }
    double Id(CInstance* instance) const { return Builtin(instance, GameVar::id); }

    void Play(bool lossy);
    void PlayRound(bool lossy, int round, int& stages);

    // The LAN anchor (the instance a room change carries over is not the
    // same object in memory, so it is looked up each time).
    CInstance* Setup() const { return First(kNetworkSetup); }

    std::vector<int32_t> rooms;
    LanTest::ArenaStarts arenas;
    LanTest::SendLog log;
    std::unique_ptr<LanTest::CopyB> b;
};

TEST_F(LanWholeGame, Peer)
{
    const char* peerLine = getenv("LAN_PEER");
    if (!peerLine) GTEST_SKIP() << "copy B of the whole-game two-process tests; they start it themselves";
    int in = -1, out = -1, port = 0, mode = 0;
    ASSERT_EQ(sscanf(peerLine, "%d,%d,%d,%d", &in, &out, &port, &mode), 4);
    Network_SetBroadcastAddress("127.255.255.255");
    log.Install();
    StartCopy(port);
    if (HasFatalFailure()) return;
    LanTest::ServeCopyA(in, out, [&](const std::string& command) { return Answer(command); });
}

void LanWholeGame::Play(bool lossy)
{
    Network_SetBroadcastAddress("127.255.255.255");
    log.Install();
    struct Reset {
        ~Reset()
        {
            NetGuard_Reset();
        }
    } reset;
    const int port = LanTest::FreeUdpPort();
    b = std::make_unique<LanTest::CopyB>(port, LanTest::CopyB::kWholeGame);
    ASSERT_TRUE(b->Running());
    if (lossy) {
        log.dropFifth = true;
        ASSERT_EQ(b->Ask("drop"), "ok");
    }
    StartCopy(port);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(b->Ask("where"), "2 MAIN");
    // The main menus come in with the title.
    ASSERT_TRUE(StepsUntil(1200, [&] { return First(kMainMenu) && b->Ask("menu") == "yes"; }));
    Steps(30);

    // A's main menu creates a room (it goes to the lobby and asks for a
    // server); B asks to join from its server list, and its main menu goes to
    // the lobby on A's lobby states.
    Var(First(kMainMenu), GameVar::go_to_lobby) = 1;
    Var(Setup(), GameVar::create_server) = 1;
    ASSERT_TRUE(StepsUntil(600, [&] {
        return Where() == "2 LOBBY" && Global(GameVar::LEVEL_TRANSITION_STATE).Real() == 0;
    })) << Where();
    ASSERT_NE(First(LanTest::kServer), nullptr);
    for (CInstance* s : Of(kJoinBox)) Var(s, GameVar::showGary) = 1;
    ASSERT_EQ(b->Ask("join"), "ok");
    ASSERT_TRUE(StepsUntil(300, [&] { return b->Ask("client") != "none" && b->Ask("client") != "0"; }));
    ASSERT_TRUE(StepsUntil(600, [&] { return b->Ask("where") == "2 LOBBY"; })) << b->Ask("where");
    Steps(lossy ? 200 : 60);

    // A's players join and lock in on the two keyboard layouts.
    for (int key : {kKeyW, kKeyW, kKeyI, kKeyI}) Key(key);
    ASSERT_EQ(State(0), 2.0);
    ASSERT_EQ(State(1), 2.0);
    EXPECT_EQ(Lobby().substr(0, 14), "LOCKED,LOCKED;");
    if (!lossy) {
        Steps(5);
        const std::string lobby = b->Ask("lobby");
        EXPECT_EQ(lobby.substr(0, 14), "LOCKED,LOCKED;") << lobby;
    }

    // A starts; B's lobby follows it into the world map.
    Steps(2);
    ASSERT_EQ(Of(kStartButton).size(), 1u);
    Key(kEnter);
    ASSERT_TRUE(StepsUntil(100, [&] { return Where() == "2 SELECT"; })) << Where();
    ASSERT_TRUE(StepsUntil(lossy ? 400 : 100, [&] { return b->Ask("where") == "2 SELECT"; })) << b->Ask("where");
    {
        // The slots went with the room change, reliably: B's players are A's,
        // as network players.
        const std::string a = Lobby(), lobby = b->Ask("lobby");
        EXPECT_EQ(lobby, a.substr(0, a.rfind(';')) + ";1,1") << a;
    }

    // A's cursor moves to Titan and confirms it; B's cursor follows.
    CInstance* selector = First(Worlds::kSelector);
    ASSERT_NE(selector, nullptr);
    const double titan = Id(First(Worlds::kTitan));
    CInstance* moon = First(Worlds::kMoon);
    ASSERT_NE(moon, nullptr);
    // A's view held on the map, as the cursor's own tests hold it (the menu
    // camera's way down is not what this test is about).
    for (int i = 0; i < 4; ++i) {
        SetBuiltin(moon, GameVar::view_object, -1, 0);
        SetBuiltin(moon, GameVar::view_xview, 0, 0);
        SetBuiltin(moon, GameVar::view_hview, kHeight, 0);
        SetBuiltin(moon, GameVar::view_yview, 2 * kHeight, 0);
        Steps(1);
    }
    Var(selector, GameVar::canClick) = 1;
    ASSERT_TRUE(StepsUntil(1200, [&] {
        if (Var(selector, GameVar::target).Real() == titan) return Var(moon, GameVar::isMoving).Real() == 0;
        if (Var(moon, GameVar::isMoving).Real() == 0) {
            Key(kRight);
            Steps(20);
        }
        return false;
    })) << "A's cursor reaches Titan: target " << Var(selector, GameVar::target).Real() << " (Titan " << titan
        << ", tutorial " << Id(First(Worlds::kTutorial)) << "), moving " << Var(moon, GameVar::isMoving).Real()
        << ", transition " << Global(GameVar::LEVEL_TRANSITION_STATE).Real();
    Steps(30);
    ASSERT_EQ(Var(selector, GameVar::target).Real(), titan);
    SeedMatchKeepingPlayers();
    ASSERT_EQ(b->Ask("seedmatch"), "ok");
    Key(kEnter);
    ASSERT_TRUE(StepsUntil(3000, [&] { return Current_Room == kArenaRoom && b->Ask("where")[0] == '6'; }))
        << Rooms() << " / " << b->Ask("rooms") << " selector " << b->Ask("selector") << " confirms sent "
        << log.Of(LanTest::kLevelConfirm) << " moves " << log.Of(LanTest::kLevelMove);
    Steps(1);
    const std::vector<int32_t> expected{2, kLevelListRoom, kWarningRoom, kArenaRoom};
    EXPECT_EQ(rooms, expected);
    EXPECT_EQ(b->Ask("rooms"), "2,4,5,6") << "B went through the level list and the warning";
    EXPECT_EQ(Global(GameVar::levelPointer).Real(), 1) << "Titan";
    const int stage = Global(GameVar::level_index).Int();
    std::istringstream firstRound(b->Ask("round"));
    int bChars = 0, bWinner = 0, bShown = 0, bStage = -1, bRestarts = -1;
    firstRound >> bChars >> bWinner >> bShown >> bStage >> bRestarts;
    EXPECT_EQ(bStage, stage) << "B's arena is on A's stage";
    EXPECT_EQ(bRestarts, 0);

    // A round: slot 1 falls on A (its floor taken away) and slot 0 wins;
    // A's tally then moves to the next stage.
    int stages = 0;
    PlayRound(lossy, 1, stages);
    if (HasFatalFailure()) return;
    EXPECT_EQ(stages, 1);
    EXPECT_EQ(b->Ask("rooms"), "2,4,5,6") << "B stayed in the arena through the stage change";

    // More rounds, until slot 0 has won the match.
    for (int round = 2; round <= 30 && Current_Room == kArenaRoom; ++round) {
        PlayRound(lossy, round, stages);
        if (HasFatalFailure()) return;
    }
    ASSERT_EQ(Current_Room, kVictoryRoom) << "A's match is won; scores " << LanTest::Join(*Global(GameVar::score_table).Get(), 4)
                               << " of " << Global(GameVar::win_score).Real();
    EXPECT_GE(Global(GameVar::score_table).Read(0).val, Global(GameVar::win_score).Real());
    // B's tally settles the winner on A's word and fades it to room 7.
    ASSERT_TRUE(StepsUntil(lossy ? 600 : 300, [&] { return b->Ask("where")[0] == '7'; })) << b->Ask("where");

    // A's return to its lobby brings B back to its lobby.
    int pressed = 0;
    ASSERT_TRUE(StepsUntil(3000, [&] {
        if (Current_Room == 2) return true;
        if (++pressed % 60 == 0) Key(kReturn);
        return false;
    })) << Where();
    ASSERT_TRUE(StepsUntil(lossy ? 600 : 300, [&] { return b->Ask("where")[0] == '2'; })) << b->Ask("where");
    Steps(30);
    EXPECT_EQ(Where(), "2 LOBBY");
    EXPECT_EQ(b->Ask("where"), Where()) << "B is where A is";
    EXPECT_EQ(b->Ask("rooms"), "2,4,5,6,7,2");
}

// One round on A, followed on B; `stages` counts A's stage changes.
void LanWholeGame::PlayRound(bool lossy, int round, int& stages)
{
    int bChars = 0, bWinner = 0, bShown = 0, bStage = -1, bRestarts = -1;
    auto bRound = [&] {
        std::istringstream in(b->Ask("round"));
        in >> bChars >> bWinner >> bShown >> bStage >> bRestarts;
    };
    ASSERT_TRUE(StepsUntil(400, [&] { return Of(kCountdown).empty(); }));
    ASSERT_EQ(Of(kChar).size(), 2u);
    bRound();
    EXPECT_EQ(bChars, 2) << "both characters on B, round " << round;
    EXPECT_EQ(bStage, Global(GameVar::level_index).Int()) << "B plays A's stage, round " << round;
    EXPECT_EQ(bRestarts, stages) << "each stage change applied once, round " << round;

    CInstance* falling = nullptr;
    for (CInstance* c : Of(kChar))
        if (Var(c, GameVar::actual_id).Int() == 1) falling = c;
    ASSERT_NE(falling, nullptr);
    Var(falling, GameVar::hit_mark) = 0;  // slot 0 bumped it: slot 0 scores the fall
    const double fx = Builtin(falling, GameVar::x), fy = Builtin(falling, GameVar::y);
    for (CInstance* f : Of(kFloor))
        if (std::fabs(Builtin(f, GameVar::x) - fx) < 200 && std::fabs(Builtin(f, GameVar::y) - fy) < 200)
            RunTest::RunHarness::Destroy(f);
    ASSERT_TRUE(StepsUntil(600, [&] {
        bRound();
        return !Of(kWinner).empty() && bShown == 1;
    })) << Round() << " / " << b->Ask("round") << ", round " << round;
    CInstance* controller = First(kController);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Var(controller, GameVar::winner).Real(), 0);
    bRound();
    EXPECT_EQ(bChars, 1) << "B's character fell on A's word, round " << round;
    EXPECT_EQ(bWinner, 0) << "B names A's winner, round " << round;
    if (lossy) {
        EXPECT_GE(log.Of(LanTest::kPlayerKill), round);
    } else {
        EXPECT_EQ(log.Of(LanTest::kPlayerKill), round) << "one fall sent a round";
    }

    // A's winner display hands over to its tally; once the award has run, a
    // confirm press (every 60 steps until it takes) moves to the next stage,
    // or the won match to the victory room.
    ASSERT_TRUE(StepsUntil(300, [&] { return Of(kChar).empty(); })) << "the winner leaves its death marker";
    Steps(5);
    Key(kReturn);
    Steps(1);
    ASSERT_EQ(Of(LanTest::kScoreTally).size(), 1u) << "A's tally";
    int waited = 0;
    // A rare next stage goes through the destination warning first (a press
    // ends it).
    ASSERT_TRUE(StepsUntil(3000, [&] {
        if ((Current_Room == kArenaRoom && !Of(kCountdown).empty()) || Current_Room == kVictoryRoom) return true;
        if (++waited % 60 == 0) Key(kReturn);
        return false;
    })) << Round() << " in room " << Current_Room;
    if (Current_Room == kVictoryRoom) return;  // the match is won
    stages += 1;
    // B restarts once, on A's stage.
    const int next = Global(GameVar::level_index).Int();
    ASSERT_TRUE(StepsUntil(lossy ? 300 : 60, [&] {
        bRound();
        return bRestarts >= stages && bChars == 2;
    })) << b->Ask("round");
    Steps(lossy ? 100 : 10);
    bRound();
    EXPECT_EQ(bStage, next) << "B restarts on A's stage";
    EXPECT_EQ(bRestarts, stages) << "the stage change is applied once";
    EXPECT_EQ(b->Ask("where")[0], '6');
}

TEST_F(LanWholeGame, FromTheLobbyThroughTitanAndAWholeMatchBackToTheLobby) { Play(false); }

TEST_F(LanWholeGame, TheSameWithEveryFifthDatagramDropped) { Play(true); }

}  // namespace
