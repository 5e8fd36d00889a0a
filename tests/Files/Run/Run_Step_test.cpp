// The frame tick and the step: pacing against the room speed with the
// harness's clock, frames per second, the stages in their order, the early
// end of a step for a room change, game end, pause, the draw switch and the
// pass stamp.

#include <ctime>
#include <string>
#include <vector>

#include "Files/Graphics/GR_Main.h"
#include "Files/IO/IO_Async.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Run_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Various.h"
#include "run_test_support.h"

namespace {

using namespace RunTestSupport;
using Events = std::vector<std::string>;

constexpr int kKeyA = 65;

// One object with a handler for every stage that the step game can reach
// without a collision or a sprite.
TEST(RunStep, EveryStageRunsInItsPlaceInTheStep)
{
    RunHarness h;
    int32_t create = h.Code("create", [](CInstance* self, CInstance*) {
        self->i_timer[0] = 1;
        self->i_timelineindex = 0;
        self->i_timelinerunning = true;
    });
    gdw::Object o("obj");
    o.On(gdw::kEvCreate, 0, create)
        .On(gdw::kEvOther, 7, h.Code("animation end"))
        .On(gdw::kEvStep, 1, h.Code("begin step"))
        .On(gdw::kEvAlarm, 0, h.Code("alarm"))
        .On(gdw::kEvKeyPress, kKeyA, h.Code("key press"))
        .On(gdw::kEvMouse, 53, h.Code("mouse"))
        .On(gdw::kEvStep, 0, h.Code("step"))
        .On(gdw::kEvOther, 0, h.Code("outside room"))
        .On(gdw::kEvOther, 70, h.Code("async"))
        .On(gdw::kEvStep, 2, h.Code("end step"))
        .On(gdw::kEvDraw, 0, h.Code("draw"));
    int32_t obj = h.AddObject(o);
    gdw::Timeline timeline;
    timeline.name = std::string("tl");
    timeline.moments.push_back(gdw::Moment(0, h.Code("timeline")));
    h.AddTimeline(timeline);
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001, -10, 5)}));
    ASSERT_TRUE(h.Start());
    h.ClearEvents();

    h.KeyDown(kKeyA);
    h.MouseButton(1, true);
    AsyncEvent_PostMap(DsMap_Create(), 70);
    h.Tick();
    EXPECT_EQ(h.Labels(), (Events{"animation end", "begin step", "timeline", "alarm", "key press", "mouse", "step",
                                  "outside room", "async", "end step", "draw"}));
    EXPECT_EQ(g_StepCounter, 1);

    // The second step: no alarm, key press, mouse press, exit or result now.
    h.ClearEvents();
    h.Tick();
    EXPECT_EQ(h.Labels(), (Events{"animation end", "begin step", "step", "end step", "draw"}));
}

TEST(RunStep, ARoomChangeInBeginStepEndsTheStepAndTheRoomChangesAfterTheFrame)
{
    RunHarness h;
    bool leave = false;
    int32_t begin = h.Code("begin step", [&](CInstance*, CInstance*) {
        if (leave) New_Room = 1;
    });
    gdw::Object o("obj");
    o.On(gdw::kEvStep, 1, begin)
        .On(gdw::kEvAlarm, 0, h.Code("alarm"))
        .On(gdw::kEvStep, 0, h.Code("step"))
        .On(gdw::kEvStep, 2, h.Code("end step"))
        .On(gdw::kEvDraw, 0, h.Code("draw"))
        .On(gdw::kEvOther, 5, h.Code("room end"))
        .On(gdw::kEvOther, 4, h.Code("room start"));
    int32_t obj = h.AddObject(o);
    h.AddRoom(MakeRoom("rm_a", {Placed(obj, 100001)}));
    h.AddRoom(MakeRoom("rm_b", {Placed(obj, 100002)}));
    h.game.header.lastInstanceId = 100002;
    ASSERT_TRUE(h.Start());
    h.Find(100001)->i_timer[0] = 1;
    h.Tick();
    int presented = GR_Frame_Calls().presented;
    int draws = Room_DrawCount();
    int steps = g_StepCounter;
    h.ClearEvents();

    leave = true;
    h.Tick();
    // Nothing after Begin Step: no alarm, step, end step or draw; the frame
    // is not shown and the step is not counted.  The change is made after
    // the frame.
    EXPECT_EQ(Trace(h), (Events{"begin step@100001", "room end@100001", "room start@100002"}));
    EXPECT_EQ(GR_Frame_Calls().presented, presented);
    EXPECT_EQ(GR_Frame_Calls().ended, presented + 1);
    EXPECT_EQ(Room_DrawCount(), draws);
    EXPECT_EQ(g_StepCounter, steps);
    EXPECT_EQ(Current_Room, 1);
    EXPECT_EQ(New_Room, ROOM_CHANGE_NONE);
}

