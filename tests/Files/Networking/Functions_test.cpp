// The network built-ins as scripts see them: ids of the socket table,
// configuration, connecting (blocking and not, raw and with the handshake),
// the one event map, broadcasts, and scripts destroying sockets and servers
// from inside their own events.

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "Files/Code/Code_Function.h"
#include "net_test_support.h"
#include "support/NetGuard.h"

using namespace NetTest;

namespace {


}  // namespace

// Each name is looked up by its text, so the ids come from the registration itself. Registering
// another built-in between two of these would break the step of one, even if both were still
// found.
TEST(NetFunctions, AreRegisteredInTheirOrder)
{
    NetGame g;
    const char* names[] = {"network_create_socket", "network_create_socket_ext", "network_create_server",
                           "network_create_server_raw", "network_connect", "network_connect_raw",
                           "network_send_packet", "network_send_raw", "network_send_broadcast", "network_send_udp",
                           "network_send_udp_raw", "network_resolve", "network_destroy", "network_set_timeout",
                           "network_set_config", "network_create_socket_broadcast", "network_is_own_address"};
    // Matched to the names by index: index 8, network_send_broadcast, takes 4 arguments and index
    // 9, network_send_udp, takes 5. A new built-in needs an entry in both arrays at the same place
    // and a higher loop bound.
    const int counts[] = {1, 2, 3, 3, 3, 3, 3, 3, 4, 5, 5, 1, 1, 3, 2, 1, 1};
    int previous = -1;
    for (int i = 0; i < 17; ++i) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(names[i], &id)) << names[i];
        // The first id may be any number; the order is fixed relative to it.
        if (i > 0) {
            EXPECT_EQ(id, previous + 1) << names[i] << " follows the one before it";
        }
        previous = id;
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        // No expected count is -2, so a lookup that left this variable unwritten would fail the
        // comparison below.
        int argc = -2;
        Code_Function_GetEntry(id, &name, &routine, &argc);
        EXPECT_EQ(argc, counts[i]) << names[i];
    }
}

TEST(NetFunctions, IdsAreTableIndexesAndTheLowestFreeOneIsReused)
{
    NetGame g;
    EXPECT_EQ(Call(F_NETWORK_Create_Socket, {1}), 0);
    EXPECT_EQ(Call(F_NETWORK_Create_Socket, {1}), 1);
    Call(F_NETWORK_Destroy, {0});
    EXPECT_FALSE(g_NetSockets[0].inUse);
    // Entry 1 is still in use here, so a table that merely counted upwards would answer 2. The new
    // socket is also of the other kind, TCP instead of UDP, so a freed entry is not tied to the
    // kind it held before.
    EXPECT_EQ(Call(F_NETWORK_Create_Socket, {0}), 0);
    Call(F_NETWORK_Destroy, {70});  // outside the table: nothing
    Call(F_NETWORK_Destroy, {5});   // not in use: nothing
    EXPECT_EQ(EntriesInUse(), 2);

    // Ids 0 and 1 are taken, so filling starts at 2. The assertion stops at the first id that is
    // not the next index, since the checks for a full table below mean nothing otherwise.
    for (int i = 2; i < NET_MAX_SOCKETS; ++i) ASSERT_EQ(Call(F_NETWORK_Create_Socket, {1}), i);
    EXPECT_EQ(Call(F_NETWORK_Create_Socket, {1}), -1);
    EXPECT_NE(g.h.Console().find("Cannot allocate any more sockets"), std::string::npos);
    // Servers take their entries from the same table as sockets, so a table full of sockets
    // refuses a server too. The message here is spelled "anymore" where the socket's says "any
    // more", so this search cannot be satisfied by the earlier output.
    EXPECT_EQ(Call(F_NETWORK_Create_Server, {0, FreePort(), 2}), -1);
    EXPECT_NE(g.h.Console().find("Cannot allocate anymore sockets"), std::string::npos);
}

