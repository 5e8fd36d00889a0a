// Loading a skeleton of many bones: 100,000 bones read from the skeleton
// JSON and made into a skeleton, chained (each the child of the one before)
// and flat (all children of the first).  Each bone finds its parent by name
// while the JSON is read and by its setup bone while the skeleton is made,
// so the two shapes load alike; the chained one is the benchmark's point.

#include <benchmark/benchmark.h>

#include <string>

#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/Skeleton.h"
#include "Files/Skeleton/SkeletonData.h"
#include "Files/Skeleton/SkeletonJson.h"

namespace {

constexpr int kBones = 100000;

std::string BonesText(bool chained)
{
    std::string text = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i < kBones; ++i)
        text += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(chained ? i - 1 : 0) +
                "\", \"x\": 1}";
    return text + "]}";
}

void BM_LoadBones(benchmark::State& state)
{
    const bool chained = state.range(0) != 0;
    const std::string text = BonesText(chained);
    Atlas* atlas = Atlas_Create("", 0, "", nullptr);
    SkeletonJson* json = SkeletonJson_CreateWithAtlas(atlas);
    for (auto _ : state) {
        SkeletonData* data = SkeletonJson_ReadSkeletonData(json, text.c_str());
        if (!data || data->bonesCount != kBones) {
            state.SkipWithError(json->error ? json->error : "the skeleton did not load");
            break;
        }
        Skeleton* skeleton = Skeleton_Create(data);
        benchmark::DoNotOptimize(skeleton->bones[kBones - 1]->parent);
        Skeleton_Dispose(skeleton);
        SkeletonData_Dispose(data);
    }
    SkeletonJson_Dispose(json);
    Atlas_Dispose(atlas);
    state.SetLabel(chained ? "chained" : "flat");
}
BENCHMARK(BM_LoadBones)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
