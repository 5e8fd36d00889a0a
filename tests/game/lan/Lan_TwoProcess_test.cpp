// Two copies of the game on one machine, as two processes: this test process
// is copy A, and it starts itself again as copy B (the Peer test below, run
// only when started so), which it drives over a pair of pipes in lockstep:
// A runs a step, then B runs one.  Both bind the same discovery port; A
// hosts, B discovers A by its broadcasts on 127.255.255.255 and joins it.
// Each copy counts what it sends through the socket layer's send filter,
// which can also drop every fifth datagram.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "Files/Object/Object_Event.h"
#include "tests/game/arena/arena_test_support.h"
#include "tests/game/lan/two_copies_support.h"
#include "support/NetGuard.h"

namespace {

using namespace LanTest;

// --- Copy B ----------------------------------------------------------------------------------------

int LocalPort(int socketId)
{
    qkSocket* socket = Network_GetSocket(socketId);
    if (!socket || socket->m_descriptor < 0) return -1;
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(socket->m_descriptor, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// Answers one command of copy A.
// Copy B: a game (the LAN fixture's, or a round's in the arena), the
// anchor object, and what its stage changes showed.
CInstance* FirstOf(RunTest::RunHarness& h, int object)
{
    auto all = h.InstancesOf(object);
    return all.empty() ? nullptr : all.front();
}

struct CopyState {
    RunTest::RunHarness* h = nullptr;
    std::function<void()> enterArena;
    ArenaStarts arenas;
    // The anchor, looked up anew: room changes replace the persistent
    // instance (see LanGame::Setup).
    CInstance* Setup() const { return FirstOf(*h, kNetworkSetup); }
};


// Where the round's pieces are: "c<slot>@x,y" for each character and
// "b<slot>@x,y>direction" for each bullet, sorted, space-separated.
std::string Pieces(RunTest::RunHarness& h)
{
    std::vector<std::string> out;
    auto at = [](CInstance* i) {
        return std::to_string(int(std::lround(ArenaTest::ArenaGame::Builtin(i, GameVar::x)))) + "," +
               std::to_string(int(std::lround(ArenaTest::ArenaGame::Builtin(i, GameVar::y))));
    };
    for (CInstance* c : h.InstancesOf(kChar))
        out.push_back("c" + std::to_string(Var(c, GameVar::actual_id).Int()) + "@" + at(c));
    for (CInstance* b : h.InstancesOf(ArenaTest::kBullet))
        out.push_back("b" + std::to_string(Var(b, GameVar::actual_id).Int()) + "@" + at(b) + ">" +
                      std::to_string(int(std::lround(ArenaTest::ArenaGame::Builtin(b, GameVar::direction)))));
    std::sort(out.begin(), out.end());
    std::string joined;
    for (const std::string& piece : out) joined += (joined.empty() ? "" : " ") + piece;
    return joined;
}

std::string Answer(CopyState& copy, SendLog& log, const std::string& line)
{
    RunTest::RunHarness& h = *copy.h;
    std::istringstream in(line);
    std::string command;
    in >> command;
    CInstance* client = FirstOf(h, kClient);
    if (command == "tick") {
        int n = 1;
        in >> n;
        for (int i = 0; i < n; ++i) {
            h.Tick();
            copy.arenas.AfterStep(h);
        }
        return "ok";
    }
    if (command == "names") {
        std::string names;
        const double list = Global(GameVar::SERVER_NAMES).Real();
        for (int i = 0; i < int(CallReal("ds_list_size", {list})); ++i)
            names += (i ? "," : "") + CallText("ds_list_find_value", {list, i});
        return names;
    }
    if (command == "join") {
        Var(copy.Setup(), GameVar::client_join) = 1;
        return "ok";
    }
    if (command == "client") {
        if (!client) return "none";
        std::ostringstream out;
        out << int(Var(client, GameVar::client_id).Real()) << ' ' << int(Var(client, GameVar::ack).Real()) << ' '
            << uint32_t(Var(client, GameVar::ack_field).Real()) << ' ' << LocalPort(Global(GameVar::mUDPSocket).Int());
        return out.str();
    }
    if (command == "lobby")
        return Join(*Global(GameVar::a_players).Get(), 4) + ";" +
               Join(*Global(GameVar::a_player_character_assignment).Get(), 4) + ";" +
               Join(*Global(GameVar::a_player_types).Get(), 4);
    if (command == "sent" || command == "drop") return log.Answer(command, in);
    if (command == "main") {
        // The main menu's return to its main screen (obj_start): the
        // network objects go, with both requests and network play.
        Var(copy.Setup(), GameVar::client_join) = 0;
        Var(copy.Setup(), GameVar::create_server) = 0;
        Global(GameVar::gNetworked) = 0;
        if (client) RunTest::RunHarness::Destroy(client);
        Global(GameVar::LEVEL_STATE) = "MAIN";
        return "ok";
    }
    if (command == "arena") {
        copy.enterArena();
        return "ok";
    }
    if (command == "round") {
        // Characters left, the controller's winner, the winner display,
        // the stage, the arena's restarts, and the score tally.
        CInstance* controller = FirstOf(h, kController);
        std::ostringstream out;
        out << h.InstancesOf(kChar).size() << ' '
            << (controller ? int(Var(controller, GameVar::winner).Real()) : -9) << ' '
            << h.InstancesOf(30).size() << ' ' << int(Global(GameVar::level_index).Real()) << ' '
            << copy.arenas.restarts << ' ' << h.InstancesOf(ArenaTest::kScoreTally).size();
        return out.str();
    }
    if (command == "pieces") return Pieces(h);
    return "?";
}

TEST(LanTwoProcess, Peer)
{
    const char* peerLine = getenv("LAN_PEER");
    if (!peerLine) GTEST_SKIP() << "copy B of the two-process tests; they start it themselves";
    int in = -1, out = -1, port = 0, arena = 0;
    ASSERT_EQ(sscanf(peerLine, "%d,%d,%d,%d", &in, &out, &port, &arena), 4);
    Network_SetBroadcastAddress("127.255.255.255");
    SendLog log;
    log.Install();
    CopyState copy;
    std::unique_ptr<LanGame> game;
    std::unique_ptr<ArenaTest::ArenaGame> round;
    if (arena) {
        round = std::make_unique<ArenaTest::ArenaGame>();
        round->Start();
        copy.h = &round->h;
        copy.enterArena = [&] { round->Enter(); };
    } else {
        game = std::make_unique<LanGame>();
        game->Start(port);
        copy.h = &game->h;
    }
    Var(copy.Setup(), GameVar::UDPBroadcastPort) = port;
    ServeCopyA(in, out, [&](const std::string& command) { return Answer(copy, log, command); });
}

// --- Copy A ----------------------------------------------------------------------------------------

// Copy A's side of a two-copy test: its game (`GameT`), copy B, and the
// send log both copies keep.
template <class GameT>
class TwoCopies : public testing::Test {
protected:
    void SetUp() override
    {
        Network_SetBroadcastAddress("127.255.255.255");
        log.Install();
    }
    void TearDown() override
    {
        NetGuard_Reset();
    }

    // n steps in lockstep: A, then B.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            a.h.Tick();
            if (bAlive) {
                ASSERT_EQ(b->Ask("tick"), "ok");
            }
        }
    }

    SendLog log;
    GameT a;
    std::unique_ptr<CopyB> b;
    bool bAlive = true;
};

class LanTwoCopies : public TwoCopies<LanGame> {
protected:
    // B finds A and joins it; A's lobby has two local players.  `lossy`:
    // both copies drop every fifth datagram they send.
    void DiscoverAndJoin(bool lossy)
    {
        port = FreeUdpPort();
        b = std::make_unique<CopyB>(port);
        ASSERT_TRUE(b->Running());
        if (lossy) {
            log.dropFifth = true;
            ASSERT_EQ(b->Ask("drop"), "ok");
        }
        a.Start(port);
        a.Enter(kMenuRoom);
        Global(GameVar::LEVEL_STATE) = "LOBBY";
        Global(GameVar::a_players).Write(0) = "LOCKED";
        Global(GameVar::a_player_character_assignment).Write(0) = 4;
        Global(GameVar::a_players).Write(1) = "BROWSE";
        Global(GameVar::a_player_character_assignment).Write(1) = 2;
        Var(a.Setup(), GameVar::create_server) = 1;
        Steps(50);
        ASSERT_NE(a.Server(), nullptr);
        ASSERT_EQ(b->Ask("names"), "KELDAN") << "B lists A, not yet joined";
        ASSERT_EQ(b->Ask("client"), "none");

        ASSERT_EQ(b->Ask("join"), "ok");
        Steps(lossy ? 150 : 3);
        std::istringstream client(b->Ask("client"));
        client >> clientId >> bAck >> bBits >> bPort;
        CInstance* server = a.Server();
        ASSERT_NE(server, nullptr);
        EXPECT_GE(clientId, 1);
        EXPECT_LE(clientId, 65533);
        EXPECT_EQ(Real(Var(server, GameVar::client_id_array).Read(0)), clientId);
        EXPECT_EQ(Text(Var(server, GameVar::ip_array).Read(0)), "127.0.0.1");
        EXPECT_EQ(Real(Var(server, GameVar::port_array).Read(0)), bPort);
    }