// The first argument of the configuration call chooses the meaning of the second: for 0 it is a
// value shared by all sockets, for 2 and 3 it is the id of the socket whose reliable flag is
// switched on or off. Key 7 is unknown and gives -1.
TEST(NetFunctions, ConfigurationAndTimeouts)
{
    NetGame g;
    EXPECT_EQ(Call(F_NETWORK_Set_Config, {7, 1}), -1);
    EXPECT_NE(g.h.Console().find("network_set_config : unknown parameter"), std::string::npos);
    EXPECT_EQ(Call(F_NETWORK_Set_Config, {0, 1234}), 0);
    EXPECT_EQ(qkSocket::ms_ConnectTimeout, 1234);

    const int udp = int(Call(F_NETWORK_Create_Socket, {1}));
    EXPECT_EQ(Call(F_NETWORK_Set_Config, {2, udp}), 0);
    EXPECT_TRUE(g_NetSockets[udp].socket->m_reliable);
    EXPECT_EQ(Call(F_NETWORK_Set_Config, {3, udp}), 0);
    EXPECT_FALSE(g_NetSockets[udp].socket->m_reliable);
    EXPECT_EQ(Call(F_NETWORK_Set_Config, {2, 50}), 0) << "an unused id does nothing";

    // The time-outs reach the platform in milliseconds.
    EXPECT_EQ(Call(F_NETWORK_Set_Timeout, {udp, 250, 1500}), 0);
    timeval receive{}, send{};
    // getsockopt reads this as the room available and writes back the size it used. Both options
    // yield a timeval, so the value still fits for the second call.
    socklen_t length = sizeof receive;
    getsockopt(g_NetSockets[udp].socket->m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &receive, &length);
    getsockopt(g_NetSockets[udp].socket->m_descriptor, SOL_SOCKET, SO_SNDTIMEO, &send, &length);
    // (The system keeps them in its own ticks, a few milliseconds apart.)
    EXPECT_NEAR(receive.tv_sec * 1000 + receive.tv_usec / 1000, 250, 10);
    // 1500 ms is split into 1 second and 500,000 microseconds, and the sum 1 * 1000 + 500000 /
    // 1000 gives 1500 again. Comparing tv_usec alone would miss the whole second.
    EXPECT_NEAR(send.tv_sec * 1000 + send.tv_usec / 1000, 1500, 10);
    const int tcp = int(Call(F_NETWORK_Create_Socket, {0}));
    // An existing socket that cannot take the setting gives -1, while an id without a socket gives
    // 0 in the next line, so a result of 0 does not prove that a time-out was set.
    EXPECT_EQ(Call(F_NETWORK_Set_Timeout, {tcp, 10, 10}), -1) << "a TCP socket has no descriptor before it connects";
    EXPECT_EQ(Call(F_NETWORK_Set_Timeout, {40, 10, 10}), 0) << "an unused id does nothing";
}

// A dotted address comes back unchanged, "localhost" becomes the IPv4 loopback address, and an
// empty name gives an empty text instead of an error code.
TEST(NetFunctions, ResolveGivesDottedTextWithoutLookingUpLocalForms)
{
    NetGame g;
    EXPECT_EQ(CallText(F_NETWORK_Resolve, "localhost"), "127.0.0.1");
    EXPECT_EQ(CallText(F_NETWORK_Resolve, "10.1.2.3"), "10.1.2.3");
    EXPECT_EQ(CallText(F_NETWORK_Resolve, ""), "");
}

TEST(NetFunctions, ConnectFailuresHaveTheirCodes)
{
    NetGame g;
    const int socket = int(Call(F_NETWORK_Create_Socket, {0}));
    const int closed = FreePort();
    EXPECT_EQ(Call(F_NETWORK_Connect, {socket, "127.0.0.1", closed}), -1);
    // A failed connect closes the descriptor but leaves the table entry in use, which is why the
    // same id can be passed to every connect that follows.
    EXPECT_EQ(g_NetSockets[socket].socket->m_descriptor, -1);
    EXPECT_EQ(Call(F_NETWORK_Connect_Raw, {socket, "127.0.0.1", closed}), -1) << "a later connect makes a new descriptor";
    EXPECT_EQ(Call(F_NETWORK_Connect, {socket, "", 80}), 2) << "the resolver's code, made positive";

    // An initializer_list refers to its elements without owning them, so a row is usable only
    // while the braced list of the loop lives. Rows must not be stored for later.
    struct Misuse {
        std::initializer_list<Arg> args;
        const char* message;
    };
    // The rows go through the checks one at a time: too few arguments, a number in place of the
    // address, an id given as text (refused even though "0" reads as a number), and two ids that
    // no socket of this test has.
    for (const Misuse& m : {Misuse{{socket, "127.0.0.1"}, "Illegal argument count"},
                            Misuse{{socket, 5, 80}, "Illegal argument type"},
                            Misuse{{"0", "127.0.0.1", 80}, "Illegal argument type"},
                            Misuse{{9, "127.0.0.1", 80}, "Illegal socket index"},
                            Misuse{{64, "127.0.0.1", 80}, "Illegal socket index"}}) {
        // Several rows expect the same message, so without clearing, the third row's search would
        // already be met by the output of the second.
        g.h.ClearConsole();
        EXPECT_EQ(Call(F_NETWORK_Connect, m.args), -1) << m.message;
        EXPECT_NE(g.h.Console().find(m.message), std::string::npos) << m.message;
    }

    // Nothing answers: the connect time-out (the listener's queue is full).
    Listener full(0);
    // This peer is never accepted and so keeps the listener's queue occupied. It has to stay alive
    // until the connect below has timed out, or the queue could take that connection.
    Peer queued = Peer::Connect(full.port);
    ASSERT_GE(queued.fd, 0);
    Call(F_NETWORK_Set_Config, {0, 200});
    g.h.ClearConsole();
    // The time-out has a code of its own, -5, so a script can tell a silent host from the refused
    // connection above, which gives -1.
    EXPECT_EQ(Call(F_NETWORK_Connect_Raw, {socket, "127.0.0.1", full.port}), -5);
    EXPECT_NE(g.h.Console().find("Socket timeout connecting\n"), std::string::npos);
}

