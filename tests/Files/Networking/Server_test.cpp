// Servers: the handshake a non-raw TCP server runs with its clients, the
// client limit and its refusal, arrivals and departures as connect and
// disconnect events, raw servers, UDP servers, and what becomes of a
// server's connections when the server goes.

#include <fcntl.h>
#include <sys/resource.h>

#include "net_test_support.h"

using namespace NetTest;

namespace {

// Reads the client count from the server's record in the socket table.
int ClientCount(int server) { return g_NetSockets[server].server->m_clientCount; }

}  // namespace

TEST(NetServer, GreetsClientsRaisesConnectAfterTheReplyAndRefusesBeyondItsLimit)
{
    NetGame g;
    ASSERT_TRUE(g.started);
    // The pump steps the game while the test peer waits, so the server side can accept, greet and
    // answer.
    Pump pump = [&] { g.Tick(); };
    const int p = FreePort();
    // This server has a client limit of 3.
    const int server = int(Call(F_NETWORK_Create_Server, {0, p, 3}));
    ASSERT_GE(server, 0);

    Peer first = Peer::Connect(p);
    EXPECT_EQ(first.Read(15, pump), kGreeting);
    g.Tick(3);
    EXPECT_TRUE(g.events.empty()) << "a non-raw server raises nothing before the reply";
    // A poll with a zero time-out checks that no further bytes are already queued behind the
    // greeting.
    pollfd nothingMore{first.fd, POLLIN, 0};
    EXPECT_EQ(poll(&nothingMore, 1, 0), 0) << "the greeting is 15 bytes and nothing follows it";

    ASSERT_TRUE(first.Send(kClientReply));
    // The server answers the client's reply with these 12 bytes, and only after that is the
    // connect event raised.
    EXPECT_EQ(first.Read(12, pump),
              (Bytes{0xAD, 0xBE, 0xAF, 0xDE, 0xEB, 0xBE, 0x0D, 0xF0, 0x0C, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(g.WaitEvents(1));
    const NetEvent& e = g.events[0];
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.keys, (std::set<std::string>{"type", "id", "socket", "port", "ip"}));
    EXPECT_EQ(e.id, server);
    EXPECT_EQ(e.port, p) << "the server's own port, not the client's";
    EXPECT_EQ(e.ip, "127.0.0.1");
    EXPECT_NE(e.socket, server);
    // The accepted connection has its own slot, marked as owned by the server.
    EXPECT_TRUE(g_NetSockets[e.socket].inUse && g_NetSockets[e.socket].serverOwned);

    // The second and third clients fill the limit of 3.
    Peer second = Peer::Connect(p), third = Peer::Connect(p);
    EXPECT_TRUE(ClientHandshake(second, pump));
    EXPECT_TRUE(ClientHandshake(third, pump));
    ASSERT_TRUE(g.WaitEvents(3));
    EXPECT_EQ(ClientCount(server), 3);

    // A fourth client, over the limit, gets the refusal text and then a close. No event is raised
    // and the client count stays at 3.
    Peer fourth = Peer::Connect(p);
    const std::string bye = "Moldra:BYE";
    EXPECT_EQ(fourth.Read(bye.size(), pump), Bytes(bye.begin(), bye.end()));
    EXPECT_TRUE(fourth.AtEnd(pump));
    g.Tick(3);
    EXPECT_EQ(g.events.size(), 3u) << "a refused client raises no event";
    EXPECT_EQ(ClientCount(server), 3);
    EXPECT_NE(g.h.Console().find("Client Refused: 127.0.0.1\n"), std::string::npos);
}

TEST(NetServer, AWrongReplyFailsTheLoginAndFreesTheConnection)
{
    NetGame g;
    Pump pump = [&] { g.Tick(); };
    const int p = FreePort();
    const int server = int(Call(F_NETWORK_Create_Server, {0, p, 2}));
    ASSERT_GE(server, 0);

    Peer client = Peer::Connect(p);
    ASSERT_EQ(client.Read(15, pump), kGreeting);
    // While the greeting is unanswered, the client already counts toward the limit and holds a
    // table entry next to the server's, so 2 entries are in use.
    EXPECT_EQ(ClientCount(server), 1);
    EXPECT_EQ(EntriesInUse(), 2);
    // These four words are not kClientReply, so the login fails, the connection is closed, and its
    // count and entry are given back.
    ASSERT_TRUE(client.Send(Words({0xcafebabe, 0xdeadb00b, 17, 0})));
    EXPECT_TRUE(client.AtEnd(pump));
    EXPECT_NE(g.h.Console().find("ERROR: login failed\n"), std::string::npos);
    EXPECT_EQ(ClientCount(server), 0);
    EXPECT_EQ(EntriesInUse(), 1);
    g.Tick(3);
    EXPECT_TRUE(g.events.empty());
}

TEST(NetServer, ClientsThatLeaveRaiseDisconnectOnlyAfterAHandshake)
{
    NetGame g;
    Pump pump = [&] { g.Tick(); };
    const int p = FreePort();
    const int server = int(Call(F_NETWORK_Create_Server, {0, p, 4}));
    ASSERT_GE(server, 0);

    // Gone before answering the greeting: nothing at all.
    {
        Peer quitter = Peer::Connect(p);
        // The quitter closes when it leaves this scope; the server drops it without raising any
        // event.
        ASSERT_EQ(quitter.Read(15, pump), kGreeting);
    }
    ASSERT_TRUE(g.TickUntil([&] { return ClientCount(server) == 0; }));
    EXPECT_TRUE(g.events.empty());
    EXPECT_EQ(EntriesInUse(), 1);

    // Data first, then (in a later step) the disconnect.
    Peer client = Peer::Connect(p);
    ASSERT_TRUE(ClientHandshake(client, pump));
    ASSERT_TRUE(g.WaitEvents(1));
    const int connection = g.events[0].socket;
    ASSERT_TRUE(client.Send(Frame({1, 2, 3})));
    // The frame and the close arrive together. The data event (type 3) is raised before the
    // disconnect (type 2), which names the server and the freed connection slot.
    client.CloseNow();
    ASSERT_TRUE(g.WaitEvents(3));
    EXPECT_EQ(g.events[1].type, 3);
    EXPECT_EQ(g.events[1].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(g.events[2].type, 2);
    EXPECT_EQ(g.events[2].id, server);
    EXPECT_EQ(g.events[2].socket, connection);
    EXPECT_EQ(g.events[2].port, p);
    EXPECT_EQ(g.events[2].ip, "127.0.0.1");
    EXPECT_FALSE(g_NetSockets[connection].inUse);
    EXPECT_EQ(ClientCount(server), 0);
}

TEST(NetServer, ARawServerSkipsTheHandshakeAndRaisesConnectAtTheAccept)
{
    NetGame g;
    Pump pump = [&] { g.Tick(); };
    const int p = FreePort();
    // This raw server has a client limit of 2.
    const int server = int(Call(F_NETWORK_Create_Server_Raw, {0, p, 2}));
    ASSERT_GE(server, 0);
    Peer client = Peer::Connect(p);
    ASSERT_TRUE(g.WaitEvents(1));
    EXPECT_EQ(g.events[0].type, 1);
    EXPECT_EQ(g.events[0].port, p);
    // The read waits briefly and must come back empty, because a raw link sends no greeting.
    EXPECT_TRUE(client.Read(1, pump, 5).empty()) << "no greeting on a raw link";

    // Its connections are ordinary ids: the script sends to them.
    const int buffer = MakeBuffer({9, 8, 7});
    // Send_Raw returns the 3 payload bytes, and the client reads exactly those 3 bytes with no
    // frame around them.
    EXPECT_EQ(Call(F_NETWORK_Send_Raw, {g.events[0].socket, buffer, 3}), 3);
    EXPECT_EQ(client.Read(3, pump), (Bytes{9, 8, 7}));
}

TEST(NetServer, ClientLimitsAreCheckedBeforeAnythingIsOpened)
{
    NetGame g;
    struct Case {
        int limit;
        bool accepted;
        const char* message;
    };
    // Limits above and below the allowed range are refused before any entry is taken, so the table
    // stays empty; the upper edge itself is accepted.
    for (const Case& c : {Case{1015, false, "Maximum number of clients for server must be less than 1014 on this platform"},
                          Case{0, false, "Maximum number of clients for server cannot be less than 1"},
                          Case{1014, true, nullptr}}) {
        SCOPED_TRACE(c.limit);
        g.h.ClearConsole();
        int id = int(Call(F_NETWORK_Create_Server, {0, FreePort(), c.limit}));
        if (c.accepted) {
            EXPECT_GE(id, 0);
            Call(F_NETWORK_Destroy, {id});
        } else {
            EXPECT_EQ(id, -1);
            EXPECT_NE(g.h.Console().find(c.message), std::string::npos) << g.h.Console();
            EXPECT_EQ(EntriesInUse(), 0);
        }
    }
}

TEST(NetServer, AServerThatCannotBindFreesItsEntry)
{
    NetGame g;
    Listener taken;
    // The port is held on 127.0.0.1, so binding it on every address fails.
    EXPECT_EQ(Call(F_NETWORK_Create_Server, {0, taken.port, 2}), -1);
    EXPECT_NE(g.h.Console().find("cannot bind port "), std::string::npos);
    EXPECT_EQ(EntriesInUse(), 0);
    EXPECT_EQ(Call(F_NETWORK_Create_Socket, {1}), 0) << "the entry was given back";
}

TEST(NetServer, AClientWhoseDescriptorCannotBeWatchedIsRefused)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The test needs room for descriptors at 1024 and above, so it is skipped when the hard limit
    // is below 1100.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1100) GTEST_SKIP() << "descriptor limit too low";
    rlimit raised = limit;
    // The soft limit is raised to 4096, or to the hard limit if that is lower.
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? 4096 : std::min<rlim_t>(limit.rlim_max, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

    NetGame g;
    Pump pump = [&] { g.Tick(); };
    const int p = FreePort();
    const int server = int(Call(F_NETWORK_Create_Server, {0, p, 4}));
    ASSERT_GE(server, 0);
    Peer client = Peer::Connect(p);
    // Every descriptor below 1024 is taken, so the accepted one is above.
    std::vector<int> fillers;
    // /dev/null is opened again and again, keeping each descriptor below 1024. The loop stops when
    // open fails, or when a descriptor of 1024 or more comes back (that one is closed at once).
    for (;;) {
        int fd = open("/dev/null", O_RDONLY);
        if (fd < 0) break;
        if (fd >= 1024) {
            close(fd);
            break;
        }
        fillers.push_back(fd);
    }
    const std::string bye = "Moldra:BYE";
    // The pending client is accepted during these steps onto a descriptor of 1024 or more. It is
    // refused with the same text as an over-limit client, and the client count stays at 0.
    EXPECT_EQ(client.Read(bye.size(), pump), Bytes(bye.begin(), bye.end()));
    EXPECT_EQ(ClientCount(server), 0);
    // Closing the fillers frees low descriptors for the next client; the original limit is
    // restored at the end.
    for (int fd : fillers) close(fd);

    // The server goes on serving.
    Peer next = Peer::Connect(p);
    EXPECT_TRUE(ClientHandshake(next, pump));
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(NetServer, AUdpServerRaisesOneDataEventPerDatagramWithItsSender)
{
    NetGame g;
    const int p = FreePort(SOCK_DGRAM);
    const int server = int(Call(F_NETWORK_Create_Server, {1, p, 4}));
    ASSERT_GE(server, 0);
    UdpPeer peer;
    // A framed datagram is delivered without its frame as {1, 2}, while the unframed {3, 4, 5} and
    // the 60000-byte pattern arrive unchanged.
    ASSERT_TRUE(peer.SendTo(p, Frame({1, 2})));
    ASSERT_TRUE(peer.SendTo(p, {}));  // an empty datagram: consumed, no event
    ASSERT_TRUE(peer.SendTo(p, {3, 4, 5}));
    ASSERT_TRUE(peer.SendTo(p, Pattern(60000)));
    ASSERT_TRUE(g.WaitEvents(3));
    g.Tick(2);
    ASSERT_EQ(g.events.size(), 3u);
    for (const NetEvent& e : g.events) {
        EXPECT_EQ(e.type, 3);
        EXPECT_EQ(e.id, server);
        EXPECT_EQ(e.ip, "127.0.0.1");
        EXPECT_EQ(e.port, peer.port);
    }
    EXPECT_EQ(g.events[0].data, (Bytes{1, 2}));
    EXPECT_EQ(g.events[1].data, (Bytes{3, 4, 5}));
    EXPECT_EQ(g.events[2].data, Pattern(60000));

    // The server's id sends from its bound socket.
    const int buffer = MakeBuffer({7, 7});
    // The return value is 2 + 12 frame bytes = 14. The sender port being p shows the datagram left
    // from the server's bound socket.
    EXPECT_EQ(Call(F_NETWORK_Send_UDP, {server, "127.0.0.1", peer.port, buffer, 2}), 14);
    Bytes got;
    int from = 0;
    ASSERT_TRUE(peer.Receive(&got, &from));
    EXPECT_EQ(got, Frame({7, 7}));
    EXPECT_EQ(from, p);
}

TEST(NetServer, DestroyingAServerLeavesItsConnectionsAsSockets)
{
    NetGame g;
    Pump pump = [&] { g.Tick(); };
    const int p = FreePort();
    const int server = int(Call(F_NETWORK_Create_Server, {0, p, 4}));
    Peer client = Peer::Connect(p);
    ASSERT_TRUE(ClientHandshake(client, pump));
    ASSERT_TRUE(g.WaitEvents(1));
    const int connection = g.events[0].socket;

    // Destroying the server frees only its own slot. The connection keeps its slot and loses its
    // serverOwned mark.
    Call(F_NETWORK_Destroy, {server});
    EXPECT_FALSE(g_NetSockets[server].inUse);
    ASSERT_TRUE(g_NetSockets[connection].inUse);
    EXPECT_FALSE(g_NetSockets[connection].serverOwned);
    // Refused from now on: nobody listens.
    EXPECT_EQ(Peer::Connect(p).fd, -1);

    // The connection is read by the step like any socket.
    ASSERT_TRUE(client.Send(Frame({4, 2})));
    ASSERT_TRUE(g.WaitEvents(2));
    EXPECT_EQ(g.events[1].type, 3);
    EXPECT_EQ(g.events[1].id, connection);
    EXPECT_EQ(g.events[1].data, (Bytes{4, 2}));

    // Destroying the connection closes it, and the client sees the end of the stream; after that
    // the table is empty.
    Call(F_NETWORK_Destroy, {connection});
    EXPECT_TRUE(client.AtEnd(pump));
    EXPECT_EQ(EntriesInUse(), 0);
}

TEST(NetServer, AClientThatCannotTakeTheGreetingIsClosedAndItsEntryFreed)
{
    // The client resets the connection before the server accepts it, so the
    // greeting cannot go out.
    NetGame g;
    const int p = FreePort();
    const int server = int(Call(F_NETWORK_Create_Server, {0, p, 4}));
    {
        Peer client = Peer::Connect(p);
        // A linger time of 0 makes the close send a reset, so the greeting later sent on the
        // accepted connection fails and the server logs a send error.
        linger reset{1, 0};
        setsockopt(client.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    ASSERT_TRUE(g.TickUntil([&] { return g.h.Console().find("send error\n") != std::string::npos; }));
    EXPECT_EQ(ClientCount(server), 0);
    EXPECT_EQ(EntriesInUse(), 1) << "only the server's entry";
    g.Tick(3);
    EXPECT_TRUE(g.events.empty());
}
