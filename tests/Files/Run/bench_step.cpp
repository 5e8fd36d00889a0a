// The frame step over a room of many instances: every tick runs every stage
// (begin step, alarms, keyboard, mouse, step, movement, other events, end
// step, deletion, drawing) over a room whose instances each have a Step
// event, move by their speed and advance their image.  The game runs in-process
// through the run harness; frame pacing waits on the harness's clock, so only
// the step itself is measured.
//
// Reported: time per frame, and the frame's time divided by the instance
// count ("time_per_instance", in seconds with an SI prefix).
//
// Drawing is measured with the rest: the draw stage raises its draw events
// (no object here has a handler for any of them) and draws every instance's
// sprite, which puts its quad into the vertex batch.  The harness has no
// window and no OpenGL context, so the batch is never sent to a GPU and
// nothing is presented: a frame of the running game adds the GPU's work and
// the present (bench_batch times the batch).  The instances have no
// collision events, so the collision stage finds nothing to do
// (bench_collision times it).

#include <benchmark/benchmark.h>

#include <memory>

#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "support/RunHarness.h"
#include "tools/gamedata/Model.h"

namespace {

using RunTest::RunHarness;

// A game with one room of `count` instances of an object with a sprite of 8
// images and a Step event (a few field reads and writes, as small game code
// does); each instance moves by 1 pixel per step.  With `withStep` false the
// object has no Step event (movement and image advance only).
std::unique_ptr<RunHarness> MakeGame(int count, bool withStep)
{
    auto h = std::make_unique<RunHarness>();
    h->SetRecording(false);
    int32_t sprite = h->AddSprite("spr_unit", 16, 16, 8);
    int32_t create = h->Code("create", [](CInstance* self, CInstance*) {
        self->SetHspeed(1.0f);
        self->i_imagespeed = 0.25f;
    });
    int32_t step = h->Code("step", [](CInstance* self, CInstance*) {
        if (self->i_x > 100000.0f) self->i_x = 0.0f;
        self->i_timer[11] = -1;
    });
    gdw::Object object("obj_unit");
    object.sprite = sprite;
    object.On(gdw::kEvCreate, 0, create);
    if (withStep) object.On(gdw::kEvStep, 0, step);
    int32_t obj = h->AddObject(object);
    gdw::Room room("rm_bench");
    room.speed = 60;
    room.width = 4000;
    room.height = 4000;
    for (int i = 0; i < count; ++i) {
        gdw::RoomInstance r;
        r.x = (i % 100) * 40;
        r.y = (i / 100) * 40;
        r.object = obj;
        r.id = 100001 + i;
        room.instances.push_back(r);
    }
    h->AddRoom(room);
    h->game.header.lastInstanceId = uint32_t(100000 + count);
    if (!h->Start()) return nullptr;
    return h;
}

void Measure(benchmark::State& state, bool withStep)
{
    const int count = int(state.range(0));
    std::unique_ptr<RunHarness> h = MakeGame(count, withStep);
    if (!h) {
        state.SkipWithError("the game did not start");
        return;
    }
    h->Tick(10);  // settle
    for (auto _ : state) h->Tick();
    state.counters["instances"] = count;
    if (count > 0)
        state.counters["time_per_instance"] = benchmark::Counter(
            double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StepWithStepEvents(benchmark::State& state) { Measure(state, true); }
void BM_StepMovementAndImagesOnly(benchmark::State& state) { Measure(state, false); }

BENCHMARK(BM_StepWithStepEvents)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepMovementAndImagesOnly)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
