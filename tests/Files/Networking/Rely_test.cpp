// Reliable UDP against a plain peer that builds and checks the datagrams
// itself (its CRC is zlib's CRC-32, complemented): sending, duplicate and
// damage detection, acknowledgement by count and by timer, resending.

#include <zlib.h>

#include "net_test_support.h"

using namespace NetTest;

namespace {

uint32_t Crc(const uint8_t* bytes, size_t n) { return ~uint32_t(crc32(0, bytes, uInt(n))); }

// A datagram of the layer: type 1 or 2 with a sequence number, type 0
// without one.
Bytes Datagram(uint8_t type, uint32_t sequence, const Bytes& body)
{
    Bytes d = Cat({Words({0}), Bytes{type, 0, 0, 0}, type == 0 ? Bytes{} : Words({sequence}), body});
    uint32_t crc = Crc(d.data() + 4, d.size() - 4);
    memcpy(d.data(), &crc, 4);
    return d;
}

uint32_t Word(const Bytes& b, size_t at)
{
    uint32_t w;
    memcpy(&w, b.data() + at, 4);
    return w;
}

// The sequence numbers an acknowledgement lists.
std::vector<uint32_t> Listed(const Bytes& ack)
{
    std::vector<uint32_t> out;
    for (size_t at = 12; at + 4 <= ack.size(); at += 4) out.push_back(Word(ack, at));
    return out;
}

std::vector<uint32_t> Range(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> out;
    for (uint32_t i = first; i <= last; ++i) out.push_back(i);
    return out;
}

size_t ResendCount()
{
    size_t n = 0;
    for (const RelySentPacket* r = Rely_ResendList(); r; r = r->next) ++n;
    return n;
}

// A reliable runner socket bound to a port of its own.
struct ReliableSocket {
    int port = FreePort(SOCK_DGRAM);
    int id = int(Call(F_NETWORK_Create_Socket_Ext, {1, port}));
    ReliableSocket() { Call(F_NETWORK_Set_Config, {2, id}); }
};

}  // namespace

TEST(NetRely, ASendCarriesTheHeaderTheCrcAndTheNextSequenceNumber)
{
    NetGame g;
    ReliableSocket s;
    UdpPeer peer;
    const Bytes payload = Pattern(100);
    const int buffer = MakeBuffer(payload);
    EXPECT_EQ(Call(F_NETWORK_Send_UDP, {s.id, "127.0.0.1", peer.port, buffer, 100}), 100);
    Bytes got;
    ASSERT_TRUE(peer.Receive(&got));
    ASSERT_EQ(got.size(), 112u);
    EXPECT_EQ(got, Datagram(1, 1, payload));
    EXPECT_EQ(Word(got, 0), Crc(got.data() + 4, 108));

    EXPECT_EQ(Call(F_NETWORK_Send_UDP, {s.id, "localhost", peer.port, buffer, 4}), 4);
    ASSERT_TRUE(peer.Receive(&got));
    EXPECT_EQ(got, Datagram(1, 2, Bytes(payload.begin(), payload.begin() + 4)));
    // The unframed send never goes through the layer.
    EXPECT_EQ(Call(F_NETWORK_Send_UDP_Raw, {s.id, "127.0.0.1", peer.port, buffer, 3}), 3);
    ASSERT_TRUE(peer.Receive(&got));
    EXPECT_EQ(got, Bytes(payload.begin(), payload.begin() + 3));
    EXPECT_EQ(ResendCount(), 2u);

    // A send that cannot go out is kept for resending all the same.
    EXPECT_EQ(Call(F_NETWORK_Send_UDP, {s.id, "", peer.port, buffer, 4}), -1);
    EXPECT_EQ(ResendCount(), 3u);
}