TEST(RunStep, GameEndStopsAfterItsStageAndPresentsTheLastFrame)
{
    RunHarness h;
    int32_t step = h.Code("step", [](CInstance*, CInstance*) { New_Room = ROOM_CHANGE_END_GAME; });
    gdw::Object o("obj");
    o.On(gdw::kEvStep, 1, h.Code("begin step")).On(gdw::kEvStep, 0, step).On(gdw::kEvStep, 2, h.Code("end step"));
    o.On(gdw::kEvDraw, 0, h.Code("draw"));
    int32_t obj = h.AddObject(o);
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}, 30));
    ASSERT_TRUE(h.Start());
    int presented = GR_Frame_Calls().presented;
    EXPECT_EQ(Run_Tick(), 60);
    EXPECT_EQ(h.Labels(), (Events{"begin step", "step"}));
    EXPECT_EQ(GR_Frame_Calls().presented, presented + 1) << "the code is negative: the frame is shown";
    EXPECT_FALSE(h.Running());
}

TEST(RunStep, APausedTickRunsNoStepButCountsFramesAndRunsTheAudio)
{
    RunHarness h;
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, h.Code("step")));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}, 60));
    ASSERT_TRUE(h.Start());
    int sound = SoundTick_Count();
    int started = GR_Frame_Calls().started;
    g_Paused = true;
    h.Tick(150);  // two and a half seconds at 60 frames per second
    EXPECT_TRUE(h.Events().empty());
    EXPECT_EQ(g_StepCounter, 0);
    EXPECT_EQ(GR_Frame_Calls().started, started) << "no frame begins";
    EXPECT_EQ(SoundTick_Count(), sound + 150);
    EXPECT_EQ(g_Fps, 60);
    g_Paused = false;
    h.Tick();
    EXPECT_EQ(h.Labels(), (Events{"step"}));
}

// The frame wait's sleep margin: 250 us unless -sleepmargin gives one (in
// milliseconds, 0 .. 1000).
TEST(RunStep, TheSleepMarginComesFromTheSwitch)
{
    const StoredSwitches saved = g_StoredSwitches;
    const struct {
        bool given;
        int margin;
        int64_t expected;
    } cases[] = {{false, 10, 250}, {true, 4, 4000}, {true, 0, 0}, {true, -3, 0}, {true, 5000, 1000000}};
    for (const auto& c : cases) {
        g_StoredSwitches.sleepMarginGiven = c.given;
        g_StoredSwitches.sleepMargin = c.margin;
        EXPECT_EQ(Run_SleepMargin(), c.expected) << c.given << " " << c.margin;
    }
    g_StoredSwitches = saved;
}

