// The game's packets on the loopback interface, with a plain socket playing
// the other side: the host's discovery broadcasts, a client taken into a
// slot, kept alive, resent to and dropped; a client joining, taking its id,
// acknowledging, and applying (once) what its server tells it.

#include "support/HttpTestServer.h"
#include "tests/game/game_calls_support.h"
#include "tests/game/lan/lan_test_support.h"
#include "support/NetGuard.h"

namespace {

using namespace LanTest;

double Builtin(CInstance* instance, const LinkNameRecord& var)
{
    return CGameCode("test", instance, instance).Builtin(var).Real();
}

// A datagram as a host broadcasts it: unframed, to the broadcast address
// the tests use, at `port`.
void Broadcast(int port, const Bytes& bytes)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = inet_addr("127.255.255.255");
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
}

class LanWire : public testing::Test {
protected:
    void SetUp() override { Network_SetBroadcastAddress("127.255.255.255"); }
    void TearDown() override { NetGuard_Reset(); }

    // A live host on `port`, in the menu room.
    void Host(int port)
    {
        game.Start(port);
        game.Enter(kMenuRoom);
        game.h.Tick();  // the room change closed the socket; the step opens it again
        ASSERT_GE(game.Socket(), 0) << game.h.Console();
        Var(game.Setup(), GameVar::create_server) = 1;
        game.h.Tick();
        ASSERT_NE(game.Server(), nullptr);
        ASSERT_EQ(Global(GameVar::gServer).Real(), 1);
        ASSERT_EQ(Global(GameVar::gNetworked).Real(), 1);
    }

    // A live host on `port` with `peer` joined in its first slot.
    void HostWithClient(int port, Peer& peer)
    {
        Host(port);
        peer.Send(port, Packet(game.Tag(), 0, 9, 0, 0, kJoin));
        game.h.Tick();
        peer.Take();
    }

    LanGame game;
};

TEST_F(LanWire, HostAnnouncesItselfWhileTheMenuRoomIsShown)
{
    const int port = FreeUdpPort();
    Peer listener(port);
    Host(port);
    std::vector<Peer::Datagram> got = listener.Take();
    ASSERT_EQ(got.size(), 1u) << "the token broadcast at creation";
    const uint32_t tag = game.Tag();
    const uint8_t token = uint8_t(Var(game.Setup(), GameVar::SERVER_BC).Int());
    Bytes expected;
    PutU32(expected, tag);
    expected.insert(expected.end(), {0xFE, 0xFF, token});
    EXPECT_EQ(got[0].bytes, expected);
    EXPECT_FALSE(got[0].framed);

    game.h.Tick();
    got = listener.Take();
    ASSERT_EQ(got.size(), 1u) << "the name, one step after creation";
    expected.resize(6);
    expected.insert(expected.end(), {kSendName, 'K', 'E', 'L', 'D', 'A', 'N', 0});
    EXPECT_EQ(got[0].bytes, expected);
    EXPECT_EQ(Text(Var(game.Server(), GameVar::mLANIP)), "127.0.0.1") << "its own token gives its address";

    game.h.Tick(44);
    EXPECT_TRUE(listener.Take().empty());
    game.h.Tick();
    EXPECT_EQ(listener.Take().size(), 1u) << "every 45 steps";

    // Another room (a match): no name broadcast goes out there.
    game.Enter(game.startRoom);
    game.h.Tick(100);
    EXPECT_TRUE(listener.Take().empty());
    // Back in the menu room (its lobby after the match): announced again
    // within the broadcasts' period.
    game.Enter(kMenuRoom);
    game.h.Tick(45);
    got = listener.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, expected);
}

