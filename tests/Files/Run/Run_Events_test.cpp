// The event passes: alarms, timelines, keyboard, mouse, other events, the
// asynchronous pump, end of path; what each raises on which step.

#include <string>
#include <utility>
#include <vector>

#include "Files/IO/IO_Async.h"
#include "Files/Object/Object_Event.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/DS_Map.h"
#include "run_test_support.h"

namespace {

using namespace RunTestSupport;
using Events = std::vector<std::string>;

// Drives a RunHarness through whole steps and checks which event handlers fire, on which step and
// for which instance: alarms, timeline moments, keyboard and mouse input, outside-room and
// outside-view checks, posted asynchronous results with their maps, and end of path. Each test
// builds objects whose handlers are labelled code, places them in a room and calls Start. Most
// tests then clear the events Start raised, tick, and compare the recorded labels, steps, subtypes
// or instance ids. Several tests read or set runner globals between ticks (Run_Room, g_AsyncLoad,
// AsyncRequestList), so the order of ticks and pokes is part of what is tested.
TEST(RunEvents, AlarmsCountDownOnlyWithAHandlerAndFireWhenTheyReachZero)
{
    RunHarness h;
    int32_t create = h.Code("create", [](CInstance* self, CInstance*) {
        self->i_timer[0] = 1;  // fires in the first step
        self->i_timer[1] = 0;  // never fires
        self->i_timer[2] = 3;  // fires in the third step
        self->i_timer[5] = 2;  // no handler: stays
    });
    int32_t again = h.Code("alarm 2", [](CInstance* self, CInstance*) { self->i_timer[2] = 1; });
    gdw::Object o("obj");
    o.On(gdw::kEvCreate, 0, create)
        .On(gdw::kEvAlarm, 0, h.Code("alarm 0"))
        .On(gdw::kEvAlarm, 1, h.Code("alarm 1"))
        .On(gdw::kEvAlarm, 2, again);
    int32_t obj = h.AddObject(o);
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    // Clearing after Start drops the Create event, so the first ticked step is recorded as step 0;
    // alarm 0, set to 1, fires there.
    h.ClearEvents();
    h.Tick(5);
    // Only label and step are compared: alarm 2, set to 3, first fires on step 2, the third tick.
    std::vector<std::pair<std::string, int32_t>> fired;
    for (const RunTest::EventRecord& e : h.Events()) fired.emplace_back(e.label, e.step);
    // Set to 1 inside its own event, alarm 2 fires again in the next step.
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, int32_t>>{
                         {"alarm 0", 0}, {"alarm 2", 2}, {"alarm 2", 3}, {"alarm 2", 4}}));
    CInstance* inst = h.Find(100001);
    // A fired alarm ends at -1, and so does one set to 0; alarm 5 has no handler, so it is never
    // counted down and keeps its 2.
    EXPECT_EQ(inst->i_timer[0], -1);
    EXPECT_EQ(inst->i_timer[1], -1);
    EXPECT_EQ(inst->i_timer[5], 2);
}

