// The data path: framing of sent packets, reassembly of frames from a TCP
// stream, datagrams with and without a header, the traffic dump, and
// malformed input that must neither crash nor wedge a socket.

#include "net_test_support.h"

using namespace NetTest;

namespace {

// A raw server with one connected plain client; the connection's id.
struct RawLink {
    // Members are initialised in declaration order, so port is chosen before server and client use
    // it in the constructor.
    int port = FreePort();
    int server;
    Peer client;
    int connection = -1;
    // Creates a raw server with arguments {0, port, 8} and connects a plain client; the first
    // event that arrives gives the connection's socket id, and connection stays -1 if no event
    // comes.
    RawLink(NetGame& g) : server(int(Call(F_NETWORK_Create_Server_Raw, {0, port, 8}))), client(Peer::Connect(port))
    {
        size_t before = g.events.size();
        if (g.WaitEvents(before + 1)) connection = g.events.back().socket;
    }
};

// The payloads of the type 3 events, in arrival order; the tests treat these as the data events.
std::vector<Bytes> DataOf(const std::vector<NetEvent>& events)
{
    std::vector<Bytes> out;
    for (const NetEvent& e : events)
        if (e.type == 3) out.push_back(e.data);
    return out;
}

}  // namespace

TEST(NetData, SendPacketPutsTheHeaderInFrontAndNeverReadsPastItsBuffer)
{
    NetGame g;
    Listener listener;
    const int socket = int(Call(F_NETWORK_Create_Socket, {0}));
    ASSERT_EQ(Call(F_NETWORK_Connect_Raw, {socket, "127.0.0.1", listener.port}), 0);
    Peer peer = listener.Accept();
    const Bytes payload = Pattern(10);
    const int buffer = MakeBuffer(payload);
    struct Case {
        int size;
        double result;
        Bytes wire;
    };
    // A frame's header is three little-endian words: 0xdeadc0de (DE C0 AD DE), the header size 12
    // and the payload length; the result counts header plus payload (10+12=22, 3+12=15, 0+12=12),
    // and a negative size returns -1 and sends nothing.
    const Case cases[] = {
        {10, 22, Cat({Bytes{0xDE, 0xC0, 0xAD, 0xDE, 0x0C, 0, 0, 0, 0x0A, 0, 0, 0}, payload})},
        {3, 15, Frame(Bytes(payload.begin(), payload.begin() + 3))},
        {0, 12, Frame({})},
        {1000, 22, Frame(payload)},  // cut to the buffer's 10 bytes
        {-1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(Call(F_NETWORK_Send_Packet, {socket, buffer, c.size}), c.result);
        if (!c.wire.empty()) {
            // Reads exactly the expected number of bytes, so an extra or missing byte shows up in
            // a later case.
            EXPECT_EQ(peer.Read(c.wire.size()), c.wire);
        }
    }
    EXPECT_EQ(Call(F_NETWORK_Send_Packet, {socket, 999, 4}), -1) << "no such buffer";
    EXPECT_EQ(Call(F_NETWORK_Send_Packet, {40, buffer, 4}), -1) << "no such socket";
    // The raw send writes the payload with no header and returns its size.
    EXPECT_EQ(Call(F_NETWORK_Send_Raw, {socket, buffer, 4}), 4);
    EXPECT_EQ(peer.Read(4), Bytes(payload.begin(), payload.begin() + 4));
}

TEST(NetData, FramesOfAStreamArriveOneEventEachAndAPartFrameWaits)
{
    NetGame g;
    RawLink link(g);
    ASSERT_GE(link.connection, 0);
    g.events.clear();
    const Bytes third = Frame(Pattern(40, 3));
    // The third frame is cut in half, so the first send ends partway through a frame.
    const size_t half = third.size() / 2;
    ASSERT_TRUE(link.client.Send(Cat({Frame(Pattern(5, 1)), Frame(Pattern(300, 2)), Bytes(third.begin(), third.begin() + half)})));
    ASSERT_TRUE(g.WaitEvents(2));
    // Extra ticks after the two events show that the half frame produces no third event.
    g.Tick(3);
    ASSERT_EQ(g.events.size(), 2u);
    EXPECT_EQ(g.events[0].data, Pattern(5, 1));
    EXPECT_EQ(g.events[0].size, 5) << "the size without the header";
    EXPECT_EQ(g.events[0].id, link.connection);
    EXPECT_EQ(g.events[1].data, Pattern(300, 2));
    EXPECT_EQ(g.events[0].keys, (std::set<std::string>{"type", "id", "buffer", "size", "ip", "port"}));
    EXPECT_EQ(Buffer_Get(g.events[0].buffer), nullptr) << "the buffer lives only during the event";

    // The rest of the third frame completes it, and it arrives as one whole event.
    ASSERT_TRUE(link.client.Send(Bytes(third.begin() + half, third.end())));
    ASSERT_TRUE(g.WaitEvents(3));
    EXPECT_EQ(g.events[2].data, Pattern(40, 3));
}

TEST(NetData, UnframedBytesArriveAsOneUnitPerStepAndAHeaderStartsAFrame)
{
    NetGame g;
    RawLink link(g);
    g.events.clear();
    // A frame larger than the connection's first buffer, then raw bytes.
    ASSERT_TRUE(link.client.Send(Frame(Pattern(100000))));
    ASSERT_TRUE(g.WaitEvents(1));
    // The 100000-byte frame arrives as a single event, not in pieces.
    EXPECT_EQ(g.events[0].data, Pattern(100000));

    ASSERT_TRUE(link.client.Send(Pattern(5)));
    ASSERT_TRUE(link.client.Send(Pattern(20, 9)));
    // The 2 ms pause lets both raw sends arrive before the next step, so the 5 and the 20 bytes
    // come as one unit.
    usleep(2000);
    ASSERT_TRUE(g.WaitEvents(2));
    EXPECT_EQ(g.events[1].data, Cat({Pattern(5), Pattern(20, 9)}));

    // A debugger frame's third word is its whole size; its unit is the
    // payload as it stands.
    const Bytes debugFrame = Cat({Words({0xbe11c0de, 44, 20}), Pattern(8)});
    ASSERT_TRUE(link.client.Send(Cat({debugFrame, Frame({1})})));
    ASSERT_TRUE(g.WaitEvents(4));
    // Three words (12 bytes) plus 8 bytes of payload make 20, the size the third word announces;
    // the normal frame that follows gives a separate event.
    EXPECT_EQ(g.events[2].data, debugFrame);
    EXPECT_EQ(g.events[3].data, (Bytes{1}));
}

TEST(NetData, DatagramsArriveWithoutTheirHeaderOrWhole)
{
    NetGame g;
    const int port = FreePort(SOCK_DGRAM);
    // A datagram socket (type 1) bound to the chosen port.
    const int socket = int(Call(F_NETWORK_Create_Socket_Ext, {1, port}));
    ASSERT_GE(socket, 0);
    UdpPeer peer;
    struct Case {
        const char* name;
        Bytes datagram;
        Bytes delivered;
    };
    // When the header announces 100 bytes but only 2 follow, the 2 are delivered; when it
    // announces 1, only the first byte is delivered.
    const Case cases[] = {
        {"framed", Frame({1, 2, 3}), {1, 2, 3}},
        {"raw", {4, 5, 6, 7}, {4, 5, 6, 7}},
        {"header announcing more than arrived", Cat({Words({0xdeadc0de, 12, 100}), Bytes{8, 9}}), {8, 9}},
        {"header announcing less than arrived", Cat({Words({0xdeadc0de, 12, 1}), Bytes{8, 9}}), {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.events.clear();
        ASSERT_TRUE(peer.SendTo(port, c.datagram));
        ASSERT_TRUE(g.WaitEvents(1));
        EXPECT_EQ(g.events[0].data, c.delivered);
        EXPECT_EQ(g.events[0].id, socket);
        // The event reports the sender's port and address.
        EXPECT_EQ(g.events[0].port, peer.port);
        EXPECT_EQ(g.events[0].ip, "127.0.0.1");
    }

    // The unframed send of a script: the bytes as they are.
    const int buffer = MakeBuffer({1, 2, 3, 4});
    // The raw send returns 4 bytes, and the framed send returns 4+12=16; an empty host returns -1.
    EXPECT_EQ(Call(F_NETWORK_Send_UDP_Raw, {socket, "localhost", peer.port, buffer, 4}), 4);
    EXPECT_EQ(Call(F_NETWORK_Send_UDP, {socket, "127.0.0.1", peer.port, buffer, 4}), 16);
    EXPECT_EQ(Call(F_NETWORK_Send_UDP, {socket, "", peer.port, buffer, 4}), -1) << "an unresolved host sends nothing";
    Bytes got;
    ASSERT_TRUE(peer.Receive(&got));
    EXPECT_EQ(got, (Bytes{1, 2, 3, 4}));
    ASSERT_TRUE(peer.Receive(&got));
    EXPECT_EQ(got, Frame({1, 2, 3, 4}));
    // Nothing further arrives, which confirms that the send to the empty host put nothing on the
    // wire.
    EXPECT_TRUE(peer.Quiet());
}

// Each case sends something malformed to a fresh connection of a raw server
// and then a good frame.  Whether the link survives or not, nothing crashes,
// and the good frame arrives: on the same link when it survived, else on a
// new one.
TEST(NetData, MalformedStreamsNeitherCrashNorWedge)
{
    struct Case {
        const char* name;
        Bytes bad;
        bool closeAfter;       // the peer closes after sending it
        bool survives;         // the link stays open
        std::vector<Bytes> data;  // data events the bad bytes give
    };
    // The first 50 bytes of this 112-byte frame are its 12-byte header and 38 bytes of payload.
    const Bytes big = Frame(Pattern(100));
    const Case cases[] = {
        {"empty payload", Frame({}), false, true, {}},
        {"two empty payloads", Cat({Frame({}), Frame({})}), false, true, {}},
        {"debugger frame shorter than its header", Words({0xbe11c0de, 44, 8}), false, false, {}},
        {"frame above the cap", Words({0xdeadc0de, 12, 0x7fffffff}), false, false, {}},
        {"length past the u32 range", Words({0xdeadc0de, 12, 0xfffffffc}), false, false, {}},
        {"peer closes inside a frame", Bytes(big.begin(), big.begin() + 50), true, false, {}},
        {"peer closes inside a header", Pattern(5), true, false, {Pattern(5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh NetGame for each case, so every case starts with its own server and sockets.
        NetGame g;
        RawLink link(g);
        ASSERT_GE(link.connection, 0);
        g.events.clear();
        ASSERT_TRUE(link.client.Send(c.bad));
        if (c.closeAfter) link.client.CloseNow();
        if (!c.survives) {
            // As used here, type 2 events are closed links.
            ASSERT_TRUE(g.TickUntil([&] { return !g.OfType(2).empty(); })) << "the link closes";
            EXPECT_EQ(DataOf(g.events), c.data);
            EXPECT_FALSE(g_NetSockets[link.connection].inUse);
            if (!c.closeAfter) {
                // When the client did not close the link itself, the server's close must reach it
                // as the end of the stream.
                EXPECT_TRUE(link.client.AtEnd([&] { g.Tick(); }));
            }
            Peer next = Peer::Connect(link.port);
            // The events were cleared after the first connection, so exactly one type 1 event
            // means the new connection.
            ASSERT_TRUE(g.TickUntil([&] { return g.OfType(1).size() == 1; }));
            ASSERT_TRUE(next.Send(Frame({42})));
        } else {
            ASSERT_TRUE(link.client.Send(Frame({42})));
        }
        // Waits until the last data event is {42}; the full list must then be the case's data
        // followed by {42}, with no stray events.
        ASSERT_TRUE(g.TickUntil([&] { return !DataOf(g.events).empty() && DataOf(g.events).back() == Bytes{42}; }));
        std::vector<Bytes> expected = c.data;
        expected.push_back({42});
        EXPECT_EQ(DataOf(g.events), expected);
    }
}

TEST(NetData, AHandshakingClientThatSendsGarbageFirstIsDropped)
{
    // A stream header as the reply to the greeting: the server reads it as
    // a frame (shorter than a reply) and fails the login.
    NetGame g;
    const int p = FreePort();
    // A server with the handshake (not the raw kind); the client reads the 15-byte greeting before
    // replying.
    ASSERT_GE(Call(F_NETWORK_Create_Server, {0, p, 2}), 0);
    Peer client = Peer::Connect(p);
    ASSERT_EQ(client.Read(15, [&] { g.Tick(); }), kGreeting);
    // A one-byte frame sent in place of the expected reply; the server drops the client, logs a
    // failed login and reports no events.
    ASSERT_TRUE(client.Send(Frame({1})));
    EXPECT_TRUE(client.AtEnd([&] { g.Tick(); }));
    EXPECT_NE(g.h.Console().find("ERROR: login failed"), std::string::npos);
    EXPECT_TRUE(g.events.empty());
}

TEST(NetData, HexDumpPrintsRowsOfSixteenBytes)
{
    RunnerTest::StringConsole console;
    Bytes bytes = {'A', 'b', '0', ' ', 0x00, 0xff, '.', 'z', 'Z', '9', '-', 0x10, 'q', 'r', 's', 't', 'u', 'v', 0x7f, '!'};
    qkSocket::HexDump(&console, bytes.data(), int32_t(bytes.size()));
    // 20 bytes give one full row of 16 and a row of 4; in the character column only letters and
    // digits appear, and every other byte (space, '.', '-', '!', 0x00, 0x10, 0x7f, 0xff) shows as
    // '.'.
    EXPECT_EQ(console.text,
              "00000000 ::  41 62 30 20 00 ff 2e 7a 5a 39 2d 10 71 72 73 74\t A b 0 . . . . z Z 9 . . q r s t\n"
              "00000010 ::  75 76 7f 21\t u v . .\n");
    console.text.clear();
    qkSocket::HexDump(&console, bytes.data(), 0);
    // A length of zero prints nothing at all.
    EXPECT_EQ(console.text, "");
}

TEST(NetData, TheTrafficDumpShowsWhatIsWrittenAndReceived)
{
    NetGame g;
    // With the dump on, writes are logged as WRI and receipts as RCV; the flag is global, so the
    // test switches it off again at the end.
    g_NetworkDebug = true;
    RawLink link(g);
    const int buffer = MakeBuffer({'h', 'i'});
    // The frame holds 2+12=14 bytes, yet the WRI dump shows only the payload; the RCV dump shows
    // the whole frame, header included.
    ASSERT_EQ(Call(F_NETWORK_Send_Packet, {link.connection, buffer, 2}), 14);
    EXPECT_NE(g.h.Console().find("WRI : 00000000 ::  68 69\t h i\n"), std::string::npos) << g.h.Console();
    ASSERT_TRUE(link.client.Send(Frame({'o', 'k'})));
    ASSERT_TRUE(g.TickUntil([&] { return !DataOf(g.events).empty(); }));
    EXPECT_NE(g.h.Console().find("RCV : 00000000 ::  de c0 ad de 0c 00 00 00 02 00 00 00 6f 6b\t"), std::string::npos)
        << g.h.Console();
    g_NetworkDebug = false;
}