// Client and server share one thread here. The blocking connect can only finish its handshake
// because it serves the game's own sockets while it waits, so script events can run before the
// call returns.
TEST(NetFunctions, BlockingConnectToAServerOfTheSameGame)
{
    NetGame g;
    const int p = FreePort();
    const int server = int(Call(F_NETWORK_Create_Server, {0, p, 4}));
    const int client = int(Call(F_NETWORK_Create_Socket, {0}));
    EXPECT_EQ(Call(F_NETWORK_Connect, {client, "localhost", p}), 0);
    ASSERT_EQ(g.events.size(), 1u) << "the server's connect event ran inside the call";
    EXPECT_EQ(g.events[0].type, 1);
    EXPECT_EQ(g.events[0].id, server);
    // In a connect event, id is the server and socket is the new connection's own table entry.
    // Sending to the client goes through the latter.
    const int connection = g.events[0].socket;
    EXPECT_NE(g.h.Console().find("Socket Connected.\n"), std::string::npos);

    const int buffer = MakeBuffer({1, 2, 3});
    // The result counts what went out, including 12 bytes of framing: 3 bytes of payload give 15,
    // and 2 bytes give 14 in the next line. The receiving event carries the payload without the
    // frame.
    EXPECT_EQ(Call(F_NETWORK_Send_Packet, {client, buffer, 3}), 15);
    EXPECT_EQ(Call(F_NETWORK_Send_Packet, {connection, buffer, 2}), 14);
    ASSERT_TRUE(g.WaitEvents(3));
    // The order in which the two sockets are served is not part of the contract, so each event is
    // recognised by its id. Index 0 is still the connect event.
    for (const NetEvent& e : {g.events[1], g.events[2]}) {
        EXPECT_EQ(e.type, 3);
        if (e.id == connection) {
            EXPECT_EQ(e.data, (Bytes{1, 2, 3}));
            // The accepted connection reports the port the server listens on, not the port the
            // client's system picked for its end. Both directions therefore show the same port.
            EXPECT_EQ(e.port, p);
        } else {
            EXPECT_EQ(e.id, client);
            EXPECT_EQ(e.data, (Bytes{1, 2}));
            EXPECT_EQ(e.port, p) << "the port the client connected to";
            EXPECT_EQ(e.ip, "127.0.0.1");
        }
    }
}

// With configuration key 1 set to 1, a connect returns 0 as soon as it has started, even for a
// port where nobody listens. Whether it worked is known from a later event of type 4, one for the
// accepted and one for the refused connect.
TEST(NetFunctions, NonBlockingConnectReportsItsResultOnceInALaterStep)
{
    NetGame g;
    Call(F_NETWORK_Set_Config, {1, 1});
    const int p = FreePort();
    const int server = int(Call(F_NETWORK_Create_Server, {0, p, 4}));
    const int client = int(Call(F_NETWORK_Create_Socket, {0}));
    const int refused = int(Call(F_NETWORK_Create_Socket, {0}));
    const int closedPort = FreePort();
    EXPECT_EQ(Call(F_NETWORK_Connect, {client, "127.0.0.1", p}), 0);
    EXPECT_EQ(Call(F_NETWORK_Connect, {refused, "127.0.0.1", closedPort}), 0);
    // Although the server belongs to the same game, its connect event has not run either: a
    // non-blocking call serves nothing, and all progress is left to the steps.
    EXPECT_TRUE(g.events.empty());
    ASSERT_TRUE(g.TickUntil([&] { return g.OfType(4).size() == 2; }));
    // Ten further steps give a repeated result the chance to appear; without them, the count below
    // would prove only that two had arrived so far.
    g.Tick(10);
    const std::vector<NetEvent> results = g.OfType(4);
    ASSERT_EQ(results.size(), 2u) << "exactly one result per connect";
    for (const NetEvent& e : results) {
        // Comparing the whole key set also catches extra keys, such as a buffer or size left over
        // from a data event in the shared map.
        EXPECT_EQ(e.keys, (std::set<std::string>{"type", "socket", "id", "succeeded", "ip", "port"}));
        EXPECT_EQ(e.socket, e.id);
        EXPECT_EQ(e.ip, "127.0.0.1");
        if (e.id == client) {
            EXPECT_EQ(e.succeeded, 1);
            EXPECT_EQ(e.port, p);
        } else {
            EXPECT_EQ(e.id, refused);
            EXPECT_EQ(e.succeeded, 0);
            EXPECT_EQ(e.port, closedPort);
        }
    }
    // The refused connect went to another port, so the server saw exactly one client.
    ASSERT_EQ(g.OfType(1).size(), 1u);
    EXPECT_EQ(g.OfType(1)[0].id, server);

    // A raw non-blocking connect succeeds without a handshake.
    Listener listener;
    // The listener neither accepts nor sends a greeting in this test. The success that follows can
    // therefore come from the TCP connection alone, which the system completes while it waits in
    // the queue.
    const int raw = int(Call(F_NETWORK_Create_Socket, {0}));
    EXPECT_EQ(Call(F_NETWORK_Connect_Raw, {raw, "127.0.0.1", listener.port}), 0);
    ASSERT_TRUE(g.TickUntil([&] { return g.OfType(4).size() == 3; }));
    EXPECT_EQ(g.OfType(4)[2].id, raw);
    EXPECT_EQ(g.OfType(4)[2].succeeded, 1);
}