TEST(NetRely, ReceivedDatagramsAreCheckedDeliveredOnceAndAcknowledged)
{
    NetGame g;
    ReliableSocket s;
    UdpPeer peer;
    const std::string from = "127.0.0.1:" + std::to_string(peer.port);

    const Bytes headerOnly = Datagram(1, 9, {});
    Bytes damaged = Datagram(1, 6, {9, 9, 9});
    damaged[13] ^= 0x01;
    struct Case {
        const char* name;
        Bytes datagram;
        std::vector<Bytes> delivered;
        std::string message;
    };
    const Case cases[] = {
        {"data", Datagram(1, 5, {1, 2, 3}), {{1, 2, 3}}, ""},
        {"the same again", Datagram(1, 5, {1, 2, 3}), {}, "Already received packet 5 from " + from + "\n"},
        {"a changed byte", damaged, {}, "RELY: crc on incoming packet from " + from + " does not match, discarding!\n"},
        {"unreliable", Datagram(0, 0, {4, 5}), {{4, 5}}, ""},
        {"an unknown type", Datagram(7, 8, {1}), {}, "RELY: malformed packet from " + from + " (unknown type).  discarding!\n"},
        {"empty", {}, {}, ""},
        {"3 bytes", {1, 0, 0}, {}, ""},
        {"7 bytes", Bytes(headerOnly.begin(), headerOnly.begin() + 7), {}, ""},
        {"a data header cut short", Bytes{0, 0, 0, 0, 1, 0, 0, 0, 9, 0}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.events.clear();
        g.h.ClearConsole();
        ASSERT_TRUE(peer.SendTo(s.port, c.datagram));
        // A plain datagram behind it shows the socket went on.
        ASSERT_TRUE(peer.SendTo(s.port, Datagram(0, 0, {0xEE})));
        ASSERT_TRUE(g.TickUntil([&] { return !g.events.empty() && g.events.back().data == Bytes{0xEE}; }));
        std::vector<Bytes> data;
        for (const NetEvent& e : g.events) data.push_back(e.data);
        data.pop_back();
        EXPECT_EQ(data, c.delivered);
        if (!c.message.empty()) {
            EXPECT_NE(g.h.Console().find(c.message), std::string::npos) << g.h.Console();
        }
    }
    EXPECT_TRUE(peer.Quiet()) << "nothing acknowledged before the ack period";

    // After the ack period the one data packet is acknowledged, in a packet
    // numbered like data.
    g.h.Advance(1100000);
    g.Tick();
    Bytes ack;
    ASSERT_TRUE(peer.Receive(&ack));
    EXPECT_EQ(ack, Datagram(2, 1, Words({5})));
}

TEST(NetRely, AFullRingIsAcknowledgedAtOnceAndTheRestByTheTimer)
{
    NetGame g;
    ReliableSocket s;
    UdpPeer peer;
    // In batches the socket's queue holds; all well inside one ack period.
    const int64_t start = g.h.Now();
    for (uint32_t seq = 1; seq <= 300; ++seq) {
        ASSERT_TRUE(peer.SendTo(s.port, Datagram(1, seq, Words({seq}))));
        if (seq % 50 == 0) {
            ASSERT_TRUE(g.WaitEvents(seq));
        }
    }
    EXPECT_EQ(g.events.size(), 300u);
    ASSERT_LT(g.h.Now() - start, 900000);
    Bytes ack;
    ASSERT_TRUE(peer.Receive(&ack));
    EXPECT_EQ(Listed(ack), Range(1, 254)) << "sent as soon as 254 were pending";
    EXPECT_TRUE(peer.Quiet());

    g.h.Advance(1100000);
    g.Tick();
    ASSERT_TRUE(peer.Receive(&ack));
    EXPECT_EQ(Listed(ack), Range(255, 300));
    EXPECT_TRUE(peer.Quiet());
}

TEST(NetRely, UnacknowledgedPacketsAreResentUntilTheirAcknowledgementComes)
{
    NetGame g;
    ReliableSocket s;
    UdpPeer peer;
    const int buffer = MakeBuffer({1, 2, 3});
    ASSERT_EQ(Call(F_NETWORK_Send_UDP, {s.id, "127.0.0.1", peer.port, buffer, 3}), 3);
    Bytes first, again;
    ASSERT_TRUE(peer.Receive(&first));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        g.h.Advance(2900000);
        g.Tick();
        EXPECT_TRUE(peer.Quiet()) << "not yet due";
        g.h.Advance(200000);
        g.Tick();
        ASSERT_TRUE(peer.Receive(&again));
        EXPECT_EQ(again, first);
    }
    ASSERT_TRUE(peer.SendTo(s.port, Datagram(2, 77, Words({1}))));
    ASSERT_TRUE(g.TickUntil([] { return ResendCount() == 0; }));

    // The acknowledgement is acknowledged in turn; the data is not resent.
    g.h.Advance(3100000);
    g.Tick();
    Bytes ack;
    ASSERT_TRUE(peer.Receive(&ack));
    EXPECT_EQ(ack[4], 2);
    EXPECT_EQ(Listed(ack), std::vector<uint32_t>{77});
    EXPECT_TRUE(peer.Quiet());
}