TEST(RunEvents, TimelineMomentsRunOnTheStepsTheirPositionsPassAndLoop)
{
    // Each case sets the timeline fields in Create and lists the (step, moment time) pairs
    // expected over 13 ticks of a timeline with moments at 0, 5 and 10; looping at speed 1 reruns
    // moment 0 on step 11, after moment 10 on step 10.
    struct Case {
        const char* name;
        float speed;
        float position;
        bool loop;
        std::vector<std::pair<int32_t, int32_t>> fired;  // (step, moment time)
    };
    const std::vector<Case> cases = {
        {"speed 1 looping", 1.0f, 0.0f, true, {{0, 0}, {5, 5}, {10, 10}, {11, 0}}},
        {"speed 1 once", 1.0f, 0.0f, false, {{0, 0}, {5, 5}, {10, 10}}},
        {"speed 2 from 1", 2.0f, 1.0f, false, {{2, 5}, {4, 10}}},
        // Speed 0: a position moved by code runs the moments it jumped over.
        {"speed 0 after a jump", 0.0f, 7.0f, false, {{0, 0}, {0, 5}}},
        {"backwards from 10", -6.0f, 10.0f, false, {{0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunHarness h;
        // Capturing c by reference holds because the harness and its handlers live only within
        // this loop iteration.
        int32_t create = h.Code("create", [&c](CInstance* self, CInstance*) {
            // Timeline 0 is the only timeline added below, so it is tl.
            self->i_timelineindex = 0;
            self->i_timelinerunning = true;
            self->i_timelinespeed = c.speed;
            self->i_timelineposition = c.position;
            self->i_timelineloop = c.loop;
        });
        int32_t moment = h.Code("moment");
        gdw::Timeline timeline;
        timeline.name = std::string("tl");
        for (int32_t t : {0, 5, 10}) timeline.moments.push_back(gdw::Moment(t, moment));
        h.AddTimeline(timeline);
        int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvCreate, 0, create));
        h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
        ASSERT_TRUE(h.Start());
        h.ClearEvents();
        h.Tick(13);
        std::vector<std::pair<int32_t, int32_t>> fired;
        for (const RunTest::EventRecord& e : h.Events()) {
            // Every recorded event must be a timeline moment, type 100000, with the moment's time
            // as its subtype.
            EXPECT_EQ(e.type, 100000);
            fired.emplace_back(e.step, e.subtype);
        }
        EXPECT_EQ(fired, c.fired);
    }
}

TEST(RunEvents, KeysRaiseKeyboardPressAndReleaseEventsOnTheirSteps)
{
    RunHarness h;
    // 200 lies above the 128 limit named below, so it tests the codes with no lists of their own.
    constexpr int kA = 65, kHigh = 200;
    gdw::Object o("obj");
    o.On(gdw::kEvKeyboard, kA, h.Code("hold A"))
        .On(gdw::kEvKeyPress, kA, h.Code("press A"))
        .On(gdw::kEvKeyRelease, kA, h.Code("release A"))
        .On(gdw::kEvKeyboard, 1, h.Code("any key"))
        .On(gdw::kEvKeyPress, 0, h.Code("no press"))
        .On(gdw::kEvKeyboard, kHigh, h.Code("hold 200"))
        .On(gdw::kEvKeyPress, kHigh, h.Code("press 200"));
    int32_t obj = h.AddObject(o);
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());

    // With no key down, only the key-press handler of subtype 0 fires; it fires on every step in
    // which no key is newly pressed.
    h.Tick();
    EXPECT_EQ(h.LabelsInStep(0), (Events{"no press"}));
    h.KeyDown(kA);
    h.Tick(3);
    // The first step with A down raises hold, press and the any-key hold; the later steps with A
    // still down raise no press, so "no press" returns.
    EXPECT_EQ(h.LabelsInStep(1), (Events{"hold A", "press A", "any key"}));
    EXPECT_EQ(h.LabelsInStep(2), (Events{"hold A", "any key", "no press"}));
    EXPECT_EQ(h.LabelsInStep(3), (Events{"hold A", "any key", "no press"}));
    h.KeyUp(kA);
    h.Tick();
    EXPECT_EQ(h.LabelsInStep(4), (Events{"release A", "no press"}));
    // Key codes above 128 have no event lists: only "any key" notices 200.
    h.KeyDown(kHigh);
    h.Tick();
    // "no press" stays silent here: pressing 200 still counts as a new press, although its own
    // handlers do not fire.
    EXPECT_EQ(h.LabelsInStep(5), (Events{"any key"}));
}

