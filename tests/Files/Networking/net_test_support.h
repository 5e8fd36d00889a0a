// Shared helpers of the networking tests: a running game with one instance
// whose Networking event records every event, calls of the network
// built-ins, and plain BSD peers (TCP and UDP on 127.0.0.1) that play the
// other side of the wire.  Ports are ephemeral: peers bind port 0, and a port
// a runner server must take is one the system just handed out (FreePort).
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/RValue.h"
#include "Files/Networking/Network_Functions.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/qkServer.h"
#include "Files/Networking/qkSocket.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Map.h"
#include "support/RunHarness.h"
#include "support/NetGuard.h"

namespace NetTest {

using Bytes = std::vector<uint8_t>;

// --- Bytes ---------------------------------------------------------------------------------------

inline Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Pattern(size_t n, uint8_t seed = 1)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(seed + i * 7);
    return out;
}

// A packet behind its NetPacketHeader.
inline Bytes Frame(const Bytes& payload) { return Cat({Words({0xdeadc0de, 12, uint32_t(payload.size())}), payload}); }

inline const Bytes kClientReply = Words({0xcafebabe, 0xdeadb00b, 16, 0});
inline const Bytes kServerReply = Words({0xdeafbead, 0xf00dbeeb, 12});
inline const Bytes kGreeting = {'M', 'o', 'l', 'd', 'r', 'a', '-', 'C', 'o', 'n', 'n', 'e', 'c', 't', 0};

// A table buffer (fixed kind) holding the bytes; its id.
inline int MakeBuffer(const Bytes& bytes)
{
    int id = Buffer_Create(int32_t(bytes.size()), 0, 1);
    if (!bytes.empty()) memcpy(Buffer_Get(id)->m_pData, bytes.data(), bytes.size());
    return id;
}

// Entries of the socket table in use.
inline int EntriesInUse()
{
    int n = 0;
    for (const NetSocketSlot& s : g_NetSockets) n += s.inUse;
    return n;
}

// --- Calling built-ins ---------------------------------------------------------------------------

struct Arg {
    bool text;
    double real;
    std::string str;
    Arg(double d) : text(false), real(d) {}
    Arg(int i) : text(false), real(i) {}
    Arg(const char* t) : text(true), real(0), str(t) {}
    Arg(const std::string& t) : text(true), real(0), str(t) {}
};

// The result of a built-in as a real (a string result: its length, see CallText).
inline double Call(BuiltinRoutine routine, std::initializer_list<Arg> args)
{
    std::vector<RValue> values;
    for (const Arg& a : args) {
        RValue v = RValue_MakeUndefined();
        if (a.text)
            RValue_InitString(&v, a.str.c_str());
        else
            v = RValue_MakeReal(a.real);
        values.push_back(v);
    }
    RValue result = RValue_MakeReal(0);
    routine(&result, nullptr, nullptr, int(values.size()), values.data());
    double out = (result.kind & KIND_MASK) == VALUE_REAL ? result.val : -12345;
    RValue_Release(&result);
    for (RValue& v : values) RValue_Release(&v);
    return out;
}

inline std::string CallText(BuiltinRoutine routine, const std::string& text)
{
    RValue arg = RValue_MakeUndefined();
    RValue_InitString(&arg, text.c_str());
    RValue result = RValue_MakeReal(0);
    routine(&result, nullptr, nullptr, 1, &arg);
    std::string out = (result.kind & KIND_MASK) == VALUE_STRING && result.pRefString && result.pRefString->m_pString
                          ? result.pRefString->m_pString
                          : "<not a string>";
    RValue_Release(&result);
    RValue_Release(&arg);
    return out;
}

// --- The recording game --------------------------------------------------------------------------

// What one Networking event saw in async_load (absent keys stay -1 / empty).
struct NetEvent {
    int map = -1;
    int type = -1, id = -1, socket = -1, port = -1, succeeded = -1, buffer = -1, size = -1;
    std::string ip;
    std::set<std::string> keys;
    Bytes data;  // the data event's buffer, read inside the event
};

class NetGame {
public:
    RunTest::RunHarness h;
    std::vector<NetEvent> events;
    // Runs inside the Networking event after it was recorded (what a
    // script's handler does).
    std::function<void(const NetEvent&)> onEvent;

    NetGame()
    {
        int32_t code = h.Code("net", [this](CInstance*, CInstance*) { Record(); });
        int32_t obj = h.AddObject(gdw::Object("obj_net").On(gdw::kEvOther, NET_EVENT_SUBTYPE, code));
        gdw::Room room("rm_net");
        room.speed = 60;
        room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
        h.AddRoom(room);
        started = h.Start();
        // Misuse reports go to the console only (an error box would end
        // the game).
        g_ShowErrors = false;
        // The layer's process-wide settings, as a fresh test process has
        // them (the broadcast address and send filter of the network guard).
        qkSocket::ms_ConnectTimeout = 50000;
        qkSocket::ms_NonBlockingConnect = false;
        NetGuard_Reset();
        g_NetworkDebug = false;
        Rely_Reset();
    }
    ~NetGame() { Network_CloseAll(); }
    NetGame(const NetGame&) = delete;
    NetGame& operator=(const NetGame&) = delete;

    bool started = false;

    void Tick(int n = 1) { h.Tick(n); }

