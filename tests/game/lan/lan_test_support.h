// The real game for the LAN tests: Corvane's description and code, started
// in an empty room of its own, with the LAN anchor object made by the test
// (its discovery port one the test chose, so that concurrent tests never
// hear each other) and the menu room emptied of the menus, which these tests
// do not exercise (the host's name broadcasts only need the room's name).
// Objects whose variables the client writes are kept without events.
//
// A plain UDP socket (Peer) plays the other side of the wire: it reads the
// game's datagrams (framed by the runner or not) and sends packets with the
// game's header.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Object/Instance_Class.h"
#include "Files/State/Run_Globals.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"

namespace LanTest {

using Bytes = std::vector<uint8_t>;

enum : int32_t {
    kNetworkSetup = 5,
    kServer = 6,
    kClient = 7,
    kChar = 8,
    kController = 28,
    kScoreTally = 31,
    kFade = 51,
    kMainMenu = 63,
    kStartLobby = 99,
    kSelectControl = 103,
    kSelector = 145,
};
constexpr int kMenuRoom = 2, kArenaRoom = 6, kVictoryRoom = 7;
// Message kinds.
enum : uint8_t {
    kKeepAlive = 1,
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

inline CCell Global(const LinkNameRecord& var) { return CGameCode::Global(var); }
inline CCell Var(CInstance* instance, const LinkNameRecord& var) { return CGameCode::Slot(instance, var); }
inline double Real(const RValue& v) { return RValue_ToReal(&v); }
inline std::string Text(const RValue& v)
{
    return RValue_Kind(v) == VALUE_STRING && v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString : "";
}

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
    explicit Peer(int port = 0)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(port ? INADDR_ANY : INADDR_LOOPBACK);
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
    void Send(int port, const Bytes& payload, bool framed = true)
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
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(uint16_t(port));
        sendto(m_fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// --- The game -------------------------------------------------------------------------------------

class LanGame {
public:
    RunTest::RunHarness h;
    int32_t startRoom = -1;  // the test's own empty room

    // The LAN anchor.  A persistent instance leaves each room as a copy and
    // comes into the next one as a new instance with its id, so a pointer
    // kept across a room change points at freed memory: it is looked up
    // each time.
    CInstance* Setup() const { return First(kNetworkSetup); }

    // Starts the game and makes the LAN anchor with discovery port `port`;
    // its socket opens in the first step.
    void Start(int port)
    {
        RunTest::UseLinkedGame(h);
        // The menu room as a room called "MENU", nothing placed in it.
        h.game.rooms[kMenuRoom]->instances.clear();
        h.game.rooms[kMenuRoom]->creationCode = -1;
        // Objects whose variables the client sets, without behaviour of their own here.
        for (int object : {int(kChar), int(kController), int(kScoreTally), int(kMainMenu), int(kStartLobby),
                           int(kSelectControl), int(kSelector)})
            for (auto& events : h.game.objects[size_t(object)]->events) events.clear();
        // The match controller outlives a restart of the room here, so that
        // a test reads what a stage change left in it.
        h.game.objects[kController]->persistent = true;
        h.game.rooms[kArenaRoom]->instances.clear();
        h.game.rooms[kArenaRoom]->creationCode = -1;
        h.game.rooms[kVictoryRoom]->instances.clear();
        h.game.rooms[kVictoryRoom]->creationCode = -1;
        gdw::Room start("rm_lan_test");
        start.width = 1920;
        start.height = 1080;
        start.speed = 60;
        startRoom = h.AddRoom(start);
        std::vector<int32_t> order{startRoom};
        for (int32_t i = 0; i < startRoom; ++i)
            if (h.game.rooms[size_t(i)].has_value()) order.push_back(i);
        h.game.header.roomOrder = order;
        ASSERT_TRUE(h.Start()) << h.Console();
        Global(GameVar::LEVEL_STATE) = "MAIN";
        Global(GameVar::NUM_PLAYERS) = 4;
        Global(GameVar::DEBUG) = 0;
        Global(GameVar::roomPrevious) = 0;
        Global(GameVar::level_index) = 0;
        Global(GameVar::ZeroPosX) = 480;
        Global(GameVar::ZeroPosY) = 480;
        for (int s = 0; s < 4; ++s) {
            Global(GameVar::a_players).Write(s) = "JOIN";
            Global(GameVar::a_player_character_assignment).Write(s) = 0;
            Global(GameVar::a_player_types).Write(s) = 0;
            Global(GameVar::a_player_controller_assignment).Write(s) = s;
        }
        CInstance* setup = RunTest::RunHarness::Create(kNetworkSetup, 0, 0);
        ASSERT_NE(setup, nullptr);
        Var(setup, GameVar::UDPBroadcastPort) = port;
    }

    // The game tag this copy writes.
    uint32_t Tag() const
    {
        RValue v = RValue_MakeUndefined();
        Variable_GetValue(nullptr, GameVar::game_id.id, ARRAY_INDEX_NONE, &v);
        double id = RValue_ToReal(&v);
        RValue_Release(&v);
        return uint32_t(id + 1);
    }

    CInstance* First(int32_t object) const
    {
        auto all = h.InstancesOf(object);
        return all.empty() ? nullptr : all.front();
    }
    CInstance* Server() const { return First(kServer); }
    CInstance* Client() const { return First(kClient); }
    int Socket() const { return Global(GameVar::mUDPSocket).Int(); }

    void Enter(int room)
    {
        New_Room = room;
        h.Tick();
    }
};

}  // namespace LanTest