TEST_F(LanWire, ServerTakesAClientKeepsItAliveResendsAndDropsIt)
{
    const int port = FreeUdpPort();
    Host(port);
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    Global(GameVar::a_players).Write(0) = "LOCKED";
    Global(GameVar::a_player_character_assignment).Write(0) = 2;
    Global(GameVar::a_players).Write(1) = "BROWSE";
    Global(GameVar::a_player_character_assignment).Write(1) = 5;
    Peer peer;
    const uint32_t tag = game.Tag();
    peer.Send(port, Packet(tag, 0, 500, 0, 0, kJoin));
    game.h.Tick();

    CInstance* server = game.Server();
    const double id = Real(Var(server, GameVar::client_id_array).Read(0));
    EXPECT_EQ(Real(Var(server, GameVar::named_array).Read(0)), 0) << "joining";
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 65533);
    EXPECT_EQ(Text(Var(server, GameVar::ip_array).Read(0)), "127.0.0.1");
    EXPECT_EQ(Real(Var(server, GameVar::port_array).Read(0)), peer.Port());
    std::vector<Peer::Datagram> got = peer.Take();
    std::vector<Header> lobby = Peer::Kind(got, kLobbyState);
    ASSERT_EQ(lobby.size(), 4u) << "the lobby's four slots for the new client";
    EXPECT_EQ(lobby[0].sequence, uint32_t(id)) << "the first sequence number sent to a client is its id";
    EXPECT_EQ(lobby[0].id, uint32_t(id));
    EXPECT_EQ(lobby[0].ack, 500u);
    const Bytes codes[4] = {{0, 102}, {1, 5}, {2, 255}, {3, 255}};
    for (int p = 0; p < 4; ++p) EXPECT_EQ(lobby[size_t(p)].payload, codes[p]) << p;
    for (const Peer::Datagram& d : got) EXPECT_TRUE(d.framed);
    // The client names itself, with the id the host gave it.
    peer.Send(port, Packet(tag, uint32_t(id), 501, 0, 0, kSendName, {'C', 'L', 'I', 'E', 'N', 'T', 0}));
    game.h.Tick();
    EXPECT_EQ(Real(Var(server, GameVar::named_array).Read(0)), 1) << "joined";

    // About a second without a send: a keep-alive, unreliable.
    uint32_t sequence = 502;
    int keepAlives = 0;
    for (int step = 0; step < 130; ++step) {
        game.h.Tick();
        keepAlives += int(Peer::Kind(peer.Take(), kKeepAlive).size());
        if (step % 30 == 0) peer.Send(port, Packet(tag, uint32_t(id), sequence++, 0, 0, kKeepAlive));
    }
    EXPECT_EQ(keepAlives, 2) << "one per second of silence";

    // The level select: slots 0 to 3, then the state, all reliable; resent
    // every second under a new sequence number until acknowledged.
    Global(GameVar::LEVEL_STATE) = "SELECT";
    Global(GameVar::gServerRoomChanged) = 1;
    game.h.Tick();
    got = peer.Take();
    lobby = Peer::Kind(got, kLobbyState);
    ASSERT_EQ(lobby.size(), 4u) << "every player slot, player 3 included";
    EXPECT_EQ(lobby[0].payload, (Bytes{0, 102}));
    EXPECT_EQ(lobby[1].payload, (Bytes{1, 255})) << "a browsing slot is not locked in";
    EXPECT_EQ(lobby[3].payload, (Bytes{3, 255}));
    std::vector<Header> change = Peer::Kind(got, kRoomChange);
    ASSERT_EQ(change.size(), 1u);
    EXPECT_EQ(change[0].payload, (Bytes{'S', 'E', 'L', 'E', 'C', 'T', 0}));
    const uint32_t firstChange = change[0].sequence;
    game.h.Tick(59);
    EXPECT_TRUE(Peer::Kind(peer.Take(), kRoomChange).empty()) << "not before a second";
    game.h.Tick(2);
    got = peer.Take();
    change = Peer::Kind(got, kRoomChange);
    ASSERT_EQ(change.size(), 1u) << "resent after a second";
    EXPECT_NE(change[0].sequence, firstChange);
    EXPECT_EQ(Peer::Kind(got, kLobbyState).size(), 4u);
    // Acknowledge the room change's latest copy and the lobby states of the
    // same round (the four numbers before it).
    peer.Send(port, Packet(tag, uint32_t(id), sequence++, change[0].sequence, 0xF0000000u, kKeepAlive));
    game.h.Tick(65);
    got = peer.Take();
    EXPECT_TRUE(Peer::Kind(got, kRoomChange).empty()) << "acknowledged: not resent";
    EXPECT_TRUE(Peer::Kind(got, kLobbyState).empty());

    // Five seconds of silence free the slot.
    game.h.Tick(5 * 60 + 5);
    EXPECT_EQ(Real(Var(server, GameVar::ip_array).Read(0)), 0);
    EXPECT_EQ(Real(Var(server, GameVar::client_id_array).Read(0)), 0);
}