TEST(NetFunctions, APacketSentWithTheServerReplyReachesANonBlockingClient)
{
    // The server's connect event sends at once, so its reply and a packet
    // arrive together: the handshake takes its 12 bytes, the packet follows.
    NetGame g;
    Call(F_NETWORK_Set_Config, {1, 1});
    const int p = FreePort();
    Call(F_NETWORK_Create_Server, {0, p, 4});
    const int hello = MakeBuffer({'h', 'e', 'l', 'l', 'o'});
    // The hook captures by reference, so the buffer id must outlive the ticks below. The send
    // happens inside the server's connect event, which is the earliest moment a script knows the
    // connection.
    g.onEvent = [&](const NetEvent& e) {
        if (e.type == 1) Call(F_NETWORK_Send_Packet, {e.socket, hello, 5});
    };
    const int client = int(Call(F_NETWORK_Create_Socket, {0}));
    EXPECT_EQ(Call(F_NETWORK_Connect, {client, "127.0.0.1", p}), 0);
    ASSERT_TRUE(g.TickUntil([&] { return !g.OfType(3).empty(); }));
    // The wait above was for the packet, so finding the result event already there shows that the
    // packet did not overtake the connection's success.
    ASSERT_EQ(g.OfType(4).size(), 1u);
    EXPECT_EQ(g.OfType(4)[0].succeeded, 1);
    EXPECT_EQ(g.OfType(3)[0].id, client);
    EXPECT_EQ(g.OfType(3)[0].data, (Bytes{'h', 'e', 'l', 'l', 'o'}));
}

TEST(NetFunctions, AGreetingInTwoPiecesFailsTheBlockingHandshake)
{
    NetGame g;
    Listener listener;
    // The blocking connect occupies the main thread, so the other end has to run on a thread of
    // its own. It sends the first 7 bytes of the greeting and holds the rest back.
    std::thread server([&] {
        Peer c = listener.Accept();
        c.Send(Bytes(kGreeting.begin(), kGreeting.begin() + 7));
        // The rest only once the client has given up.
        c.AtEnd();
        // The client has closed its end by now, so this send may well fail; its result is
        // deliberately left unchecked.
        c.Send(Bytes(kGreeting.begin() + 7, kGreeting.end()));
    });
    const int socket = int(Call(F_NETWORK_Create_Socket, {0}));
    // This check must not be an assertion that returns from the test: leaving the scope with the
    // thread still joinable would end the whole program.
    EXPECT_EQ(Call(F_NETWORK_Connect, {socket, "127.0.0.1", listener.port}), -1);
    EXPECT_EQ(g_NetSockets[socket].socket->m_descriptor, -1);
    // The thread uses the listener by reference, so it has to finish before the listener goes out
    // of scope.
    server.join();
}

