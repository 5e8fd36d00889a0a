// Named variable access of compiled game code through the support layer, on
// the fixture game: an instance variable read and written through its link
// record, and for comparison a global and a read through an object index.

#include <benchmark/benchmark.h>

#include "game/support/Game.h"
#include "support/GameHarness.h"

namespace {

struct World {
    RunTest::RunHarness h;
    CInstance* self = nullptr;
    World()
    {
        RunTest::UseLinkedGame(h);
        if (!h.Start()) return;
        self = RunTest::RunHarness::Create(3, 0, 0);
        CGameCode::Slot(self, GameVar::hp) = 1.0;
        CGameCode::Global(GameVar::total) = 1.0;
    }
};

void BM_InstanceVariableRead(benchmark::State& state)
{
    World w;
    CGameCode g("qvl_Object_obj_other_Step_0", w.self, w.self);
    for (auto _ : state) {
        double v = g.Self(GameVar::hp).Real();
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_InstanceVariableRead);

void BM_InstanceVariableWrite(benchmark::State& state)
{
    World w;
    CGameCode g("qvl_Object_obj_other_Step_0", w.self, w.self);
    double v = 0;
    for (auto _ : state) {
        g.Self(GameVar::hp) = v;
        v += 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InstanceVariableWrite);

void BM_GlobalVariableIncrement(benchmark::State& state)
{
    World w;
    for (auto _ : state) {
        CGameCode::Global(GameVar::total) += 1.0;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlobalVariableIncrement);

void BM_ObjectIndexRead(benchmark::State& state)
{
    World w;
    CGameCode g("qvl_Object_obj_other_Step_0", w.self, w.self);
    for (auto _ : state) {
        double v = g.Var(3, GameVar::hp).Real();
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ObjectIndexRead);

}  // namespace

BENCHMARK_MAIN();