// The host's clients follow it out of the arena: entering the victory room,
// and the menu room from there, the host sends its menu state.
TEST_F(LanWire, HostAnnouncesTheMatchEnd)
{
    const int port = FreeUdpPort();
    Peer peer;
    HostWithClient(port, peer);
    Global(GameVar::LEVEL_STATE) = "SELECT";
    struct Visit {
        int room;
        double previous;
        size_t changes;
    };
    for (const Visit& v : {Visit{kArenaRoom, 2, 0}, Visit{kVictoryRoom, 6, 1}, Visit{kMenuRoom, 7, 1},
                           Visit{kMenuRoom, 6, 0}}) {
        Global(GameVar::roomPrevious) = v.previous;
        game.Enter(v.room);
        game.h.Tick();  // the room's first step sends
        std::vector<Header> change = Peer::Kind(peer.Take(), kRoomChange);
        EXPECT_EQ(change.size(), v.changes) << v.room << " from " << v.previous;
    }
}

// A header writer without a free buffer makes the host skip that send.
TEST_F(LanWire, NoFreeBufferSkipsTheSend)
{
    const int port = FreeUdpPort();
    Peer peer;
    HostWithClient(port, peer);
    for (int i = 0; i < 96; ++i) Var(game.Setup(), GameVar::buffer_ack_array).Write(i) = 0;
    game.h.ClearConsole();
    Global(GameVar::LEVEL_STATE) = "SELECT";
    Global(GameVar::gServerRoomChanged) = 1;
    game.h.Tick();
    EXPECT_TRUE(Peer::Kind(peer.Take(), kRoomChange).empty());
    EXPECT_EQ(Global(GameVar::gServerRoomChanged).Real(), 0);
    EXPECT_EQ(game.h.Console().find("ERROR"), std::string::npos) << game.h.Console();
}

TEST_F(LanWire, LevelConfirmIsWrittenAsU16)
{
    const int port = FreeUdpPort();
    Peer peer;
    HostWithClient(port, peer);
    CInstance* selector = RunTest::RunHarness::Create(kSelector, 0, 0);
    Var(selector, GameVar::server_confirm) = 1;
    Var(selector, GameVar::server_move) = 1;
    Var(selector, GameVar::target_pack_number) = 300;
    Global(GameVar::LEVEL_STATE) = "SELECT";
    Global(GameVar::gServerStateChanged) = 1;
    game.h.Tick();
    std::vector<Header> confirm = Peer::Kind(peer.Take(), kLevelConfirm);
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_EQ(confirm[0].payload, (Bytes{0x2C, 0x01}));
    EXPECT_EQ(Var(selector, GameVar::server_move).Real(), 0);
}

