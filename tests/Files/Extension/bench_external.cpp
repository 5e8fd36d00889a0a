// Calls of native library functions as scripts and extension packages make
// them: two reals in, a real out (the common case, to stay under 50 ns a
// call), a text in and a real out, and four mixed arguments with a text out.

#include <benchmark/benchmark.h>

#include <string>

#include "Files/Code/RValue.h"
#include "Files/Extension/Extension_External.h"
#include "Files/State/Shell.h"
#include "support/ExtensionTestLib.h"
#include "support/RunnerTestUtil.h"

namespace {

// The test library beside a temporary executable path, for the benchmarks'
// lifetime.
struct Library {
    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    std::string exe = area.root + "/exe";
    RunnerTest::ExtensionTestLibCopy copy{exe + "/benchlib.so"};
    Library() { Mac_SetExecutablePath((exe + "/Corvane").c_str()); }
    int Define(const char* symbol, std::initializer_list<int32_t> flags, bool text = false)
    {
        return ExternalDefine("benchlib.so", symbol, 0, int(flags.size()), std::data(flags), text ? 1 : 0);
    }
};

Library& Lib()
{
    static Library library;
    return library;
}

void BM_ExternalCallTwoReals(benchmark::State& state)
{
    int index = Lib().Define("tl_add", {0, 0});
    RValue args[2] = {RValue_MakeReal(1.25), RValue_MakeReal(2.5)};
    RValue result = RValue_MakeReal(0);
    for (auto _ : state) {
        ExternalCall(index, 2, args, &result);
        benchmark::DoNotOptimize(&result);
        benchmark::ClobberMemory();
    }
    if (result.val != 3.75) state.SkipWithError("wrong sum");
}
BENCHMARK(BM_ExternalCallTwoReals);

void BM_ExternalCallTextToReal(benchmark::State& state)
{
    int index = Lib().Define("tl_length", {1});
    RValue arg;
    RValue_InitString(&arg, "some text");
    RValue result = RValue_MakeReal(0);
    for (auto _ : state) {
        ExternalCall(index, 1, &arg, &result);
        benchmark::DoNotOptimize(&result);
        benchmark::ClobberMemory();
    }
    RValue_Release(&arg);
}
BENCHMARK(BM_ExternalCallTextToReal);

void BM_ExternalCallMixedToText(benchmark::State& state)
{
    int index = Lib().Define("shape_t_dtdt", {0, 1, 0, 1}, true);
    RValue args[4] = {RValue_MakeReal(1), RValue_MakeUndefined(), RValue_MakeReal(3), RValue_MakeUndefined()};
    RValue_InitString(&args[1], "b");
    RValue_InitString(&args[3], "d");
    RValue result = RValue_MakeReal(0);
    for (auto _ : state) {
        ExternalCall(index, 4, args, &result);
        benchmark::DoNotOptimize(result.pRefString);
    }
    RValue_Release(&result);
    RValue_Release(&args[1]);
    RValue_Release(&args[3]);
}
BENCHMARK(BM_ExternalCallMixedToText);

}  // namespace

BENCHMARK_MAIN();