    std::string LobbyOfA()
    {
        return Join(*Global(GameVar::a_players).Get(), 4) + ";" +
               Join(*Global(GameVar::a_player_character_assignment).Get(), 4);
    }

    int port = 0, clientId = 0, bAck = 0, bPort = 0;
    uint32_t bBits = 0;
};

TEST_F(LanTwoCopies, DiscoveryJoinIdleAndLeaving)
{
    DiscoverAndJoin(false);
    if (HasFatalFailure()) return;
    // The four lobby slots were B's first packets, numbered from its id.
    EXPECT_EQ(bAck, clientId + 3);
    EXPECT_EQ(bBits, 0xE0000000u);
    const std::string lobby = b->Ask("lobby");
    EXPECT_EQ(LobbyOfA(), "LOCKED,BROWSE,JOIN,JOIN;4,2,0,0");
    EXPECT_EQ(lobby, LobbyOfA() + ";1,1,0,0") << "B's lobby mirrors A's (its players are network players)";

    // Idle for five seconds: keep-alives about every second each way, and
    // the slot stays.
    const int aBefore = log.Of(kKeepAlive), bBefore = b->Number("sent 1");
    Steps(300);
    const int aSent = log.Of(kKeepAlive) - aBefore, bSent = b->Number("sent 1") - bBefore;
    EXPECT_GE(aSent, 4);
    EXPECT_LE(aSent, 5);
    EXPECT_GE(bSent, 4);
    EXPECT_LE(bSent, 8) << "its own second, or its acknowledgement of A's";
    EXPECT_EQ(Real(Var(a.Server(), GameVar::client_id_array).Read(0)), clientId);

    // B goes back to its main screen: no client is made again; A frees the
    // slot five seconds later.
    ASSERT_EQ(b->Ask("main"), "ok");
    Steps(4 * 60);
    EXPECT_EQ(b->Ask("client"), "none");
    EXPECT_EQ(Real(Var(a.Server(), GameVar::client_id_array).Read(0)), clientId) << "not yet";
    Steps(75);
    EXPECT_EQ(Real(Var(a.Server(), GameVar::ip_array).Read(0)), 0);
    EXPECT_EQ(b->Ask("client"), "none");
    EXPECT_EQ(b->Number("sent 3"), 1) << "one join request only";

    // A leaves the menu room just after a name broadcast: B drops it 2.5 s
    // later.
    auto alarm = [&] {
        CGameCode g("alarm", a.Server(), a.Server());
        return g.Builtin(GameVar::alarm, 0).Real();
    };
    while (alarm() != 45) Steps(1);
    a.Enter(a.startRoom);
    ASSERT_EQ(b->Ask("tick"), "ok");
    Steps(146);
    EXPECT_EQ(b->Ask("names"), "KELDAN");
    Steps(6);
    EXPECT_EQ(b->Ask("names"), "");
}

TEST_F(LanTwoCopies, EveryFifthDatagramDroppedEachWay)
{
    DiscoverAndJoin(true);
    if (HasFatalFailure()) return;
    // The level select's slots go reliably: B mirrors them whatever is lost.
    Global(GameVar::LEVEL_STATE) = "SELECT";
    Global(GameVar::gServerRoomChanged) = 1;
    Steps(240);
    EXPECT_EQ(b->Ask("lobby").substr(0, 24), "LOCKED,JOIN,JOIN,JOIN;4,");
    // Idle: the link holds.
    Steps(300);
    EXPECT_EQ(Real(Var(a.Server(), GameVar::client_id_array).Read(0)), clientId);
    EXPECT_GT(log.Of(kKeepAlive), 3);
    // Nothing stays pending once acknowledged.
    int pending = 0;
    for (int i = 0; i < 96; ++i) pending += Real(Var(a.Setup(), GameVar::buffer_ack_array).Read(i)) >= 0;
    EXPECT_EQ(pending, 0);

    // B is killed: A frees its slot five seconds later.
    b->Kill();
    bAlive = false;
    Steps(4 * 60);
    EXPECT_EQ(Real(Var(a.Server(), GameVar::client_id_array).Read(0)), clientId);
    Steps(75);
    EXPECT_EQ(Real(Var(a.Server(), GameVar::ip_array).Read(0)), 0);
}

// A round on the host, followed on B: both copies play the arena's fixture
// round (two players, stage 3 of a plain catalogue); B's players are the
// host's, mirrored from its lobby.  A player falls on A; B's character falls
// on A's word, B's last character wins its round as A's does, and A's next
// stage restarts B's arena once, on A's stage.
class LanTwoCopiesRound : public TwoCopies<ArenaTest::ArenaGame> {
protected:
    std::vector<int> Round()
    {
        std::istringstream in(b->Ask("round"));
        std::vector<int> out(6, -99);
        for (int& v : out) in >> v;
        return out;
    }