TEST_F(LanWire, ThePoolIsEmptiedWhenARoleBeginsOrEnds)
{
    const int port = FreeUdpPort();
    game.Start(port);
    game.h.Tick();
    auto pending = [&] {
        int n = 0;
        for (int i = 0; i < 96; ++i) n += Real(Var(game.Setup(), GameVar::buffer_ack_array).Read(i)) >= 0;
        return n;
    };
    auto fill = [&] {
        for (int i = 0; i < 5; ++i) Var(game.Setup(), GameVar::buffer_ack_array).Write(i) = 0;
        Call("ds_map_add", {Var(game.Setup(), GameVar::ack_buffer_map).Real(), "1_1", 0});
    };
    fill();
    Var(game.Setup(), GameVar::create_server) = 1;
    game.h.Tick();
    ASSERT_NE(game.Server(), nullptr);
    EXPECT_EQ(pending(), 0) << "server made";
    fill();
    // A host found on this machine, for the client to send its request to.
    Call("ds_list_add", {Global(GameVar::SERVER_LIST).Real(), "127.0.0.1"});
    Call("ds_list_add", {Global(GameVar::SERVER_NAMES).Real(), "KELDAN"});
    Var(game.Setup(), GameVar::create_server) = 0;
    Var(game.Setup(), GameVar::client_join) = 1;
    game.h.Tick();
    EXPECT_EQ(game.Server(), nullptr);
    ASSERT_NE(game.Client(), nullptr);
    EXPECT_EQ(pending(), 1) << "only the new client's join request";
    EXPECT_EQ(Call("ds_map_size", {Var(game.Setup(), GameVar::ack_buffer_map).Real()}).Real(), 1);
    Var(game.Setup(), GameVar::client_join) = 0;
    RunTest::RunHarness::Destroy(game.Client());
    game.h.Tick();
    EXPECT_EQ(pending(), 0) << "client destroyed";
    EXPECT_GE(game.Socket(), 0) << "the listening socket is open again";
}

// The listener takes names from discovery datagrams of this game only, and
// ignores datagrams too short for the fields or with an unterminated name.
TEST_F(LanWire, DiscoveryListIgnoresShortAndUnterminatedDatagrams)
{
    const int port = FreeUdpPort();
    game.Start(port);
    game.h.Tick();
    ASSERT_GE(game.Socket(), 0);
    const uint32_t tag = game.Tag();
    auto discovery = [&](uint32_t t, std::initializer_list<uint8_t> rest) {
        Bytes b;
        PutU32(b, t);
        b.insert(b.end(), rest);
        return b;
    };
    auto names = [&] {
        std::string out;
        const double list = Global(GameVar::SERVER_NAMES).Real();
        for (int i = 0; i < int(CallReal("ds_list_size", {list})); ++i)
            out += (i ? "," : "") + CallText("ds_list_find_value", {list, i});
        return out;
    };
    // A name broadcast: the name, its 0, then `tail` more bytes.
    auto named = [&](const std::string& name, size_t tail) {
        Bytes b = discovery(tag, {0xFE, 0xFF, kSendName});
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
        b.insert(b.end(), tail, 'x');
        return b;
    };
    // The longest name a host sends: its 128-byte discovery buffer holds the
    // 7 bytes before the name, the name and its 0.
    const std::string longest(120, 'L');
    Bytes unterminated = discovery(tag, {0xFE, 0xFF, kSendName});
    unterminated.insert(unterminated.end(), 128 - unterminated.size(), 'u');
    const std::vector<Bytes> ignored = {
        discovery(tag, {0xFE, 0xFF}),                              // no kind
        discovery(tag, {0xFE, 0xFF, kSendName}),                   // no name at all
        discovery(tag, {0xFE, 0xFF, kSendName, 'A', 'B'}),         // no terminating 0
        unterminated,                                              // none in the longest datagram
        discovery(tag + 1, {0xFE, 0xFF, kSendName, 'X', 0}),       // another game
        discovery(tag, {0xFD, 0xFF, kSendName, 'X', 0}),           // not a discovery datagram
        Bytes{1, 2, 3},
        named(longest + "L", 0),                                   // a byte longer than a host sends
        named("BIG", 60000),                                       // 60 KB after a good name
    };
    // The end of a name is found in one pass, not asked for a byte at a time.
    GameCalls::CallSpy spy({"buffer_peek"});
    for (const Bytes& b : ignored) {
        Broadcast(port, b);
        game.h.Tick();
        EXPECT_EQ(names(), "") << b.size();
    }
    EXPECT_EQ(spy.Count("buffer_peek"), 0);
    EXPECT_EQ(game.h.Console().find("ERROR"), std::string::npos) << game.h.Console();
    Broadcast(port, discovery(tag, {0xFE, 0xFF, kSendName, 'H', 'O', 'S', 'T', 0}));
    game.h.Tick();
    EXPECT_EQ(names(), "HOST");
    // Heard again under another name: the same entry, its name kept.
    Broadcast(port, discovery(tag, {0xFE, 0xFF, kSendName, 'N', 'E', 'W', 0}));
    game.h.Tick();
    EXPECT_EQ(names(), "HOST");
    EXPECT_EQ(CallText("ds_list_find_value", {Global(GameVar::SERVER_LIST).Real(), 0}), "127.0.0.1");
    // Not heard for 2.5 seconds: gone.
    game.h.Tick(148);
    EXPECT_EQ(names(), "HOST");
    game.h.Tick(4);
    EXPECT_EQ(names(), "");
    // The longest name a host can send is heard whole.
    Broadcast(port, named(longest, 0));
    game.h.Tick();
    EXPECT_EQ(names(), longest);
}