    // Ticks until the condition holds (the kernel delivers loopback traffic
    // at once, but a tick may come before it); false after `limit` ticks.
    bool TickUntil(const std::function<bool()>& done, int limit = 400)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            h.Tick();
            if (done()) return true;
            usleep(1000);
        }
        return done();
    }
    bool WaitEvents(size_t n, int limit = 400)
    {
        return TickUntil([&] { return events.size() >= n; }, limit);
    }
    std::vector<NetEvent> OfType(int type) const
    {
        std::vector<NetEvent> out;
        for (const NetEvent& e : events)
            if (e.type == type) out.push_back(e);
        return out;
    }

private:
    void Record()
    {
        NetEvent e;
        e.map = g_AsyncLoad;
        CDS_Map* map = DsMap_Get(g_AsyncLoad);
        if (map) {
            for (CDS_MapNode* n = map->FirstNode(); n; n = map->NextNode(n))
                if ((n->m_key.kind & KIND_MASK) == VALUE_STRING) e.keys.insert(n->m_key.pRefString->m_pString);
            auto real = [&](const char* key, int* out) {
                if (CDS_MapNode* n = map->FindText(key)) *out = int(n->m_value.val);
            };
            real("type", &e.type);
            real("id", &e.id);
            real("socket", &e.socket);
            real("port", &e.port);
            real("succeeded", &e.succeeded);
            real("buffer", &e.buffer);
            real("size", &e.size);
            if (CDS_MapNode* n = map->FindText("ip"))
                if ((n->m_value.kind & KIND_MASK) == VALUE_STRING) e.ip = n->m_value.pRefString->m_pString;
            if (IBuffer* b = Buffer_Get(e.buffer)) e.data.assign(b->m_pData, b->m_pData + b->m_Size);
        }
        events.push_back(e);
        if (onEvent) onEvent(events.back());
    }
};

// --- Plain peers ---------------------------------------------------------------------------------

// A port the system just handed out and that is free again.
inline int FreePort(int type = SOCK_STREAM)
{
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    close(fd);
    return ntohs(a.sin_port);
}

inline sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline int LocalPort(int fd)
{
    sockaddr_in a{};
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    return ntohs(a.sin_port);
}

using Pump = std::function<void()>;

// One end of a TCP connection.
class Peer {
public:
    explicit Peer(int descriptor = -1) : fd(descriptor) {}
    ~Peer()
    {
        if (fd >= 0) close(fd);
    }
    Peer(Peer&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    static Peer Connect(int port)
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(port);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
        return Peer(fd);
    }
    bool Send(const Bytes& bytes) const
    {
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Reads until `n` bytes came, the peer closed or `pump` (run between
    // waits, usually a tick of the game) was run `limit` times.
    Bytes Read(size_t n, const Pump& pump = nullptr, int limit = 400)
    {
        Bytes out;
        for (int i = 0; i <= limit && out.size() < n; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, pump ? 1 : 20) > 0) {
                uint8_t buf[65536];
                ssize_t r = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
                if (r <= 0) {
                    closed = true;
                    break;
                }
                out.insert(out.end(), buf, buf + r);
                continue;
            }
            if (pump) pump();
        }
        return out;
    }
    // The peer has closed: a read gives end of stream (within the limit).
    bool AtEnd(const Pump& pump = nullptr, int limit = 400)
    {
        Bytes rest = Read(1, pump, limit);
        return rest.empty() && closed;
    }
    void CloseNow()
    {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int fd;
    bool closed = false;
};

// A listening TCP socket on 127.0.0.1 at an ephemeral port.
class Listener {
public:
    explicit Listener(int backlog = 8)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(0);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, backlog);
        port = LocalPort(fd);
    }
    ~Listener() { close(fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    Peer Accept(int timeoutMs = 5000) const
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return Peer(-1);
        return Peer(accept(fd, nullptr, nullptr));
    }
    int fd;
    int port;
};

// A UDP socket on 127.0.0.1 at an ephemeral port (or one given).
class UdpPeer {
public:
    explicit UdpPeer(int bindPort = 0, in_addr_t address = htonl(INADDR_LOOPBACK))
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Loopback(bindPort);
        a.sin_addr.s_addr = address;
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        port = LocalPort(fd);
    }
    ~UdpPeer() { close(fd); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    bool SendTo(int to, const Bytes& bytes) const
    {
        sockaddr_in a = Loopback(to);
        return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
               ssize_t(bytes.size());
    }
    // The next datagram (its sender's port in *from), or false when none
    // came while `pump` ran `limit` times (20 ms waits without a pump).
    bool Receive(Bytes* out, int* from = nullptr, const Pump& pump = nullptr, int limit = 400)
    {
        for (int i = 0; i <= limit; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, pump ? 1 : 20) > 0) {
                uint8_t buf[70000];
                sockaddr_in a{};
                socklen_t l = sizeof a;
                ssize_t r = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&a), &l);
                if (r < 0) return false;
                out->assign(buf, buf + r);
                if (from) *from = ntohs(a.sin_port);
                return true;
            }
            if (pump) pump();
        }
        return false;
    }
    // True when nothing is waiting now.
    bool Quiet() const
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }
    int fd;
    int port;
};

// The raw client side of the runner's handshake on a connected peer: reads
// the greeting, answers, reads the server's reply.  True when both came
// as they should.
inline bool ClientHandshake(Peer& peer, const Pump& pump)
{
    if (peer.Read(kGreeting.size(), pump) != kGreeting) return false;
    if (!peer.Send(kClientReply)) return false;
    return peer.Read(kServerReply.size(), pump) == kServerReply;
}

}  // namespace NetTest