TEST(RunEvents, MouseEventsGoToTheInstanceUnderThePointerOrToAll)
{
    RunHarness h;
    int32_t sprite = h.AddSprite("spr", 20, 20, 1);
    gdw::Object o("obj");
    o.sprite = sprite;
    o.On(gdw::kEvMouse, 4, h.Code("left pressed here"))
        .On(gdw::kEvMouse, 12, h.Code("any pressed"))
        .On(gdw::kEvMouse, 53, h.Code("global left pressed"))
        .On(gdw::kEvMouse, 54, h.Code("global right pressed"))
        .On(gdw::kEvMouse, 3, h.Code("no button here"))
        .On(gdw::kEvMouse, 10, h.Code("enter"))
        .On(gdw::kEvMouse, 11, h.Code("leave"))
        .On(gdw::kEvMouse, 60, h.Code("wheel up"));
    int32_t obj = h.AddObject(o);
    // The two instances, with 20 by 20 boxes, sit at (100, 100) and (300, 300), so the pointer at
    // (110, 110) is over the first only.
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001, 100, 100), Placed(obj, 100002, 300, 300)}));
    h.game.header.lastInstanceId = 100002;
    // A window of the room's size: window pixels are room positions.
    h.game.header.windowWidth = 640;
    h.game.header.windowHeight = 480;
    ASSERT_TRUE(h.Start());

    h.MouseMove(110, 110);
    h.Tick();
    // Only the first instance is under the pointer: it gets the no-button event and, having just
    // been entered, the enter event.
    EXPECT_EQ(Trace(h), (Events{"no button here@100001", "enter@100001"}));
    h.ClearEvents();
    // Two buttons pressed in one step: the any-button event twice.
    h.MouseButton(1, true);
    h.MouseButton(2, true);
    h.Tick();
    // The any-button and global events reach both instances, whatever the pointer is over, and the
    // left button's events all come before the right's.
    EXPECT_EQ(Trace(h), (Events{"left pressed here@100001", "any pressed@100001", "any pressed@100002",
                                "global left pressed@100001", "global left pressed@100002", "any pressed@100001",
                                "any pressed@100002", "global right pressed@100001",
                                "global right pressed@100002"}));
    h.ClearEvents();
    h.MouseButton(1, false);
    h.MouseButton(2, false);
    // Moving to (310, 305) puts the pointer over the second instance, which is entered while the
    // first is left; the wheel event goes to both.
    h.MouseMove(310, 305);
    h.Wheel(true);
    h.Tick();
    EXPECT_EQ(Trace(h), (Events{"no button here@100002", "enter@100002", "leave@100001", "wheel up@100001",
                                "wheel up@100002"}));
}

TEST(RunEvents, OutsideRoomFiresOncePerExitAndBoundaryEveryStep)
{
    RunHarness h;
    int32_t create = h.Code("create", [](CInstance* self, CInstance*) { self->i_hspeed = -2; });
    gdw::Object o("obj");
    o.On(gdw::kEvCreate, 0, create)
        .On(gdw::kEvOther, 0, h.Code("outside"))
        .On(gdw::kEvOther, 1, h.Code("boundary"));
    int32_t obj = h.AddObject(o);
    // The instance has no sprite, so its position alone decides inside or outside.
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001, 3, 10)}));
    ASSERT_TRUE(h.Start());
    h.ClearEvents();
    h.Tick(4);  // x: 1, -1, -3, -5
    EXPECT_EQ(h.Labels(), (Events{"outside", "boundary", "boundary", "boundary"}));
    // Step 1, the second tick, is the first with x below 0.
    EXPECT_EQ(h.Events()[0].step, 1);
    h.ClearEvents();
    h.Find(100001)->i_hspeed = 4;
    h.Tick(2);  // -1, 3: back inside
    h.Find(100001)->i_hspeed = -4;
    h.Tick(2);  // -1: out again
    // Coming back inside and leaving again raises the outside event a second time, once for that
    // exit.
    EXPECT_EQ(h.Labels(), (Events{"boundary", "outside", "boundary", "boundary"}));
}