// A server that closes during the non-blocking handshake (before its
// greeting, or after it instead of the reply) fails it at the next step,
// not only when the 50-second connect time-out has run out.
TEST(NetFunctions, ANonBlockingHandshakeWithAServerThatClosedFailsAtOnce)
{
    for (bool greets : {false, true}) {
        SCOPED_TRACE(greets ? "greets, then closes" : "closes at once");
        // Built anew for each pass, so the second pass starts without the first one's result
        // event, which would end its wait at once.
        NetGame g;
        Call(F_NETWORK_Set_Config, {1, 1});
        Listener listener;
        std::thread server([&] {
            Peer c = listener.Accept();
            if (greets) c.Send(Bytes(kGreeting.begin(), kGreeting.end()));
            c.CloseNow();
        });
        const int socket = int(Call(F_NETWORK_Create_Socket, {0}));
        EXPECT_EQ(Call(F_NETWORK_Connect, {socket, "127.0.0.1", listener.port}), 0);
        // Joining before the first step ensures that the server has already closed when the
        // client's handshake is looked at. The assertion that may leave the loop early comes after
        // it, when no thread is left running.
        server.join();
        ASSERT_TRUE(g.TickUntil([&] { return !g.OfType(4).empty(); }))
            << "no connection result within 400 steps (the time-out is 3,000)";
        EXPECT_EQ(g.OfType(4)[0].succeeded, 0);
        EXPECT_EQ(g.OfType(4)[0].id, socket);
    }
}

// The map is created by the first event, kept afterwards, and filled again for each event. It
// therefore has to be brought back to a known state each time, whatever scripts did to it,
// including destroying it.
TEST(NetFunctions, OneEventMapServesEveryEvent)
{
    NetGame g;
    const int port = FreePort(SOCK_DGRAM);
    Call(F_NETWORK_Create_Socket_Ext, {1, port});
    UdpPeer peer;
    EXPECT_EQ(Network_EventMap(), -1);
    peer.SendTo(port, {1});
    ASSERT_TRUE(g.WaitEvents(1));
    EXPECT_EQ(g_AsyncLoad, -1) << "outside a dispatch";
    const int map = g.events[0].map;
    EXPECT_EQ(map, Network_EventMap());
    EXPECT_NE(DsMap_Get(map), nullptr) << "the map stays for the next event";
    peer.SendTo(port, {2});
    ASSERT_TRUE(g.WaitEvents(2));
    EXPECT_EQ(g.events[1].map, map);
    EXPECT_EQ(g.events[1].data, (Bytes{2}));

    // What a script leaves in the map does not reach the next event.
    g.onEvent = [](const NetEvent& e) {
        CDS_Map* m = DsMap_Get(e.map);
        RValue text = RValue_MakeUndefined();
        RValue_InitString(&text, "changed");
        m->AddText("extra", &text);
        // This changes the kind of an entry that the next event writes as well, while "extra" is a
        // key no event writes. The two need different cures: one must be overwritten with its
        // kind, the other removed.
        RValue_SetString(&m->FindText("size")->m_value, "changed");
        RValue_Release(&text);
    };
    peer.SendTo(port, {4, 4});
    ASSERT_TRUE(g.WaitEvents(3));
    // The hook is removed before the next datagram, so the keys seen there are those the event
    // itself put in.
    g.onEvent = nullptr;
    peer.SendTo(port, {5, 5, 5});
    ASSERT_TRUE(g.WaitEvents(4));
    EXPECT_EQ(g.events[3].keys, (std::set<std::string>{"type", "id", "buffer", "size", "ip", "port"}));
    EXPECT_EQ(g.events[3].size, 3);
    // Checked in the map itself, since reading a size of 3 would not show whether the entry was a
    // number again or a text holding one.
    EXPECT_EQ(DsMap_Get(map)->FindText("size")->m_value.kind, uint32_t(VALUE_REAL));

    // A script that destroyed the map gets a new one with the next event.
    DsMap_Destroy(map);
    peer.SendTo(port, {3});
    ASSERT_TRUE(g.WaitEvents(5));
    // The new map is looked up by the id from the event, not by the old one; nothing here requires
    // the two to differ.
    EXPECT_NE(DsMap_Get(g.events[4].map), nullptr);
    EXPECT_EQ(g.events[4].data, (Bytes{3}));
}

TEST(NetFunctions, BroadcastsReachTheLoopbackThroughTheTestAddress)
{
    NetGame g;
    // The broadcast address of the loopback network keeps the datagrams on this machine. The
    // setting is static, so it has to be put back before the test ends.
    Network_SetBroadcastAddress("127.255.255.255");
    const int port = FreePort(SOCK_DGRAM);
    const int receiver = int(Call(F_NETWORK_Create_Socket_Ext, {1, port}));
    const int sender = int(Call(F_NETWORK_Create_Socket, {1}));
    const int buffer = MakeBuffer({5, 6, 7, 8});
    // Broadcasts go out without a frame: 3 of the buffer's 4 bytes are sent and the result is 3,
    // where a framed packet of that size would give 15.
    EXPECT_EQ(Call(F_NETWORK_Send_Broadcast, {sender, port, buffer, 3}), 3);
    ASSERT_TRUE(g.WaitEvents(1));
    EXPECT_EQ(g.events[0].id, receiver);
    EXPECT_EQ(g.events[0].data, (Bytes{5, 6, 7}));

    EXPECT_EQ(Call(F_NETWORK_Send_Broadcast, {sender, port, 77, 3}), -1);
    EXPECT_NE(g.h.Console().find("Illegal Buffer ID"), std::string::npos);
    EXPECT_EQ(Call(F_NETWORK_Send_Broadcast, {33, port, buffer, 3}), -1) << "no such socket";
    Network_SetBroadcastAddress(nullptr);
    EXPECT_EQ(qkSocket::ms_BroadcastAddress, INADDR_BROADCAST);
    NetGuard_Reset();
}

