// The per-step network poll on loopback, in-process through the run harness:
// - BM_FramedPacketsThroughUpdate: a plain client streams framed 1 KiB
//   packets to a raw server of the game; each iteration writes a batch and
//   runs Network_Update until every packet became a data event (the
//   Networking event of one instance).  Reported: data events per second.
// - BM_IdleUpdate: Network_Update over 64 idle sockets (connected TCP
//   clients, or bound UDP sockets), nothing to read.  Reported: time per
//   update.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "Files/Networking/Network_Functions.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/qkSocket.h"
#include "Files/State/Runner_Globals.h"
#include "support/RunHarness.h"
#include "tools/gamedata/Model.h"

namespace {

using RunTest::RunHarness;

// Counts how many times the Networking event's code ran; the benchmarks reset it and wait on it,
// because the handler lambda has no capture to carry a counter.
int64_t g_dataEvents = 0;

std::unique_ptr<RunHarness> MakeGame()
{
    auto h = std::make_unique<RunHarness>();
    h->SetRecording(false);
    // Each run of this code stands for one network event delivered to the single instance below.
    int32_t code = h->Code("net", [](CInstance*, CInstance*) { ++g_dataEvents; });
    // NET_EVENT_SUBTYPE of the Other event is where Network_Update delivers its events, so the
    // counter moves once per event.
    int32_t obj = h->AddObject(gdw::Object("obj_net").On(gdw::kEvOther, NET_EVENT_SUBTYPE, code));
    gdw::Room room("rm_net");
    room.speed = 60;
    room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
    h->AddRoom(room);
    // A harness that fails to start gives nullptr; each benchmark then skips with an error instead
    // of polling.
    if (!h->Start()) return nullptr;
    g_ShowErrors = false;
    return h;
}

// Calls a built-in with no self or other and reads the result as a real; the arguments are owned
// here by value and released after the call.
double CallBuiltin(BuiltinRoutine routine, std::vector<RValue> args)
{
    RValue result = RValue_MakeReal(0);
    routine(&result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    return result.val;
}

RValue Real(double d) { return RValue_MakeReal(d); }

RValue Text(const char* t)
{
    RValue v = RValue_MakeUndefined();
    RValue_InitString(&v, t);
    return v;
}

// Binds port 0 so the kernel picks a free port, reads it back, then closes the socket so the
// runner's server can bind that port.
int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    close(fd);
    return ntohs(a.sin_port);
}

int ConnectTo(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    // A 4 MiB send buffer lets a whole batch be queued before timing resumes; 256 frames of 12 +
    // 1024 bytes are 265216 bytes.
    int big = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    return fd;
}

void BM_FramedPacketsThroughUpdate(benchmark::State& state)
{
    constexpr int kPayload = 1024;
    const int batch = int(state.range(0));
    auto h = MakeGame();
    if (!h) {
        state.SkipWithError("the game did not start");
        return;
    }
    const int port = FreePort();
    CallBuiltin(F_NETWORK_Create_Server_Raw, {Real(0), Real(port), Real(4)});
    int client = ConnectTo(port);
    // The wait below runs until the server has handled the new connection, so that event is never
    // counted as data inside the timed loop.
    g_dataEvents = 0;
    while (g_dataEvents == 0) Network_Update();  // the connect event
    std::vector<uint8_t> frames;
    for (int i = 0; i < batch; ++i) {
        // Each frame is a 12-byte header (magic, header size, payload size) in host byte order,
        // followed by 1024 bytes that all hold the frame's index.
        uint32_t header[3] = {NET_PACKET_MAGIC, 12, kPayload};
        const uint8_t* h8 = reinterpret_cast<const uint8_t*>(header);
        frames.insert(frames.end(), h8, h8 + 12);
        frames.insert(frames.end(), kPayload, uint8_t(i));
    }
    int64_t events = 0;
    for (auto _ : state) {
        // Sending is kept out of the measured time; only the Network_Update calls that turn the
        // queued bytes into data events are timed.
        state.PauseTiming();
        size_t sent = 0;
        while (sent < frames.size()) {
            ssize_t n = send(client, frames.data() + sent, frames.size() - sent, 0);
            // A failed or zero send ends the loop, and the wait below then depends on the bytes
            // that did go out.
            if (n <= 0) break;
            sent += size_t(n);
        }
        g_dataEvents = 0;
        state.ResumeTiming();
        while (g_dataEvents < batch) Network_Update();
        // With kIsRate the summed event count is divided by the measured time, giving data events
        // per second.
        events += g_dataEvents;
    }
    state.counters["events_per_second"] = benchmark::Counter(double(events), benchmark::Counter::kIsRate);
    close(client);
}
BENCHMARK(BM_FramedPacketsThroughUpdate)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_IdleUpdate(benchmark::State& state)
{
    // An argument of 1 selects UDP sockets and 0 selects connected TCP clients.
    const bool udp = state.range(0) == 1;
    auto h = MakeGame();
    if (!h) {
        state.SkipWithError("the game did not start");
        return;
    }
    // A plain loopback listener on an ephemeral port gives the runner's TCP clients a peer to
    // connect to.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 128);
    socklen_t l = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &l);
    const int port = ntohs(a.sin_port);
    std::vector<int> accepted;
    // Fills every entry of the runner's socket table, so each update goes over NET_MAX_SOCKETS
    // sockets.
    for (int i = 0; i < NET_MAX_SOCKETS; ++i) {
        if (udp) {
            CallBuiltin(F_NETWORK_Create_Socket_Ext, {Real(1), Real(0)});
        } else {
            int id = int(CallBuiltin(F_NETWORK_Create_Socket, {Real(0)}));
            CallBuiltin(F_NETWORK_Connect_Raw, {Real(id), Text("127.0.0.1"), Real(port)});
            // Each connection is accepted at once and its server end kept open, so the client
            // stays connected and has nothing to read.
            accepted.push_back(accept(listener, nullptr, nullptr));
        }
    }
    for (auto _ : state) Network_Update();
    // The runner's sockets are closed before the raw accepted ends and the listener.
    Network_CloseAll();
    for (int fd : accepted) close(fd);
    close(listener);
}
BENCHMARK(BM_IdleUpdate)->Arg(0)->Arg(1)->ArgName("udp")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