TEST(RunEvents, OutsideAViewFiresEveryStepWhileOutside)
{
    RunHarness h;
    gdw::Object o("obj");
    o.On(gdw::kEvOther, 40, h.Code("outside view 0")).On(gdw::kEvOther, 51, h.Code("boundary view 1"));
    int32_t obj = h.AddObject(o);
    // View 0 covers x 0 to 100 and view 1 covers x 100 to 150.
    gdw::Room room = MakeRoom("rm", {Placed(obj, 100001, 150, 10)});
    room.enableViews = true;
    room.views[0].visible = true;
    room.views[0].width = 100;
    room.views[0].height = 100;
    room.views[1].visible = true;
    room.views[1].x = 100;
    room.views[1].width = 50;
    room.views[1].height = 100;
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    // Start's events are not cleared: the object has no Create handler, so only view events are
    // recorded.
    h.Tick(2);
    // x = 150 lies outside view 0 and on view 1's right edge (not beyond).
    EXPECT_EQ(h.Labels(), (Events{"outside view 0", "outside view 0"}));
    h.ClearEvents();
    h.Find(100001)->i_x = 151;
    h.Tick();
    EXPECT_EQ(h.Labels(), (Events{"outside view 0", "boundary view 1"}));
    // With views disabled, neither view event is raised.
    Run_Room->m_enableViews = false;
    h.ClearEvents();
    h.Tick();
    EXPECT_TRUE(h.Events().empty());
}

TEST(RunEvents, AsynchronousResultsAreRaisedInOrderWithTheirMapAsAsyncLoad)
{
    RunHarness h;
    std::vector<int32_t> seen;
    // Subtypes 70 and 62 share this handler, which records async_load as it is during each event.
    int32_t handler = h.Code("async", [&](CInstance*, CInstance*) { seen.push_back(g_AsyncLoad); });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvOther, 70, handler).On(gdw::kEvOther, 62, handler));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());

    int first = DsMap_Create(), second = DsMap_Create();
    AsyncEvent_PostMap(first, 70);
    AsyncEvent_PostMap(second, 70);
    AsyncEvent_PostMap(DsMap_Create(), 65);  // a network subtype: raised by the network layer, not here
    h.Tick();
    // Both maps are raised in the order posted, each seen as g_AsyncLoad during its own event; the
    // subtype-65 post raises nothing here, since no 65 handler is defined.
    EXPECT_EQ(seen, (std::vector<int32_t>{first, second}));
    EXPECT_EQ(DsMap_Get(first), nullptr) << "destroyed after its event";
    EXPECT_EQ(DsMap_Get(second), nullptr);
    // After the events g_AsyncLoad is back at -1 and the request list is empty.
    EXPECT_EQ(g_AsyncLoad, -1);
    EXPECT_EQ(AsyncRequestList, nullptr);

    // A result that stores no map: async_load stays -1 during the event.
    seen.clear();
    // The callback's return value, 62, is the subtype the result is raised as.
    auto noMap = [](HTTP_REQ_CONTEXT*, void*, int*) { return 62; };
    HTTP_REQ_CONTEXT* done = new HTTP_REQ_CONTEXT("http://x/", 0, noMap, nullptr, nullptr, false);
    done->m_state = ASYNC_STATE_COMPLETE;
    // A transfer in progress reports a map of five entries every step.
    int progressMap = -2;
    HTTP_REQ_CONTEXT* loading = new HTTP_REQ_CONTEXT("http://y/", 16, noMap, nullptr, nullptr, true);
    loading->m_state = ASYNC_STATE_RECEIVING;
    loading->m_received = 7;
    h.Tick();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], -1);
    progressMap = seen[1];
    EXPECT_GE(progressMap, 0);
    EXPECT_EQ(DsMap_Get(progressMap), nullptr) << "the progress map goes after its event";
    // The completed request is gone from the list while the receiving one stays at its head.
    EXPECT_EQ(AsyncRequestList, loading) << "still receiving";
    h.Tick();
    // The transfer still receiving raises one more progress event on the next step.
    EXPECT_EQ(seen.size(), 3u);
}

