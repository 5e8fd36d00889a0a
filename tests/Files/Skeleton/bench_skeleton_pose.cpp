// Posing a skeleton instance state at a new frame: 50 bones (a tree), 50
// slots (46 regions and 4 bounding boxes), one two-bone IK constraint, and
// an animation that keys the rotation and position of every bone.  Each
// iteration poses at the next frame: the animation update and apply, the
// world transform with the constraint, and the bounds.

#include <benchmark/benchmark.h>

#include <string>

#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/Host.h"
#include "Files/Skeleton/Skeleton.h"
#include "Files/Skeleton/SkeletonBounds.h"
#include "Files/Skeleton/SkeletonData.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Skeleton/SkeletonJson.h"

namespace {

// Number of bones and also of slots, since slot s0 hangs on bone b0, s1 on b1 and so on. The text
// builder, the check after loading and the comma tests all count to it.
constexpr int kBones = 50;
constexpr int kBoxes = 4;

std::string Name(const char* prefix, int i)
{
    std::string name(prefix);
    return name.append(std::to_string(i));
}

std::string SkeletonText()
{
    std::string bones, slots, skin, rotate, translate;
    for (int i = 0; i < kBones; ++i) {
        bones += "{\"name\": \"" + Name("b", i) + "\"";
        // Bone i hangs from bone (i - 1) / 2, as in a binary heap: b1 and b2 under b0, b7 under
        // b3. A parent thus stands in the text before its children, and b0 is the one bone without
        // a parent.
        if (i > 0) bones += ", \"parent\": \"" + Name("b", (i - 1) / 2) + "\", \"x\": 4, \"y\": 2, \"length\": 6";
        bones += i + 1 < kBones ? "}," : "}";
        slots += "{\"name\": \"" + Name("s", i) + "\", \"bone\": \"" + Name("b", i) + "\", \"attachment\": \"a\"}";
        slots += i + 1 < kBones ? "," : "";
        // With 50 bones and 4 boxes the step is 50 / 4 = 12, so slots 0, 12, 24 and 36 get boxes.
        // Slot 48 is a multiple of 12 too, but 48 / 12 = 4 fails the second test.
        const bool box = i % (kBones / kBoxes) == 0 && i / (kBones / kBoxes) < kBoxes;
        skin.append("\"").append(Name("s", i)).append("\": {\"a\": ");
        skin.append(box ? "{\"type\": \"boundingbox\", \"vertices\": [-5, -5, 5, -5, 5, 5, -5, 5]}"
                        : "{\"path\": \"part\", \"width\": 8, \"height\": 8}");
        skin.append("}");
        skin += i + 1 < kBones ? "," : "";
        // One key list serves both the rotate and the translate timeline, so its keys carry an
        // angle as well as x and y.
        const std::string frames = "[{\"time\": 0, \"angle\": 0, \"x\": 0, \"y\": 0}, "
                                   "{\"time\": 0.5, \"angle\": 30, \"x\": 2, \"y\": 1, \"curve\": [0.25, 0, 0.75, 1]}, "
                                   "{\"time\": 1, \"angle\": 0, \"x\": 0, \"y\": 0}]";
        rotate.append("\"").append(Name("b", i)).append("\": {\"rotate\": ").append(frames);
        rotate.append(", \"translate\": ").append(frames).append("}");
        rotate += i + 1 < kBones ? "," : "";
    }
    // The constraint needs a parent and its child: b7 is a child of b3. Its target b2 hangs from
    // b0, outside that chain, so bending the chain doesn't move the target.
    return "{\"bones\": [" + bones + "], \"ik\": [{\"name\": \"reach\", \"bones\": [\"b3\", \"b7\"], \"target\": \"b2\"}],"
           "\"slots\": [" + slots + "], \"skins\": {\"default\": {" + skin + "}},"
           "\"animations\": {\"move\": {\"bones\": {" + rotate + "}}}}";
}

const char kAtlas[] = "p.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                      "part\n  rotate: false\n  xy: 0, 0\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n";

void BM_PoseAtANewFrame(benchmark::State& state)
{
    // The length leaves out the terminating zero that sizeof counts.
    Atlas* atlas = Atlas_Create(kAtlas, int(sizeof kAtlas - 1), "", nullptr);
    SkeletonJson* json = SkeletonJson_CreateWithAtlas(atlas);
    std::string text = SkeletonText();
    SkeletonData* data = SkeletonJson_ReadSkeletonData(json, text.c_str());
    if (!data || data->bonesCount != kBones || data->slotsCount != kBones || data->ikConstraintsCount != 1) {
        state.SkipWithError(json->error ? json->error : "the skeleton did not load");
        return;
    }
    Bone_SetYDown(1);
    {
        // The inner block ends the instance before the skeleton data it was built from is
        // disposed.
        CSkeletonInstance instance(data);
        int frame = 0;
        // A first pose outside the timed loop keeps one-time work out of the measurement.
        instance.Pose(frame, 100, 100, 1, 1, 0, nullptr);
        for (auto _ : state) {
            // Counting up before the call gives each timed pose a frame other than the last one
            // posed.
            ++frame;
            instance.Pose(frame, 100, 100, 1, 1, 0, nullptr);
            benchmark::DoNotOptimize(instance.m_bounds->maxX);
        }
        if (instance.m_bounds->count != kBoxes) state.SkipWithError("the pose found the wrong number of boxes");
    }
    SkeletonData_Dispose(data);
    SkeletonJson_Dispose(json);
    Atlas_Dispose(atlas);
}
BENCHMARK(BM_PoseAtANewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