// The socket a broadcast goes out on only sends: datagrams sent to its port
// (it has one from its first send on, on every address) are dropped, not
// kept, however many come; its broadcasts still go out.
TEST(NetFunctions, TheBroadcastSenderKeepsNothingSentToIt)
{
    NetGame g;
    Network_SetBroadcastAddress("127.255.255.255");
    const int port = FreePort(SOCK_DGRAM);
    UdpPeer receiver(port, htonl(0x7FFFFFFFu));
    const int sender = int(Call(F_NETWORK_Create_Socket, {1}));
    ASSERT_EQ(Call(F_NETWORK_Send_Broadcast, {sender, port, MakeBuffer({1, 2}), 2}), 2);
    Bytes got;
    ASSERT_TRUE(receiver.Receive(&got));
    EXPECT_EQ(got, (Bytes{1, 2}));
    // Broadcasts leave through a second descriptor, separate from the socket's ordinary one. It
    // has to be read after the first send, which gives it its port.
    const int descriptor = Network_GetSocket(sender)->m_broadcastDescriptor;
    ASSERT_GE(descriptor, 0);
    const int senderPort = LocalPort(descriptor);
    ASSERT_GT(senderPort, 0);
    UdpPeer stranger;
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(stranger.SendTo(senderPort, Pattern(100, uint8_t(i))));
    // Gives the system time to deliver the datagrams; checking too early could find an empty queue
    // for the wrong reason.
    usleep(20000);
    int pending = -1;
    ASSERT_EQ(ioctl(descriptor, FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 0);
    uint8_t byte = 0;
    // A pending count of 0 would also fit a waiting datagram of length zero, so an actual read
    // confirms the queue is empty. MSG_DONTWAIT makes it fail instead of blocking.
    EXPECT_LT(recv(descriptor, &byte, 1, MSG_DONTWAIT), 0) << "nothing queued";
    // It broadcasts on all the same.
    ASSERT_EQ(Call(F_NETWORK_Send_Broadcast, {sender, port, MakeBuffer({3}), 1}), 1);
    ASSERT_TRUE(receiver.Receive(&got));
    EXPECT_EQ(got, (Bytes{3}));
    Network_SetBroadcastAddress(nullptr);
    NetGuard_Reset();
}

// This machine's own addresses are those of its interfaces: the loopback
// interface's 127.0.0.1, not every address of 127.0.0.0/8 that reaches it,
// and nothing that is no dotted IPv4 address.
TEST(NetFunctions, OwnAddressesAreTheInterfaces)
{
    NetGame g;
    EXPECT_EQ(Call(F_NETWORK_Is_Own_Address, {"127.0.0.1"}), 1);
    for (const char* other : {"127.0.0.2", "127.255.255.255", "0.0.0.0", "255.255.255.255", "", "localhost",
                              "127.0.0.1 ", "127.0.0.1x", "::1", "1.2.3"})
        EXPECT_EQ(Call(F_NETWORK_Is_Own_Address, {other}), 0) << "\"" << other << "\"";
    // 2130706433 is 127 * 16777216 + 1, the numeric form of 127.0.0.1. It is refused for its type,
    // although the address it stands for is one of this machine's.
    EXPECT_EQ(Call(F_NETWORK_Is_Own_Address, {2130706433.0}), 0) << "a number is no address text";
    EXPECT_EQ(Call(F_NETWORK_Is_Own_Address, {}), 0);
}

// Scripts destroy what is being served from inside its event; what remains
// queued raises nothing more and nothing freed is touched (the ASan build
// checks the latter).
TEST(NetFunctions, AnEventMayDestroyTheSocketOrServerBeingServed)
{
    {
        SCOPED_TRACE("a connection with frames still queued");
        NetGame g;
        const int p = FreePort();
        Call(F_NETWORK_Create_Server_Raw, {0, p, 4});
        Peer client = Peer::Connect(p);
        ASSERT_TRUE(g.WaitEvents(1));
        g.onEvent = [](const NetEvent& e) {
            if (e.type == 3) Call(F_NETWORK_Destroy, {e.id});
        };
        // All three frames go out in one send, so the second and third are normally already
        // received when the event for the first destroys the connection.
        ASSERT_TRUE(client.Send(Cat({Frame({1}), Frame({2}), Frame({3})})));
        // The game is stepped while the peer waits for the end of the stream; without the steps,
        // nothing would read the frames or close the connection.
        EXPECT_TRUE(client.AtEnd([&] { g.Tick(); }));
        g.Tick(3);
        EXPECT_EQ(g.OfType(3).size(), 1u);
        EXPECT_TRUE(g.OfType(2).empty()) << "destroyed by the script: no disconnect";
    }
    {
        SCOPED_TRACE("a server in its own connect event");
        NetGame g;
        const int p = FreePort();
        const int server = int(Call(F_NETWORK_Create_Server_Raw, {0, p, 4}));
        g.onEvent = [](const NetEvent& e) {
            if (e.type == 1) Call(F_NETWORK_Destroy, {e.id});
        };
        // Both peers connect before the first step, so the second is still waiting to be accepted
        // when the first one's event destroys the server.
        Peer a = Peer::Connect(p), b = Peer::Connect(p);
        ASSERT_TRUE(g.WaitEvents(1));
        g.Tick(3);
        EXPECT_FALSE(g_NetSockets[server].inUse);
        EXPECT_TRUE(g_NetSockets[g.events[0].socket].inUse) << "the connection lives on";
    }
    {
        SCOPED_TRACE("a UDP socket and a UDP server with datagrams queued");
        NetGame g;
        const int port = FreePort(SOCK_DGRAM), serverPort = FreePort(SOCK_DGRAM);
        Call(F_NETWORK_Create_Socket_Ext, {1, port});
        Call(F_NETWORK_Create_Server, {1, serverPort, 4});
        // Every event destroys its own receiver, so of the six datagrams sent below just two raise
        // an event, one per socket, and the four still queued must vanish silently.
        g.onEvent = [](const NetEvent& e) { Call(F_NETWORK_Destroy, {e.id}); };
        UdpPeer peer;
        for (uint8_t i = 0; i < 3; ++i) {
            peer.SendTo(port, {i});
            peer.SendTo(serverPort, {i});
        }
        usleep(2000);
        ASSERT_TRUE(g.WaitEvents(2));
        g.Tick(3);
        EXPECT_EQ(g.events.size(), 2u);
        EXPECT_EQ(EntriesInUse(), 0);
    }
    {
        SCOPED_TRACE("the socket of a blocking connect, from the server's connect event");
        NetGame g;
        const int p = FreePort();
        Call(F_NETWORK_Create_Server, {0, p, 4});
        const int client = int(Call(F_NETWORK_Create_Socket, {0}));
        g.onEvent = [client](const NetEvent& e) {
            if (e.type == 1) Call(F_NETWORK_Destroy, {client});
        };
        // The destroyed entry is the one the call is still working on. After its wait, the call
        // has to notice that the socket is gone and report a failure instead of going on with it.
        EXPECT_EQ(Call(F_NETWORK_Connect, {client, "127.0.0.1", p}), -1);
        EXPECT_FALSE(g_NetSockets[client].inUse);
        g.Tick(3);
    }
    {
        SCOPED_TRACE("the server, from its connect event inside a blocking connect");
        NetGame g;
        const int p = FreePort();
        const int server = int(Call(F_NETWORK_Create_Server, {0, p, 4}));
        g.onEvent = [](const NetEvent& e) {
            if (e.type == 1) Call(F_NETWORK_Destroy, {e.id});
        };
        const int client = int(Call(F_NETWORK_Create_Socket, {0}));
        EXPECT_EQ(Call(F_NETWORK_Connect, {client, "127.0.0.1", p}), 0) << "the reply went out before the event";
        EXPECT_FALSE(g_NetSockets[server].inUse);
        g.Tick(3);
    }
}

// Two copies of a game on one machine bind the same UDP port, and both hear
// a broadcast to it.
TEST(NetFunctions, UdpPortsAreSharedSoEveryCopyHearsBroadcasts)
{
    NetGame g;
    Network_SetBroadcastAddress("127.255.255.255");
    const int port = FreePort(SOCK_DGRAM);
    const int first = int(Call(F_NETWORK_Create_Socket_Ext, {1, port}));
    const int second = int(Call(F_NETWORK_Create_Socket_Ext, {1, port}));
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0) << g.h.Console();
    const int sender = int(Call(F_NETWORK_Create_Socket, {1}));
    EXPECT_EQ(Call(F_NETWORK_Send_Broadcast, {sender, port, MakeBuffer({9, 8}), 2}), 2);
    ASSERT_TRUE(g.WaitEvents(2));
    // A set, because the order of the two sockets is open. It also shows that the two events came
    // from different sockets and not twice from one.
    std::set<int> heard{g.events[0].id, g.events[1].id};
    EXPECT_EQ(heard, (std::set<int>{first, second}));
    // A UDP server binds the shared port as well.
    EXPECT_GE(Call(F_NETWORK_Create_Server, {1, port, 4}), 0) << g.h.Console();
    NetGuard_Reset();
}

