// The profiler's sample cost and the collector's pass:
// - BM_ProfilerSamplePair: one BeginSample/EndSample pair on the real clock,
//   inside one profiled frame (the node exists after the first pair, as it
//   does for every call path after its first call).
// - BM_CollectLiveObjects: one collection over N script objects that all
//   stay alive, nothing freed: /0 a chain from the global object, /1 held
//   side by side by a ds_list, /2 by the values of a ds_map.

#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Object/Object_Base.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Various.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_Global.h"

namespace {

void BM_ProfilerSamplePair(benchmark::State& state)
{
    Clock_Init();
    CProfiler profiler;
    profiler.Init(nullptr, 0);
    profiler.SetEnabled(true);
    profiler.FrameStart();
    profiler.BeginSample(PROFILE_KIND_ENGINE, PROFILE_ZONE_DO_A_STEP);
    for (auto _ : state) {
        profiler.BeginSample(PROFILE_KIND_BUILTIN, 42);
        profiler.EndSample();
    }
    profiler.EndSample();
    profiler.FrameEnd();
    Profiler_Active = false;
}
BENCHMARK(BM_ProfilerSamplePair);

RValue ObjectValue(QKObjectBase* o)
{
    RValue v = RValue_MakeUndefined();
    v.ptr = o;
    v.kind = VALUE_OBJECT;
    return v;
}

void BM_CollectLiveObjects(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int holder = int(state.range(1));
    g_ObjectMode = true;
    Variable_Global_Init();
    CRoom room;
    SetCurrentRoom(&room, 0);
    std::vector<QKObjectBase*> objects;
    const int map = DsMap_Create(), list = DsList_Create();
    for (int i = 0; i < n; ++i) {
        QKObjectBase* o = QKObjectBase::Alloc(1, VALUE_UNDEFINED, true);
        RValue v = ObjectValue(o);
        if (holder == 1)
            DsList_Get(list)->Add(&v);
        else if (holder == 2)
            DsMap_Get(map)->AddText(std::to_string(i).c_str(), &v);
        else if (!objects.empty())
            objects.back()->slots[0] = v;
        objects.push_back(o);
    }
    if (holder == 0) {
        RValue head = ObjectValue(objects.front());
        Variable_Global_SetValue(100000, ARRAY_INDEX_NONE, &head);
    }
    for (auto _ : state) benchmark::DoNotOptimize(VM_GarbageCollect());
    if (ObjectTable_Count() < n) state.SkipWithError("objects were collected");
    state.counters["objects"] = n;

    SetCurrentRoom(nullptr, -1);
    DsMap_Get(map)->RemoveAll();
    DsList_Get(list)->Clear();
    Ds_FreeAll();
    Variable_Global_Free();
    for (QKObjectBase* o : objects) QKObjectBase::Free(o);
    QKObjectBase::FreePool();
    g_ObjectMode = false;
}
BENCHMARK(BM_CollectLiveObjects)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