// A copy that is only looking for hosts (at its menu, or left open) hears
// the hosts' broadcasts on the discovery port, but a datagram sent to this
// machine at that port goes to the host here, even when the copy bound the
// port after the host: the joiner's request and all that follows reach the
// host.  Once this copy hosts, they reach it; back at its menu, it only
// listens again.
TEST_F(LanWire, ACopyLookingForHostsLeavesTheHostsDatagramsToTheHost)
{
    const int port = FreeUdpPort();
    Peer host(port);  // another copy's host socket, on every address
    game.Start(port);
    game.h.Tick();
    ASSERT_GE(game.Socket(), 0);
    const uint32_t tag = game.Tag();
    auto names = [&] {
        std::string out;
        const double list = Global(GameVar::SERVER_NAMES).Real();
        for (int i = 0; i < int(CallReal("ds_list_size", {list})); ++i)
            out += (i ? "," : "") + CallText("ds_list_find_value", {list, i});
        return out;
    };
    Bytes name;
    PutU32(name, tag);
    name.insert(name.end(), {0xFE, 0xFF, kSendName, 'H', 'O', 'S', 'T', 0});
    Peer joiner;
    joiner.Send(port, name, false);
    joiner.Send(port, Packet(tag, 0, 9, 0, 0, kJoin));
    game.h.Tick(2);
    EXPECT_EQ(names(), "") << "a datagram to this machine is not a broadcast";
    EXPECT_EQ(host.Take().size(), 2u) << "both reached the host";
    Broadcast(port, name);
    game.h.Tick();
    EXPECT_EQ(names(), "HOST");
    host.Take();

    // This copy hosts: its socket now takes what is sent to the port.
    Var(game.Setup(), GameVar::create_server) = 1;
    game.h.Tick();
    ASSERT_NE(game.Server(), nullptr);
    joiner.Send(port, Packet(tag, 0, 9, 0, 0, kJoin));
    game.h.Tick();
    EXPECT_EQ(Text(Var(game.Server(), GameVar::ip_array).Read(0)), "127.0.0.1") << "the join reached this host";
    EXPECT_EQ(Real(Var(game.Server(), GameVar::port_array).Read(0)), joiner.Port());

    // Back at the menu's main list: only the broadcasts again.
    RunTest::RunHarness::Destroy(game.Server());
    Var(game.Setup(), GameVar::create_server) = 0;
    game.h.Tick();
    ASSERT_GE(game.Socket(), 0);
    host.Take();
    joiner.Send(port, name, false);
    game.h.Tick();
    EXPECT_EQ(host.Take().size(), 1u);
}