TEST(NetRely, TwoReliableSocketsDeliverEachOthersPacketsOnce)
{
    NetGame g;
    ReliableSocket a, b;
    const int buffer = MakeBuffer({1});
    Call(F_NETWORK_Send_UDP, {a.id, "127.0.0.1", b.port, buffer, 1});
    Call(F_NETWORK_Send_UDP, {b.id, "127.0.0.1", a.port, buffer, 1});
    ASSERT_TRUE(g.WaitEvents(2));
    // Several ack periods: acknowledgements go both ways and are
    // acknowledged in turn, but nothing piles up and nothing is delivered
    // twice.
    for (int i = 0; i < 6; ++i) {
        g.h.Advance(1100000);
        g.TickUntil([] { return false; }, 3);
    }
    EXPECT_EQ(g.events.size(), 2u);
    EXPECT_LE(ResendCount(), 2u);
    int acks = 0;
    for (const RelyPeer* p = Rely_PeerList(); p; p = p->next) ++acks;
    EXPECT_EQ(acks, 2) << "one peer record per receiving socket";
}

TEST(NetRely, ADestroyedSocketsPacketsAreNotResentFromTheNextSocketWithItsId)
{
    NetGame g;
    UdpPeer peer;
    ReliableSocket first;
    const int buffer = MakeBuffer({1, 2});
    Call(F_NETWORK_Send_UDP, {first.id, "127.0.0.1", peer.port, buffer, 2});
    Bytes got;
    ASSERT_TRUE(peer.Receive(&got));
    Call(F_NETWORK_Destroy, {first.id});
    EXPECT_EQ(ResendCount(), 0u);

    ReliableSocket next;
    ASSERT_EQ(next.id, first.id);
    g.h.Advance(3100000);
    g.Tick(2);
    EXPECT_TRUE(peer.Quiet());
}

TEST(NetRely, SettingsAreBoundedAndCaseBlind)
{
    NetGame g;
    ReliableSocket s;
    UdpPeer peer;
    Rely_SetOption("RESEND_TIME", "0.5");
    Rely_SetOption("resend_time", "31");  // above the bound: ignored
    const int buffer = MakeBuffer({1});
    Call(F_NETWORK_Send_UDP, {s.id, "127.0.0.1", peer.port, buffer, 1});
    Bytes got;
    ASSERT_TRUE(peer.Receive(&got));
    g.h.Advance(600000);
    g.Tick();
    EXPECT_TRUE(peer.Receive(&got)) << "resent after half a second";

    // A negative resend time makes every packet due at once; each is still
    // sent only once per pass.
    Rely_SetOption("resend_time", "-1");
    g.Tick();
    ASSERT_TRUE(peer.Receive(&got));
    EXPECT_TRUE(peer.Quiet());
}
