// buffer_load of a large file.
//
// Load/MiB: a new buffer loaded with a save-area file of that many MiB
// (IBuffer::Load, as buffer_load does it).  peak_MB is the most the memory
// manager held beyond what it held before, file bytes included.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Platform/MemoryManager.h"
#include "support/RunnerTestUtil.h"

namespace {

RunnerTest::StderrConsole g_errorConsole;

void Load(benchmark::State& state)
{
    gMainConsole = &g_errorConsole;
    RunnerTest::TempArea area;
    RunnerTest::GameInArea game(area);
    area.Write("save/corvane/big.bin", std::vector<uint8_t>(size_t(state.range(0)) << 20, 7));
    int64_t peak = 0;
    for (auto _ : state) {
        MemoryStats before{}, after{};
        MemoryManager::GetStats(before);
        MemoryManager::ResetPeak();
        IBuffer* buffer = new Buffer_Standard();
        if (!buffer->Load("big.bin", 0, -1, 0)) state.SkipWithError("the file did not load");
        MemoryManager::GetStats(after);
        peak = std::max(peak, after.peakBytes - before.totalBytes);
        delete buffer;
    }
    state.counters["peak_MB"] = double(peak) / double(1 << 20);
    state.counters["file_MB"] = double(state.range(0));
}
BENCHMARK(Load)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