TEST_F(LanWire, TheHostAsksTheConfiguredPageForItsPublicAddress)
{
    RunTest::HttpTestServer web;
    RunTest::HttpTestServer::Answer answer;
    answer.body = "203.0.113.7";
    web.Route("/my-ip.php", answer);
    const int port = FreeUdpPort();
    game.Start(port);
    game.Enter(kMenuRoom);
    Var(game.Setup(), GameVar::public_ip_host) = ("127.0.0.1:" + std::to_string(web.Port())).c_str();
    Var(game.Setup(), GameVar::create_server) = 1;
    game.h.Tick();
    ASSERT_NE(game.Server(), nullptr);
    for (int i = 0; i < 500 && Text(Var(game.Server(), GameVar::mPublicIP)).empty(); ++i) {
        game.h.Tick();
        usleep(2000);
    }
    EXPECT_EQ(Text(Var(game.Server(), GameVar::mPublicIP)), "203.0.113.7");
    ASSERT_EQ(web.Requests().size(), 1u);
    EXPECT_EQ(web.Requests()[0].path, "/my-ip.php");
}

TEST_F(LanWire, WithoutAPageHostNoRequestIsMade)
{
    game.Start(FreeUdpPort());
    game.h.Tick();
    Var(game.Setup(), GameVar::create_server) = 1;
    game.h.Tick();
    ASSERT_NE(game.Server(), nullptr);
    EXPECT_EQ(Var(game.Server(), GameVar::httpGetIP).Real(), -1);
}

// The client side, with the test's socket as its server.
class LanClient : public LanWire {
protected:
    void Join()
    {
        game.Start(server.Port());
        Call("ds_list_add", {Global(GameVar::SERVER_LIST).Real(), "127.0.0.1"});
        Call("ds_list_add", {Global(GameVar::SERVER_NAMES).Real(), "KELDAN"});
        Var(game.Setup(), GameVar::client_join) = 1;
        game.h.Tick();
        ASSERT_NE(game.Client(), nullptr);
        std::vector<Peer::Datagram> got = server.Take();
        std::vector<Header> join = Peer::Kind(got, kJoin);
        ASSERT_EQ(join.size(), 1u);
        EXPECT_EQ(join[0].id, 0u) << "before it knows its id";
        EXPECT_EQ(join[0].sequence + 1, uint32_t(Var(game.Client(), GameVar::seq).Real()));
        joinSequence = join[0].sequence;
        clientPort = got[0].fromPort;
        tag = game.Tag();
    }
    // A packet from the server: id 777, the next sequence number, the join
    // request acknowledged.
    void Tell(uint8_t kind, const Bytes& payload, int repeatOf = -1)
    {
        const uint32_t s = repeatOf >= 0 ? uint32_t(repeatOf) : serverSequence++;
        server.Send(clientPort, Packet(tag, 777, s, joinSequence, 0, kind, payload));
    }

    Peer server;
    uint32_t joinSequence = 0, serverSequence = 1000, tag = 0;
    int clientPort = 0;
};

// A copy asked to join before any host was found has no address to send its
// request to: it sends nothing at all, neither the request nor, a second
// and more later, resends of it, and waits with network play on.
TEST_F(LanClient, WithNoServerFoundNothingIsSent)
{
    game.Start(server.Port());
    std::vector<std::string> sent;
    Network_SetSendFilter(NetGuard_SendFilter([&](const sockaddr_in& to, const void*, int32_t) {
        char address[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &to.sin_addr, address, sizeof address);
        sent.push_back(std::string(address) + ":" + std::to_string(ntohs(to.sin_port)));
        return true;
    }));
    ASSERT_EQ(Real(Call("ds_list_size", {Global(GameVar::SERVER_LIST).Real()}).v), 0);
    Var(game.Setup(), GameVar::client_join) = 1;
    game.h.Tick();
    ASSERT_NE(game.Client(), nullptr);
    EXPECT_EQ(Real(Var(game.Client(), GameVar::serverPort)), 0);
    EXPECT_EQ(Global(GameVar::gNetworked).Real(), 1);
    game.h.Tick(150);
    EXPECT_EQ(sent, std::vector<std::string>{});
    int pending = 0;
    for (int i = 0; i < 96; ++i) pending += Real(Var(game.Setup(), GameVar::buffer_ack_array).Read(i)) >= 0;
    EXPECT_EQ(pending, 0) << "no request waits to be resent";
    EXPECT_TRUE(server.Take().empty());
    EXPECT_EQ(game.h.Console().find("ERROR"), std::string::npos) << game.h.Console();
}