TEST(RunStep, TheFirstTickAfterStartIsExactlyOneStep)
{
    RunHarness h;
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, h.Code("step")));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}, 60));
    ASSERT_TRUE(h.Start());
    // However long start-up took, one tick is one step; a late frame just
    // does not wait.
    h.Advance(5 * 1000000);
    h.Tick();
    EXPECT_EQ(h.Labels(), (Events{"step"}));
    EXPECT_TRUE(h.Waits().empty());
    h.Tick();
    EXPECT_EQ(h.Labels(), (Events{"step", "step"}));
    ASSERT_EQ(h.Waits().size(), 1u);
    EXPECT_EQ(h.Waits().back(), 16666);
}

// -playbackspeed with -playback: every step's delta_time is one frame's time
// however long the frame really took, and the real wait is the frame time
// divided by the speed less the frame's work (none at speed 0); fps_real
// still tells the real time of the work.  Without -playback the switch does
// nothing.
TEST(RunStep, APlaybackAtItsOwnSpeedStepsOneFrameTimeAFrame)
{
    struct Case {
        std::vector<std::string> switches;
        int64_t work;  // real time each frame's step takes
        int64_t delta;
        std::vector<int64_t> waits;
    };
    const std::vector<Case> cases = {
        {{"-playback", "none.rec", "-playbackspeed", "0"}, 7000, 16666, {}},
        {{"-playback", "none.rec", "-playbackspeed", "0"}, 40000, 16666, {}},
        {{"-playback", "none.rec", "-playbackspeed", "2"}, 7000, 16666, {1333, 1333, 1333}},
        {{"-playbackspeed", "0"}, 7000, 16666, {9666, 9666, 9666}},
        {{"-playbackspeed", "0"}, 40000, 40000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches.size() == 4 ? "playback at " + c.switches[3] : "no playback");
        SCOPED_TRACE(c.work);
        RunHarness h;
        h.AddRoom(MakeRoom("rm", {}, 60));
        ASSERT_TRUE(h.Start(c.switches));
        h.Tick();  // the first frame: no step before it to measure from
        const size_t before = h.Waits().size();
        for (int frame = 0; frame < 3; ++frame) {
            h.Advance(c.work);
            h.Tick();
            EXPECT_EQ(g_StepDeltaTime, c.delta) << "frame " << frame;
            EXPECT_NEAR(g_FpsReal, 1000000.0 / double(c.work), 0.01) << "fps_real: the real time of the work";
        }
        EXPECT_EQ(std::vector<int64_t>(h.Waits().begin() + long(before), h.Waits().end()), c.waits);
    }
}

// A playback run on the frame clock says its start time of day; given one
// (-playbackstart), its time of day starts there and moves one frame's time
// a frame, so a run given the start of another sees the same times (and the
// seeds the game takes from them) at the same steps.  Without the frame
// clock the switch is left out, saying so; the steps run and the room
// changes made are counted from the process's start.
TEST(RunStep, APlaybackSaysItsStartTimeAndStartsAtOneGiven)
{
    {
        RunHarness h;
        h.AddRoom(MakeRoom("rm", {}, 60));
        ASSERT_TRUE(h.Start({"-playback", "none.rec", "-playbackspeed", "0", "-playbackstart", "1700000000000000"}));
        EXPECT_NE(h.Console().find("Playback start time: 1700000000000000 (-playbackstart 1700000000000000 plays"),
                  std::string::npos)
            << h.Console();
        EXPECT_EQ(Clock_TimeOfDay(), 1700000000000000);
        const int64_t steps = g_StepsRun;
        h.Tick(3);
        EXPECT_EQ(g_StepsRun, steps + 3);
        EXPECT_EQ(Clock_TimeOfDay(), 1700000000000000 + 3 * 16666);
    }
    {
        // Its own start: the time of day now, printed.
        RunHarness h;
        h.AddRoom(MakeRoom("rm", {}, 60));
        ASSERT_TRUE(h.Start({"-playback", "none.rec", "-playbackspeed", "2"}));
        const int64_t start = Clock_FrameClockStartTimeOfDay();
        EXPECT_NEAR(double(start) / 1e6, double(time(nullptr)), 60.0);
        EXPECT_NE(h.Console().find("Playback start time: " + std::to_string(start) + " "), std::string::npos)
            << h.Console();
    }
    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{"-playbackstart", "1700000000000000"},
          std::vector<std::string>{"-playback", "none.rec", "-playbackstart", "1700000000000000"}}) {
        RunHarness h;
        h.AddRoom(MakeRoom("rm", {}, 60));
        ASSERT_TRUE(h.Start(switches));
        EXPECT_NE(h.Console().find("-playbackstart needs -playback and -playbackspeed: left out"), std::string::npos)
            << h.Console();
        EXPECT_EQ(h.Console().find("Playback start time"), std::string::npos);
        EXPECT_GT(Clock_TimeOfDay(), 1700000000000000 + int64_t(3600) * 24 * 365 * 1000000) << "the real time";
    }
}