// A copy that only listens for hosts hears the broadcasts to the shared
// port, and a datagram sent to this machine at that port goes to the socket
// bound on every address (a host's), however many listeners bound the port
// after it.  Either order of the two kinds binds.
TEST(NetFunctions, ABroadcastListenerLeavesDatagramsForThisMachineToTheHost)
{
    NetGame g;
    Network_SetBroadcastAddress("127.255.255.255");
    const int port = FreePort(SOCK_DGRAM);
    // One listener is bound before the host and one after it, so both binding orders are covered
    // and the host is neither the first nor the last on the port.
    const int early = int(Call(F_NETWORK_Create_Socket_Broadcast, {port}));
    const int host = int(Call(F_NETWORK_Create_Socket_Ext, {1, port}));
    const int late = int(Call(F_NETWORK_Create_Socket_Broadcast, {port}));
    ASSERT_GE(early, 0) << g.h.Console();
    ASSERT_GE(host, 0) << g.h.Console();
    ASSERT_GE(late, 0) << g.h.Console();

    const int sender = int(Call(F_NETWORK_Create_Socket, {1}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Call(F_NETWORK_Send_UDP_Raw, {sender, "127.0.0.1", port, MakeBuffer({uint8_t(i)}), 1}), 1);
    ASSERT_TRUE(g.WaitEvents(3));
    // Further steps let a stray copy delivered to one of the listeners show up before the events
    // are counted.
    g.Tick(3);
    ASSERT_EQ(g.events.size(), 3u);
    for (const NetEvent& e : g.events) EXPECT_EQ(e.id, host) << "unicast reaches the host only";

    // Without this, the wait for three events would be met at once by the three datagrams above.
    g.events.clear();
    EXPECT_EQ(Call(F_NETWORK_Send_Broadcast, {sender, port, MakeBuffer({7}), 1}), 1);
    ASSERT_TRUE(g.WaitEvents(3));
    std::set<int> heard;
    for (const NetEvent& e : g.events) heard.insert(e.id);
    EXPECT_EQ(heard, (std::set<int>{early, host, late})) << "a broadcast reaches every socket on the port";

    EXPECT_EQ(Call(F_NETWORK_Create_Socket_Broadcast, {}), -1) << "no port";
    Network_SetBroadcastAddress(nullptr);
}

// The test-only send filter sees each datagram and broadcast (frame
// included) with its destination, and drops those it refuses while the send
// reports success, as a lossy network would.
TEST(NetFunctions, ASendFilterSeesAndDropsDatagrams)
{
    NetGame g;
    UdpPeer peer;
    const int sender = int(Call(F_NETWORK_Create_Socket, {1}));
    const int buffer = MakeBuffer({1, 2, 3});
    std::vector<std::pair<int, Bytes>> seen;
    int count = 0;
    // The filter refers to the local list and counter, so it has to be removed before they go out
    // of scope; the reset after the sends does that. The bytes are copied into the list to be
    // compared later.
    Network_SetSendFilter(NetGuard_SendFilter([&](const sockaddr_in& to, const void* data, int32_t length) {
        seen.push_back({ntohs(to.sin_port), Bytes(static_cast<const uint8_t*>(data),
                                                  static_cast<const uint8_t*>(data) + length)});
        // True lets a datagram through: the counter is 1, 2, 3 and 4 over the sends, so the first
        // and third pass and two arrive.
        return ++count % 2 == 1;
    }));
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(Call(F_NETWORK_Send_UDP, {sender, "127.0.0.1", peer.port, buffer, 3}), 0) << i;
    NetGuard_Reset();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].first, peer.port);
    // The filter is given the bytes as they would travel: 3 bytes of payload with their 12 of
    // framing, 15 in all.
    EXPECT_EQ(seen[0].second, Frame({1, 2, 3}));
    int arrived = 0;
    uint8_t data[64];
    pollfd p{peer.fd, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && recv(peer.fd, data, sizeof data, 0) > 0) ++arrived;
    EXPECT_EQ(arrived, 2) << "every second one dropped";
}