    // B joins A, both take A's lobby, and both arenas start; returns once
    // A's count is over.
    void StartRound(bool lossy)
    {
        const int port = FreeUdpPort();
        b = std::make_unique<CopyB>(port, CopyB::kArena);
        ASSERT_TRUE(b->Running());
        if (lossy) {
            log.dropFifth = true;
            ASSERT_EQ(b->Ask("drop"), "ok");
        }
        a.Start();
        CInstance* setup = a.Of(kNetworkSetup).at(0);
        Var(setup, GameVar::UDPBroadcastPort) = port;
        Var(setup, GameVar::create_server) = 1;
        Steps(50);
        ASSERT_EQ(b->Ask("names"), "KELDAN");
        ASSERT_EQ(b->Ask("join"), "ok");
        Steps(lossy ? 150 : 5);
        ASSERT_NE(b->Ask("client").substr(0, 1), "n");
        // A's lobby, as its lobby sends it (more than once: the slots go
        // unreliably).
        Global(GameVar::LEVEL_STATE) = "LOBBY";
        for (int i = 0; i < 4; ++i) {
            Global(GameVar::gServerStateChanged) = 1;
            Steps(10);
        }
        ASSERT_EQ(b->Ask("lobby").substr(0, 24), "LOCKED,LOCKED,JOIN,JOIN;");
        ASSERT_NE(b->Ask("lobby").find(";1,1,"), std::string::npos) << "B's players are the host's";

        a.Enter();
        ASSERT_EQ(b->Ask("arena"), "ok");
        for (int i = 0; i < 200 && !a.Of(ArenaTest::kCountdown).empty(); ++i) Steps(1);
        ASSERT_TRUE(a.Of(ArenaTest::kCountdown).empty());
        EXPECT_EQ(Round()[0], 2) << "both characters on B";
    }

