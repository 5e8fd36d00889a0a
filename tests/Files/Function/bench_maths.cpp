// The maths and string calls that compiled game code makes on nearly every
// line: the compiled-code twins, and the same work through the built-in
// routines (as the bytecode engine and the call bridge reach them).

#include <benchmark/benchmark.h>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Maths.h"
#include "Files/Function/Function_String.h"
#include "Platform/MemoryManager.h"

namespace {

// Calls the compiled-code twin directly with a plain integer bound. DoNotOptimize keeps the unused
// result from letting the call be dropped.
void BM_TwinIRandom(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Math_IRandom(100));
}
BENCHMARK(BM_TwinIRandom);

void BM_TwinChoose(benchmark::State& state)
{
    // The three values live for the whole run, and the table holds their addresses for Math_Choose
    // to pick from.
    RValue a = RValue_MakeReal(1), b = RValue_MakeReal(2), c = RValue_MakeReal(3);
    const RValue* table[] = {&a, &b, &c};
    RValue result = RValue_MakeUndefined();
    for (auto _ : state) benchmark::DoNotOptimize(Math_Choose(&result, 3, table));
    // result is reused on every pass and released only once, after the loop.
    RValue_Release(&result);
}
BENCHMARK(BM_TwinChoose);

void BM_TwinPointDirectionLengthdir(benchmark::State& state)
{
    float x = 1.5f;
    for (auto _ : state) {
        float d = Math_PointDirection(0, 0, x, 7.25f);
        // Summing both components uses both results, so neither call can be optimised away.
        benchmark::DoNotOptimize(Math_LengthdirX(10, d) + Math_LengthdirY(10, d));
        // x moves a little on each pass, so the arguments differ every time and the direction
        // cannot be worked out once for the whole loop.
        x += 0.001f;
    }
}
BENCHMARK(BM_TwinPointDirectionLengthdir);

// A built-in called as the bridge calls it: a prepared result, argument values.
void CallBuiltin(benchmark::State& state, BuiltinRoutine routine, RValue* args, int argc)
{
    // result starts undefined, as the bridge prepares it, and is released after every call.
    // Whatever a routine puts there is given back before the next pass writes over it.
    RValue result = RValue_MakeUndefined();
    for (auto _ : state) {
        // These routines are called with no self and no other instance.
        routine(&result, nullptr, nullptr, argc, args);
        benchmark::DoNotOptimize(result);
        RValue_Release(&result);
    }
}

void BM_BuiltinIRandom(benchmark::State& state)
{
    RValue args[] = {RValue_MakeReal(100)};
    CallBuiltin(state, F_IRandom, args, 1);
}
BENCHMARK(BM_BuiltinIRandom);

void BM_BuiltinPointDirection(benchmark::State& state)
{
    RValue args[] = {RValue_MakeReal(0), RValue_MakeReal(0), RValue_MakeReal(3), RValue_MakeReal(-4)};
    CallBuiltin(state, F_PointDirection, args, 4);
}
BENCHMARK(BM_BuiltinPointDirection);

void BM_BuiltinStringOfReal(benchmark::State& state)
{
    RValue args[] = {RValue_MakeReal(12345)};
    CallBuiltin(state, F_String, args, 1);
}
BENCHMARK(BM_BuiltinStringOfReal);

void BM_BuiltinStringCopy(benchmark::State& state)
{
    RValue args[] = {RValue_MakeUndefined(), RValue_MakeReal(3), RValue_MakeReal(5)};
    // The string is set before the loop and released only after CallBuiltin returns, so it stays
    // alive across every pass.
    RValue_SetString(&args[0], "Player 1 wins the round");
    CallBuiltin(state, F_StringCopy, args, 3);
    RValue_Release(&args[0]);
}
BENCHMARK(BM_BuiltinStringCopy);

void BM_BuiltinStringUpper(benchmark::State& state)
{
    RValue args[] = {RValue_MakeUndefined()};
    RValue_SetString(&args[0], "press start to join");
    CallBuiltin(state, F_StringUpper, args, 1);
    RValue_Release(&args[0]);
}
BENCHMARK(BM_BuiltinStringUpper);

}  // namespace

int main(int argc, char** argv)
{
    // The memory manager's mutex is created before any benchmark body runs.
    MemoryManager_CreateMutex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
