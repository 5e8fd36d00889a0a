// The HTTP client's poll with many fast answers at once.
//
// Poll/N: N transfers of an endless answer from a server on 127.0.0.1, each
// allowed 64 MiB, all under way; one poll of the client (Mac_HttpPoll).  MiB_per_poll is
// how much of the answers one poll took on average, all transfers together.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/IO/IO_Async.h"
#include "Files/State/Shell.h"
#include "support/HttpTestServer.h"
#include "support/RunnerTestUtil.h"

namespace {

RunnerTest::StderrConsole g_errorConsole;

int NoResult(HTTP_REQ_CONTEXT*, void*, int* map)
{
    *map = -1;
    return 0;
}

void Poll(benchmark::State& state)
{
    gMainConsole = &g_errorConsole;
    RunTest::HttpTestServer server;
    server.Route("/endless", RunTest::HttpTestServer::Answer::Endless());
    Mac_HttpLimits limits;
    limits.memoryBody = 64ll << 20;
    Mac_HttpSetLimits(limits);
    std::vector<int> ids;
    for (int64_t i = 0; i < state.range(0); ++i)
        ids.push_back(HTTP_Get(server.Url("/endless").c_str(), 0, NoResult, nullptr, nullptr));
    auto received = [&] {
        long long n = 0;
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext) n += c->m_received;
        return n;
    };
    // Every transfer under way before the polls are timed.
    auto started = [&] {
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
            if (c->m_received == 0) return false;
        return true;
    };
    for (int i = 0; i < 2000 && !started(); ++i) Mac_HttpPoll();
    const long long before = received();
    for (auto _ : state) Mac_HttpPoll();
    state.counters["MiB_per_poll"] = double(received() - before) / double(state.iterations()) / (1 << 20);
    Mac_HttpCancelAll();
    while (AsyncRequestList) {
        HTTP_REQ_CONTEXT* c = AsyncRequestList;
        AsyncRequest_Unlink(c);
        delete c;
    }
    Mac_HttpSetLimits(Mac_HttpLimits{});
}
BENCHMARK(Poll)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