TEST(RunStep, FramesWaitOutTheRoomSpeedsBudget)
{
    RunHarness h;
    h.AddRoom(MakeRoom("rm", {}, 30));
    ASSERT_TRUE(h.Start());
    h.Tick();
    EXPECT_EQ(h.Waits().back(), 33333) << "a whole frame's budget when no time went by";
    h.Advance(10000);  // a step that took 10 ms
    h.Tick();
    EXPECT_EQ(h.Waits().back(), 23333);
    h.Advance(50000);  // later than the budget: no wait
    size_t waits = h.Waits().size();
    h.Tick();
    EXPECT_EQ(h.Waits().size(), waits);
    h.Advance(-3 * 1000000);  // the clock went back: elapsed counts as 0
    h.Tick();
    EXPECT_EQ(h.Waits().back(), 33333);

    // Without frame pacing nothing waits.
    g_FramePacing = false;
    waits = h.Waits().size();
    h.Tick(5);
    EXPECT_EQ(h.Waits().size(), waits);
    EXPECT_EQ(g_StepCounter, 9);
}

TEST(RunStep, FramesPerSecondCountsTheFramesOfTheLastWholeSecond)
{
    RunHarness h;
    h.AddRoom(MakeRoom("rm", {}, 30));
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(g_Fps, 0);
    h.Tick(100);  // a little over three seconds at 30 frames per second
    EXPECT_EQ(g_Fps, 30);
    // Slow frames: 10 per second.
    for (int i = 0; i < 40; ++i) {
        h.Advance(100000);
        h.Tick();
    }
    EXPECT_EQ(g_Fps, 10);
}

TEST(RunStep, ARoomSpeedOfZeroIsRepairedToOne)
{
    RunHarness h;
    h.AddRoom(MakeRoom("rm", {}, 0));
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(Run_Tick(), 1);
    EXPECT_EQ(Run_Room->m_speed, 1);
    EXPECT_EQ(h.Waits().back(), 1000000) << "one frame per second";
    Run_Room->m_speed = -5;
    EXPECT_EQ(Run_Tick(), 1);
    EXPECT_EQ(Run_Room->m_speed, 1);
}

TEST(RunStep, WithTheDrawSwitchOffStepsRunButNothingIsDrawnOrShown)
{
    RunHarness h;
    int32_t obj = h.AddObject(
        gdw::Object("obj").On(gdw::kEvStep, 0, h.Code("step")).On(gdw::kEvDraw, 0, h.Code("draw")));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    g_DrawEnabled = false;
    int presented = GR_Frame_Calls().presented;
    int ended = GR_Frame_Calls().ended;
    h.Tick(3);
    EXPECT_EQ(h.Labels(), (Events{"step", "step", "step"}));
    EXPECT_EQ(GR_Frame_Calls().presented, presented);
    EXPECT_EQ(GR_Frame_Calls().ended, ended + 3);
}