    void PlayRound(bool lossy)
    {
        StartRound(lossy);
        if (HasFatalFailure()) return;

        for (CInstance* f : a.Of(ArenaTest::kFloor))
            if (ArenaTest::ArenaGame::Builtin(f, GameVar::x) == 1248 &&
                ArenaTest::ArenaGame::Builtin(f, GameVar::y) == 864)
                RunTest::RunHarness::Destroy(f);
        for (int i = 0; i < 300 && (a.Of(ArenaTest::kWinner).empty() || Round()[2] == 0); ++i) Steps(1);
        CInstance* controller = a.Controller();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(Var(controller, GameVar::winner).Real(), 0);
        std::vector<int> round = Round();
        EXPECT_EQ(round[0], 1) << "B's fallen character is gone";
        EXPECT_EQ(round[1], 0) << "B's round names A's winner";
        EXPECT_EQ(round[2], 1) << "B shows its winner";
        EXPECT_EQ(round[5], 0) << "and waits, as A does";

        // A player confirms A's banner: A's tally opens, and B's with it.
        a.h.KeyDown(ArenaTest::kReturn);
        Steps(1);
        a.h.KeyUp(ArenaTest::kReturn);
        ASSERT_EQ(a.Of(ArenaTest::kScoreTally).size(), 1u) << "A's tally";
        for (int i = 0; i < (lossy ? 150 : 3) && Round()[5] == 0; ++i) Steps(1);
        EXPECT_EQ(Round()[5], 1) << "B's tally opens with A's";
        if (lossy) {
            EXPECT_GE(log.Of(kPlayerKill), 1);
        } else {
            EXPECT_EQ(log.Of(kPlayerKill), 1) << "one kill, acknowledged before its resend";
        }

        // A's next stage (its tally's end): B restarts once, on A's stage.
        PerformEventForInstance(controller, controller, EVENT_OTHER, 10);
        const int stage = Global(GameVar::level_index).Int();
        Steps(lossy ? 150 : 10);
        round = Round();
        EXPECT_EQ(round[3], stage);
        EXPECT_EQ(round[4], 1) << "the stage change is applied once";
        EXPECT_EQ(round[0], 2) << "a new round on B";
    }

};

// A's players move and shoot by their keys; B shows each character where
// A has it (within a step's travel while it moves, exactly once it rests)
// and each shot as a bullet from the same spot in the same direction.  The
// moves come at a pace that lets some begin and end between two of A's
// updates.
TEST_F(LanTwoCopiesRound, TheClientShowsTheHostsMovesAndShots)
{
    StartRound(false);
    if (HasFatalFailure()) return;
    using namespace MatchSeed;
    const int moves[] = {kKeyS, kKeyD, kKeyS, kKeyA, kKeyW, kKeyD, kKeyS, kKeyD};
    for (int key : moves) {
        a.h.KeyDown(key);
        Steps(1);
        a.h.KeyUp(key);
        Steps(29);
    }
    Steps(25);  // a resting update for each character
    EXPECT_EQ(b->Ask("pieces"), Pieces(a.h)) << "B's characters rest where A's do";

    // Slot 0 shoots right (keys N, G, V, B beside another keyboard player).
    a.h.KeyDown(kKeyN);
    Steps(1);
    a.h.KeyUp(kKeyN);
    Steps(2);
    std::vector<CInstance*> shots = a.Of(ArenaTest::kBullet);
    ASSERT_EQ(shots.size(), 1u) << "A's shot";
    const std::string onB = b->Ask("pieces");
    const size_t at = onB.find("b0@");
    ASSERT_NE(at, std::string::npos) << onB;
    int bx = 0, by = 0, dir = -1;
    ASSERT_EQ(sscanf(onB.c_str() + at, "b0@%d,%d>%d", &bx, &by, &dir), 3) << onB;
    EXPECT_EQ(dir, 0) << "flying right";
    EXPECT_NEAR(bx, ArenaTest::ArenaGame::Builtin(shots[0], GameVar::x), 30) << onB;
    EXPECT_NEAR(by, ArenaTest::ArenaGame::Builtin(shots[0], GameVar::y), 1) << onB;
    EXPECT_EQ(onB.find("b1@"), std::string::npos) << "slot 1 did not shoot";
    EXPECT_EQ(log.Of(kBulletUpdate), 1) << "one shot sent";
}

// A's slot 0 steps down and, early in the step, shoots right: A's bullet
// starts on the row the character enters, and so does B's, while B's
// character is not put there ahead of A's (it follows A's updates).
TEST_F(LanTwoCopiesRound, AShotAcrossAStepStartsOnTheClientWhereItDoesOnTheHost)
{
    StartRound(false);
    if (HasFatalFailure()) return;
    using namespace MatchSeed;
    Steps(25);
    CInstance* shooter = a.Character(0);
    ASSERT_NE(shooter, nullptr);
    ASSERT_EQ(ArenaTest::ArenaGame::Builtin(shooter, GameVar::y), 768);
    a.h.KeyDown(kKeyS);
    Steps(1);
    a.h.KeyUp(kKeyS);
    Steps(2);
    a.h.KeyDown(kKeyN);
    Steps(1);
    a.h.KeyUp(kKeyN);
    Steps(1);
    std::vector<CInstance*> shots = a.Of(ArenaTest::kBullet);
    ASSERT_EQ(shots.size(), 1u) << "A's shot";
    const double shotY = ArenaTest::ArenaGame::Builtin(shots[0], GameVar::y);
    const double shooterY = ArenaTest::ArenaGame::Builtin(shooter, GameVar::y);
    EXPECT_NEAR(shotY, 864, 0.5) << "on the row entered";
    ASSERT_LT(shooterY, 864 - 48) << "A's character in the step's first half";
    const std::string onB = b->Ask("pieces");
    const size_t at = onB.find("b0@"), character = onB.find("c0@");
    ASSERT_NE(at, std::string::npos) << onB;
    ASSERT_NE(character, std::string::npos) << onB;
    int bx = 0, by = 0, dir = -1, cx = 0, cy = 0;
    ASSERT_EQ(sscanf(onB.c_str() + at, "b0@%d,%d>%d", &bx, &by, &dir), 3) << onB;
    ASSERT_EQ(sscanf(onB.c_str() + character, "c0@%d,%d", &cx, &cy), 2) << onB;
    EXPECT_EQ(dir, 0) << "flying right";
    EXPECT_NEAR(bx, ArenaTest::ArenaGame::Builtin(shots[0], GameVar::x), 30) << onB;
    EXPECT_NEAR(by, shotY, 1) << onB;
    EXPECT_EQ(cx, 864) << onB;
    EXPECT_LE(cy, shooterY + 1) << "B's character is not ahead of A's: " << onB;
    EXPECT_EQ(log.Of(kBulletUpdate), 1) << "one shot sent";
}

TEST_F(LanTwoCopiesRound, TheClientFollowsARound) { PlayRound(false); }

TEST_F(LanTwoCopiesRound, TheClientFollowsARoundWithEveryFifthDatagramDropped) { PlayRound(true); }

}  // namespace