TEST(RunEvents, TheProgressMapHoldsTheTransferState)
{
    RunHarness h;
    std::vector<std::string> entries;
    int32_t handler = h.Code("progress", [&](CInstance*, CInstance*) {
        CDS_Map* map = DsMap_Get(g_AsyncLoad);
        // A failed ASSERT here returns only from this lambda, not from the test.
        ASSERT_NE(map, nullptr);
        for (const char* key : {"id", "status", "url", "contentLength", "sizeDownloaded"}) {
            CDS_MapNode* node = map->FindText(key);
            ASSERT_NE(node, nullptr) << key;
            const RValue* v = &node->m_value;
            // String values are copied from their ref string and numbers are truncated to int, so
            // 250 prints as "250".
            entries.push_back(key + std::string("=") +
                              ((v->kind & KIND_MASK) == VALUE_STRING ? std::string(v->pRefString->m_pString)
                                                                      : std::to_string(int(v->val))));
        }
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvOther, 62, handler));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    auto result = [](HTTP_REQ_CONTEXT*, void*, int*) { return 62; };
    HTTP_REQ_CONTEXT* loading = new HTTP_REQ_CONTEXT("http://host/file", 0, result, nullptr, nullptr, false);
    loading->m_state = ASYNC_STATE_RECEIVING;
    loading->m_contentLength = 1000;
    loading->m_received = 250;
    h.Tick();
    // Status is 1 while receiving, the length and count come from the context's fields, and the id
    // is the one the context was given.
    EXPECT_EQ(entries, (Events{"id=" + std::to_string(loading->m_id), "status=1", "url=http://host/file",
                               "contentLength=1000", "sizeDownloaded=250"}));
}

TEST(RunEvents, EndOfPathFiresWhenAnInstanceReachesTheEndOfItsPath)
{
    RunHarness h;
    int32_t path = h.AddPath({{0, 0}, {10, 0}});
    int32_t create = h.Code("create", [path](CInstance* self, CInstance*) { self->SetPath(path, 4, 1, 0, false, 0); });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvCreate, 0, create).On(gdw::kEvOther, 8, h.Code("end")));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    h.ClearEvents();
    h.Tick(5);
    // The path runs from (0, 0) to (10, 0), and the instance is set on it in Create.
    ASSERT_EQ(h.Labels(), (Events{"end"}));
    EXPECT_EQ(h.Events()[0].step, 2) << "4, 8, then the end at 10";
    EXPECT_FLOAT_EQ(h.Find(100001)->i_x, 10);
    // At the end the instance stays at x 10 and has no path any more.
    EXPECT_EQ(h.Find(100001)->i_pathindex, -1);
}

TEST(RunEvents, AShapedInstanceIsOutsideOnlyWhenItsWholeBoxIs)
{
    RunHarness h;
    int32_t sprite = h.AddSprite("spr", 20, 20, 1);  // box 0..19 from the position
    gdw::Object o("obj");
    o.sprite = sprite;
    o.On(gdw::kEvOther, 0, h.Code("outside")).On(gdw::kEvOther, 1, h.Code("boundary"));
    int32_t obj = h.AddObject(o);
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001, 10, 10)}));
    ASSERT_TRUE(h.Start());
    CInstance* inst = h.Find(100001);
    struct Case {
        float x;
        Events expected;
    };
    // The cases run in order on the same instance, so each expectation depends on the case before:
    // -30 raises no outside event because -21 had already left.
    const std::vector<Case> cases = {
        {10, {}},                          // inside
        {-5, {"boundary"}},                // across the left edge
        {-19, {"boundary"}},               // box right at 0: still touching
        {-21, {"outside", "boundary"}},    // box right at -2
        {-30, {"boundary"}},               // still outside: once per exit
        {630, {"boundary"}},               // across the right edge (640)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        inst->SetPosition(c.x, 10);
        h.ClearEvents();
        h.Tick();
        EXPECT_EQ(h.Labels(), c.expected);
    }
}

}  // namespace