TEST(RunStep, AnInstanceCreatedInAStepEventGetsEndStepButNotThatStep)
{
    RunHarness h;
    int32_t objB = -1;
    int32_t stepA = h.Code("a step", [&](CInstance*, CInstance*) {
        if (g_StepCounter == 0) RunHarness::Create(objB, 0, 0);
    });
    int32_t objA = h.AddObject(gdw::Object("obj_a").On(gdw::kEvStep, 0, stepA));
    objB = h.AddObject(gdw::Object("obj_b")
                           .On(gdw::kEvCreate, 0, h.Code("b create"))
                           .On(gdw::kEvStep, 0, h.Code("b step"))
                           .On(gdw::kEvStep, 2, h.Code("b end step")));
    h.AddRoom(MakeRoom("rm", {Placed(objA, 100001)}));
    ASSERT_TRUE(h.Start());
    h.Tick();
    EXPECT_EQ(h.LabelsInStep(0), (Events{"a step", "b create", "b end step"}));
    h.Tick();
    EXPECT_EQ(h.LabelsInStep(1), (Events{"a step", "b step", "b end step"}));
}

TEST(RunStep, TheDisplayResetCountdownAsksForAResetWhenItRunsOut)
{
    RunHarness h;
    h.AddRoom(MakeRoom("rm"));
    ASSERT_TRUE(h.Start());
    g_DisplayResetCountdown = 3;
    h.Tick();
    h.Tick();
    EXPECT_EQ(GR_Frame_Calls().resetsPending, 2);
    EXPECT_EQ(GR_Frame_Calls().resets, 0);
    h.Tick(2);
    EXPECT_EQ(GR_Frame_Calls().resets, 1);
    EXPECT_EQ(g_DisplayResetCountdown, 0);
}

TEST(RunStep, AStopRequestEndsTheRunAfterTheFrame)
{
    RunHarness h;
    int32_t step = h.Code("step", [](CInstance*, CInstance*) { New_Room = ROOM_CHANGE_STOP_RUN; });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step).On(gdw::kEvStep, 2, h.Code("end")));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    h.Tick(3);
    EXPECT_EQ(h.Labels(), (Events{"step"}));
    EXPECT_FALSE(h.Running());
}

TEST(RunStep, LayerModePacesByTheFrameTimer)
{
    RunHarness h;
    h.game.header.layerMode = 2;
    h.game.header.gameSpeed = 30.0f;
    h.AddRoom(MakeRoom("rm", {}, 60));
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(Run_Tick(), 30) << "the frame timer's rate, not the room speed";
    EXPECT_EQ(h.Waits().back(), 33333);
    // A timer without a rate runs on the wall clock: no wait at all.
    g_FrameTimer.rate = 0.0;
    size_t waits = h.Waits().size();
    h.Tick(3);
    EXPECT_EQ(h.Waits().size(), waits);
    EXPECT_EQ(g_StepCounter, 4);
}

TEST(RunStep, BackgroundsScrollOncePerStep)
{
    RunHarness h;
    gdw::Room room = MakeRoom("rm");
    room.backgrounds[2].hspeed = 3;
    room.backgrounds[2].vspeed = -1;
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    h.Tick(4);
    EXPECT_FLOAT_EQ(Run_Room->m_pBackgrounds[2]->x, 12);
    EXPECT_FLOAT_EQ(Run_Room->m_pBackgrounds[2]->y, -4);
}

TEST(RunStep, AnUnknownRoomCodeIsDroppedAfterTheFrame)
{
    RunHarness h;
    bool once = true;
    int32_t step = h.Code("step", [&once](CInstance*, CInstance*) {
        if (once) New_Room = ROOM_CHANGE_LOAD_GAME;
        once = false;
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step).On(gdw::kEvStep, 2, h.Code("end")));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    h.Tick(2);
    // The first step ends at its Step stage; the code is not kept pending, so
    // the next step runs whole.
    EXPECT_EQ(h.Labels(), (Events{"step", "step", "end"}));
    EXPECT_EQ(New_Room, ROOM_CHANGE_NONE);
    EXPECT_TRUE(h.Running());
}

}  // namespace
