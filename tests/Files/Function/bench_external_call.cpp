// external_call as compiled code makes it: the built-in with an id and two
// reals, over a native function that adds them (the table call under it is
// measured by the extension benchmarks).

#include <benchmark/benchmark.h>

#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Extension/Extension_External.h"
#include "Files/Function/Function_Misc.h"
#include "Files/State/Runner_Globals.h"
#include "Files/State/Shell.h"
#include "support/ExtensionTestLib.h"
#include "support/RunnerTestUtil.h"

namespace {

struct Library {
    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    std::string exe = area.root + "/exe";
    RunnerTest::ExtensionTestLibCopy copy{exe + "/benchlib.so"};
    Library()
    {
        Mac_SetExecutablePath((exe + "/Corvane").c_str());
        g_SteamMode = false;
        Code_Function_Free();
        InitMiscFunctions();
    }
    BuiltinRoutine Routine(const char* name)
    {
        int id = -1;
        Code_Function_Find(name, &id);
        const char* n = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0;
        Code_Function_GetEntry(id, &n, &routine, &argc);
        return routine;
    }
};

Library& Lib()
{
    static Library library;
    return library;
}

// `tl_add` of two reals through the built-in `name` (external_call or
// external_call2), with the id first.
void CallTwoReals(benchmark::State& state, const char* name)
{
    // The library is copied beside the executable path first: the define looks for it there.
    BuiltinRoutine call = Lib().Routine(name);
    int32_t flags[2] = {0, 0};
    int index = ExternalDefine("benchlib.so", "tl_add", 0, 2, flags, 0);
    RValue args[3] = {RValue_MakeReal(index), RValue_MakeReal(1.25), RValue_MakeReal(2.5)};
    RValue result = RValue_MakeReal(0);
    for (auto _ : state) {
        call(&result, nullptr, nullptr, 3, args);
        benchmark::DoNotOptimize(&result);
        benchmark::ClobberMemory();
    }
    if (result.val != 3.75) state.SkipWithError("wrong sum");
}

void BM_ExternalCallBuiltinTwoReals(benchmark::State& state) { CallTwoReals(state, "external_call"); }
BENCHMARK(BM_ExternalCallBuiltinTwoReals);

void BM_ExternalCall2BuiltinTwoReals(benchmark::State& state) { CallTwoReals(state, "external_call2"); }
BENCHMARK(BM_ExternalCall2BuiltinTwoReals);

}  // namespace

BENCHMARK_MAIN();
