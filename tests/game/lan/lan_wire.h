// The other side of the LAN wire, for the tests and the fuzz target that
// talk to the game: the game's packets as bytes (header, kind, payload) and
// a plain UDP socket (Peer) that reads the game's datagrams (framed by the
// runner or not) and sends packets with the game's header.  No test
// framework: the LAN packet fuzz target uses it too.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Networking/qkSocket.h"

namespace LanTest {

using Bytes = std::vector<uint8_t>;

// Message kinds (obj_network_setup's values), and the client id that marks
// a discovery datagram.
enum : uint8_t {
    kKeepAlive = 1,
    kKeyCmd = 2,
    kJoin = 3,
    kSendName = 4,
    kRoomChange = 5,
    kLobbyState = 6,
    kLevelMove = 7,
    kLevelConfirm = 8,
    kNextStage = 9,
    kPlayerKill = 10,
    kPlayerUpdate = 11,
    kBulletUpdate = 12,
};
constexpr uint32_t kDiscoveryMarker = 65534;
// The bytes of a game packet's header, before its kind.
constexpr size_t kHeaderSize = 14;

// A port the system just handed out for UDP.
inline int FreeUdpPort()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// --- Bytes -------------------------------------------------------------------------------------

inline void PutU16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void PutU32(Bytes& b, uint32_t v)
{
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}
inline uint32_t GetU16(const Bytes& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
inline uint32_t GetU32(const Bytes& b, size_t at) { return GetU16(b, at) | GetU16(b, at + 2) << 16; }

// A game packet as the game writes it: header, kind, payload.
inline Bytes Packet(uint32_t tag, uint32_t id, uint32_t sequence, uint32_t ack, uint32_t bits, uint8_t kind,
                    const Bytes& payload = {})
{
    Bytes b;
    PutU32(b, tag);
    PutU16(b, id);
    PutU16(b, sequence);
    PutU16(b, ack);
    PutU32(b, bits);
    b.push_back(kind);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A received game packet's header fields.
struct Header {
    uint32_t tag, id, sequence, ack, bits;
    uint8_t kind;
    Bytes payload;  // after the kind
};
inline Header Parse(const Bytes& b)
{
    Header h{};
    if (b.size() < 15) return h;
    h = {GetU32(b, 0), GetU16(b, 4), GetU16(b, 6), GetU16(b, 8), GetU32(b, 10), b[14], Bytes(b.begin() + 15, b.end())};
    return h;
}

// --- The other side of the wire ------------------------------------------------------------------

class Peer {
public:
    // Bound to `port` on every address (0: a fresh one), sharing it with the
    // game's socket, so that broadcasts to it arrive here too.
    explicit Peer(int port = 0) : Peer(port ? INADDR_ANY : INADDR_LOOPBACK, port) {}
    // Bound to one loopback address (127.0.0.2 and on are this machine's as
    // well as 127.0.0.1) at `port` (0: a fresh one): a sender that is not
    // the copy's peer, as another machine on the network would be.
    Peer(const char* address, int port) : Peer(ntohl(inet_addr(address)), port) {}
    Peer(in_addr_t address, int port)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(address);
        a.sin_port = htons(uint16_t(port));
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
        fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~Peer() { close(m_fd); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    int Port() const { return m_port; }
    // The address it sends from, as the game's events give it.
    std::string Address() const
    {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        if (a.sin_addr.s_addr == htonl(INADDR_ANY)) return "127.0.0.1";
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        return text;
    }

    struct Datagram {
        Bytes bytes;  // without the runner's frame
        int fromPort;
        bool framed;
    };
    // Every datagram waiting, oldest first.
    std::vector<Datagram> Take()
    {
        std::vector<Datagram> out;
        uint8_t data[4096];
        for (;;) {
            sockaddr_in from{};
            socklen_t n = sizeof from;
            ssize_t got = recvfrom(m_fd, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (got < 0) break;
            Bytes b(data, data + got);
            bool framed = b.size() >= 12 && Net_LoadU32(b.data()) == NET_PACKET_MAGIC;
            if (framed) b.erase(b.begin(), b.begin() + 12);
            out.push_back({std::move(b), ntohs(from.sin_port), framed});
        }
        return out;
    }
    // Game packets (not discovery datagrams) of one kind among `all`.
    static std::vector<Header> Kind(const std::vector<Datagram>& all, uint8_t kind)
    {
        std::vector<Header> out;
        for (const Datagram& d : all) {
            Header h = Parse(d.bytes);
            if (d.bytes.size() >= 15 && h.id != 65534 && h.kind == kind) out.push_back(h);
        }
        return out;
    }
    // To 127.0.0.1:port, framed as network_send_udp frames it.
    void Send(int port, const Bytes& payload, bool framed = true) { SendTo(INADDR_LOOPBACK, port, payload, framed); }
    // To the loopback broadcast address (127.255.255.255) at `port`, as a
    // host's discovery datagrams go: unframed, unless asked.
    void Broadcast(int port, const Bytes& payload, bool framed = false)
    {
        SendTo(0x7FFFFFFFu, port, payload, framed);
    }

private:
    void SendTo(in_addr_t address, int port, const Bytes& payload, bool framed)
    {
        Bytes b;
        if (framed) {
            PutU32(b, NET_PACKET_MAGIC);
            PutU32(b, 12);
            PutU32(b, uint32_t(payload.size()));
        }
        b.insert(b.end(), payload.begin(), payload.end());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(address);
        to.sin_port = htons(uint16_t(port));
        sendto(m_fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    int m_fd = -1;
    int m_port = 0;
};

}  // namespace LanTest