TEST_F(LanClient, TakesItsIdAcknowledgesAndAppliesEachPacketOnce)
{
    Join();
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    Tell(kLobbyState, {0, 103});
    game.h.Tick();
    CInstance* client = game.Client();
    EXPECT_EQ(Var(client, GameVar::client_id).Real(), 777);
    EXPECT_EQ(Var(client, GameVar::ack).Real(), 1000);
    EXPECT_EQ(Text(Global(GameVar::a_players).Read(0)), "LOCKED");
    EXPECT_EQ(Real(Global(GameVar::a_player_character_assignment).Read(0)), 3);
    EXPECT_EQ(Real(Global(GameVar::a_player_types).Read(0)), 1);
    EXPECT_EQ(Real(Global(GameVar::a_player_controller_assignment).Read(0)), -9);
    std::vector<Peer::Datagram> got = server.Take();
    std::vector<Header> name = Peer::Kind(got, kSendName);
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].id, 777u);
    EXPECT_EQ(name[0].payload, (Bytes{'C', 'L', 'I', 'E', 'N', 'T', 0}));
    std::vector<Header> acks = Peer::Kind(got, kKeepAlive);
    ASSERT_EQ(acks.size(), 1u) << "the accepted packet is acknowledged in the same step";
    EXPECT_EQ(acks[0].ack, 1000u);
    // The join request was acknowledged: its buffer is free again.
    int pending = 0;
    for (int i = 0; i < 96; ++i) pending += Real(Var(game.Setup(), GameVar::buffer_ack_array).Read(i)) >= 0;
    EXPECT_EQ(pending, 1) << "only the name waits";

    // A repeat of the packet just applied is not applied again.
    Global(GameVar::a_players).Write(0) = "JOIN";
    Tell(kLobbyState, {0, 103}, 1000);
    game.h.Tick();
    EXPECT_EQ(Text(Global(GameVar::a_players).Read(0)), "JOIN");

    // Lobby states the host cannot send are ignored.
    for (const Bytes& bad : {Bytes{4, 255}, Bytes{1, 10}, Bytes{1, 99}, Bytes{1, 110}, Bytes{1, 200}}) {
        Tell(kLobbyState, bad);
        game.h.Tick();
        EXPECT_EQ(Text(Global(GameVar::a_players).Read(1)), "JOIN") << int(bad[0]) << "," << int(bad[1]);
    }
    Tell(kLobbyState, {1, 9});
    game.h.Tick();
    EXPECT_EQ(Text(Global(GameVar::a_players).Read(1)), "BROWSE");
    Tell(kLobbyState, {1, 255});
    game.h.Tick();
    EXPECT_EQ(Text(Global(GameVar::a_players).Read(1)), "JOIN");
    EXPECT_EQ(Real(Global(GameVar::a_player_character_assignment).Read(1)), 9) << "an open slot keeps its character";

    // Another id's packets are ignored.
    server.Send(clientPort, Packet(tag, 778, serverSequence++, 0, 0, kLobbyState, {2, 104}));
    game.h.Tick();
    EXPECT_EQ(Text(Global(GameVar::a_players).Read(2)), "JOIN");
}

TEST_F(LanClient, KillsUpdatesStagesAndTheLevelCursor)
{
    Join();
    Tell(kKeepAlive, {});
    game.h.Tick();
    CInstance* character = RunTest::RunHarness::Create(kChar, 0, 0);
    Var(character, GameVar::actual_id) = 1;
    Var(character, GameVar::is_falling) = 0;  // as the character's Create leaves it
    CInstance* selector = RunTest::RunHarness::Create(kSelector, 0, 0);
    CInstance* controller = RunTest::RunHarness::Create(kController, 0, 0);

    Tell(kPlayerKill, {2, 1, 0xEE});
    game.h.Tick();
    EXPECT_EQ(Var(character, GameVar::externalEvent).Real(), 5);
    EXPECT_EQ(Var(character, GameVar::otherActualID).Real(), -1) << "a fall names no killer";
    Tell(kPlayerKill, {0, 1, 2});
    game.h.Tick();
    EXPECT_EQ(Var(character, GameVar::externalEvent).Real(), 3);
    EXPECT_EQ(Var(character, GameVar::otherActualID).Real(), 2);

    Tell(kPlayerUpdate, {1, 32, 0, 64, 0, 1, 3, 7, 0, 1});
    game.h.Tick();
    EXPECT_EQ(Var(character, GameVar::lerp_to_x).Real(), 512);
    EXPECT_EQ(Var(character, GameVar::lerp_to_y).Real(), 544);
    EXPECT_EQ(Var(character, GameVar::is_travelling).Real(), 1);
    EXPECT_EQ(Builtin(character, GameVar::x), 512) << "put on the server's spot";
    EXPECT_EQ(Builtin(character, GameVar::y), 544 + 7) << "and moved on by the step's motion";
    EXPECT_EQ(Builtin(character, GameVar::vspeed), 7) << "moving down";
    EXPECT_EQ(Builtin(character, GameVar::hspeed), 0) << "and only down";

    Tell(kLevelConfirm, {0x2C, 0x01});
    game.h.Tick();
    EXPECT_EQ(Var(selector, GameVar::server_confirm).Real(), 1);
    EXPECT_EQ(Var(selector, GameVar::target_pack_number).Real(), 44) << "read as one byte";
    Tell(kLevelMove, {0xFE, 0xFF, 3, 0});
    game.h.Tick();
    EXPECT_EQ(Var(selector, GameVar::server_select_x).Real(), -2);
    EXPECT_EQ(Var(selector, GameVar::server_select_y).Real(), 3);

    // A world of eight stages: the host's next stage is one of them.
    for (int32_t k = 0; k < 8; ++k) Global(GameVar::level_list).Write(k) = "77";
    Global(GameVar::level_index) = 4;
    Tell(kNextStage, {7});
    game.h.Tick();
    EXPECT_EQ(Global(GameVar::level_index).Real(), 7);
    controller = game.First(kController);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Var(controller, GameVar::previous_level).Real(), 4);
    Tell(kNextStage, {8});
    game.h.Tick();
    EXPECT_EQ(Global(GameVar::level_index).Real(), 7) << "a stage past the world is no stage";
}

TEST_F(LanClient, FollowsTheHostBetweenLobbyLevelSelectArenaAndVictoryRoom)
{
    Join();
    Tell(kKeepAlive, {});
    game.h.Tick();
    game.Enter(kMenuRoom);
    // The host moved on to the level select: the lobby's start is pressed.
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    Tell(kRoomChange, {'S', 'E', 'L', 'E', 'C', 'T', 0});
    game.h.Tick();
    CInstance* start = game.First(kStartLobby);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Var(start, GameVar::didPress).Real(), 1);
    // And back: the level select returns to the lobby.
    Global(GameVar::LEVEL_STATE) = "SELECT";
    CInstance* map = RunTest::RunHarness::Create(kSelectControl, 0, 0);
    Tell(kRoomChange, {'L', 'O', 'B', 'B', 'Y', 0});
    game.h.Tick();
    EXPECT_EQ(Var(map, GameVar::returnToLobby).Real(), 1);

    // The round ended on the host: from the arena to the victory room.
    game.Enter(kArenaRoom);
    Tell(kRoomChange, {'S', 'E', 'L', 'E', 'C', 'T', 0});
    game.h.Tick();
    CInstance* fade = game.First(kFade);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(Var(fade, GameVar::target).Real(), kVictoryRoom);

    // The host went back to its lobby: from the victory room to the menu.
    game.Enter(kVictoryRoom);
    ASSERT_NE(game.Client(), nullptr) << "the client lives on";
    Tell(kRoomChange, {'L', 'O', 'B', 'B', 'Y', 0});
    game.h.Tick();
    fade = game.First(kFade);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(Var(fade, GameVar::target).Real(), kMenuRoom);
}

}  // namespace
