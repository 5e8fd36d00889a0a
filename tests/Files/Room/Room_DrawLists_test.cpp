// The draw stage's lists on generated games: a draw event pass visits only
// the instances whose object (or an ancestor) has the handler, in drawing
// order, and the lists follow every change that could leave them stale:
// instances made, destroyed, changed into another object, deactivated and
// activated again, moved in depth, parents given and taken at run time, and
// handlers that change the room in the middle of a pass.  After every frame
// the lists must hold exactly what a walk of the active list would find.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_DrawLists.h"
#include "tests/Files/Function/game_test_support.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

using namespace RunTestSupport;
using Events = std::vector<std::string>;

constexpr uint32_t kDraw = gdw::kEvDraw;
constexpr uint32_t kGui = 64, kGuiBegin = 74;

// "label@id" of the events recorded in the last frame only.
Events TraceOf(const RunHarness& h, const std::string& label)
{
    Events out;
    for (const RunTest::EventRecord& e : h.Events())
        if (e.label == label) out.push_back(e.label + "@" + std::to_string(e.self));
    return out;
}

// What a walk of the whole active list, from the last instance, would run
// for a draw event: the drawable instances whose object has the handler.
Events Walk(const std::string& label, int slot)
{
    Events out;
    for (CInstance* inst = Run_Room->m_Active.last; inst; inst = inst->i_active_prev) {
        if (inst->i_marked || inst->i_deactivated || !inst->i_visible) continue;
        if (Object_DrawHandlers(inst->i_object) & (1u << slot)) out.push_back(label + "@" + std::to_string(inst->i_id));
    }
    return out;
}

void SetDepth(CInstance* inst, float depth)
{
    inst->i_depth = depth;
    PendingDepthChanges.Add(inst);
}

void Deactivate(CInstance* inst, bool off)
{
    inst->i_deactivated = off;
    PendingActivations.Add(inst);
}

class DrawLists : public ::testing::Test {
protected:
    RunHarness h;
    int32_t gui = -1, plain = -1, child = -1;

    // obj_gui (depth 10) has a Draw GUI handler, obj_child (depth -10)
    // inherits it, obj_plain (depth 0) has none.
    void Objects()
    {
        gdw::Object g("obj_gui");
        g.depth = 10;
        g.On(kDraw, kGui, h.Code("gui"));
        gui = h.AddObject(g);
        gdw::Object p("obj_plain");
        plain = h.AddObject(p);
        gdw::Object c("obj_child");
        c.depth = -10;
        c.parent = gui;
        child = h.AddObject(c);
    }
    std::vector<RoomDrawEntry> Listed(int slot) { return RoomDrawLists_Get(Run_Room, slot); }
};

TEST_F(DrawLists, APassVisitsOnlyTheInstancesWithTheHandlerHighestDepthFirst)
{
    Objects();
    std::vector<gdw::RoomInstance> placed = {Placed(gui, 100001), Placed(plain, 100002), Placed(child, 100003),
                                             Placed(gui, 100004)};
    for (int i = 0; i < 40; ++i) placed.push_back(Placed(plain, 100005 + i));
    h.AddRoom(MakeRoom("rm", placed));
    h.game.header.lastInstanceId = 100044;
    ASSERT_TRUE(h.Start());
    h.ClearEvents();
    h.Tick();
    EXPECT_EQ(TraceOf(h, "gui"), (Events{"gui@100004", "gui@100001", "gui@100003"}))
        << "depth 10 first, the later of equal depths first, the inherited handler last";
    const int slot = Event_DrawSlot(int(kGui));
    ASSERT_EQ(Listed(slot).size(), 3u);
    EXPECT_EQ(Listed(slot)[0].instance->i_id, 100003) << "in the order of the active list";
    EXPECT_TRUE(Listed(Event_DrawSlot(0)).empty()) << "nothing has a Draw handler";
    EXPECT_TRUE(RoomDrawLists_Check(Run_Room));
}

TEST_F(DrawLists, TheListsFollowInstancesMadeDestroyedChangedMovedAndDeactivated)
{
    Objects();
    int frame = 0;
    CInstance* made = nullptr;
    const int32_t driver = h.AddObject(gdw::Object("obj_driver").On(gdw::kEvStep, 0, h.Code("drive", [&](CInstance*, CInstance*) {
        switch (frame) {
        case 1: made = RunHarness::Create(gui, 0, 0); break;                   // made
        case 2: h.Find(100002)->SetObjectIndex(gui); break;                    // instance_change into it
        case 3: SetDepth(h.Find(100001), -50); break;                          // moved in depth
        case 4: Deactivate(h.Find(100004), true); break;                       // deactivated
        case 5: Deactivate(h.Find(100004), false); break;                      // activated again
        case 6: RunHarness::Destroy(made); break;                              // destroyed
        case 7: h.Find(100003)->SetObjectIndex(plain); break;                  // changed out of it
        default: break;
        }
    })));
    h.AddRoom(MakeRoom("rm", {Placed(gui, 100001), Placed(plain, 100002), Placed(child, 100003), Placed(gui, 100004),
                              Placed(driver, 100005)}));
    h.game.header.lastInstanceId = 100005;
    ASSERT_TRUE(h.Start());
    // Changes made in a step reach the lists before the draw stage (depth
    // and object changes, activation, deletion are applied in between).
    const std::vector<Events> expected = {
        {"gui@100004", "gui@100001", "gui@100003"},
        {"gui@100006", "gui@100004", "gui@100001", "gui@100003"},
        {"gui@100002", "gui@100006", "gui@100004", "gui@100001", "gui@100003"},
        {"gui@100002", "gui@100006", "gui@100004", "gui@100003", "gui@100001"},
        {"gui@100002", "gui@100006", "gui@100003", "gui@100001"},
        {"gui@100004", "gui@100002", "gui@100006", "gui@100003", "gui@100001"},
        {"gui@100004", "gui@100002", "gui@100003", "gui@100001"},
        {"gui@100004", "gui@100002", "gui@100001"},
    };
    for (frame = 0; frame < int(expected.size()); ++frame) {
        h.ClearEvents();
        h.Tick();
        EXPECT_EQ(TraceOf(h, "gui"), expected[size_t(frame)]) << "frame " << frame;
        EXPECT_TRUE(RoomDrawLists_Check(Run_Room)) << "frame " << frame;
    }
}

TEST_F(DrawLists, AParentGivenOrTakenAtRunTimeBringsOrTakesItsHandler)
{
    Objects();
    int frame = 0;
    const int32_t driver = h.AddObject(gdw::Object("obj_driver").On(gdw::kEvStep, 0, h.Code("drive", [&](CInstance* self, CInstance*) {
        if (frame == 1) GameTest::CallAs(self, self, "object_set_parent", {plain, gui});
        if (frame == 2) GameTest::CallAs(self, self, "object_set_parent", {plain, -1});
    })));
    h.AddRoom(MakeRoom("rm", {Placed(gui, 100001), Placed(plain, 100002), Placed(driver, 100003)}));
    h.game.header.lastInstanceId = 100003;
    ASSERT_TRUE(h.Start());
    const std::vector<Events> expected = {
        {"gui@100001"},
        {"gui@100001", "gui@100002"},  // an object given a parent with the handler at run time
        {"gui@100001"},                // and the parent taken again (no list rebuilt by the built-in)
    };
    for (frame = 0; frame < int(expected.size()); ++frame) {
        h.ClearEvents();
        h.Tick();
        EXPECT_EQ(TraceOf(h, "gui"), expected[size_t(frame)]) << "frame " << frame;
        EXPECT_TRUE(RoomDrawLists_Check(Run_Room)) << "frame " << frame;
    }
}

// A handler that makes, changes or moves instances in the middle of a pass:
// the pass sees what a walk of the active list from the current instance
// on sees (a new instance further on runs in the same pass, one changed into
// the object too, one changed out of it no longer; depth changes wait for
// the end of the stage).
TEST_F(DrawLists, HandlersThatChangeTheRoomInTheMiddleOfAPass)
{
    RunHarness& hh = h;
    int frame = 0;
    int32_t late = -1, none = -1;
    gdw::Object first("obj_first");
    first.depth = 100;
    first.On(kDraw, kGuiBegin, h.Code("begin", [&](CInstance*, CInstance*) {
        if (frame == 1) RunHarness::Create(late, 0, 0);         // made further on
        if (frame == 2) hh.Find(100004)->SetObjectIndex(late);  // changed into it, further on
        if (frame == 3) hh.Find(100003)->SetObjectIndex(none);  // changed out of it, further on
        if (frame == 4) SetDepth(hh.Find(100005), 500);         // moves at the end of the stage
    }));
    const int32_t firstObj = h.AddObject(first);
    gdw::Object m("obj_mid");
    m.depth = 50;
    const int32_t mid = h.AddObject(m);
    gdw::Object l("obj_late");
    l.depth = -100;
    l.On(kDraw, kGuiBegin, h.Code("begin"));
    late = h.AddObject(l);
    gdw::Object n("obj_none");
    n.depth = -200;
    none = h.AddObject(n);
    h.AddRoom(MakeRoom("rm", {Placed(firstObj, 100001), Placed(mid, 100002), Placed(late, 100003),
                              Placed(none, 100004)}));
    h.game.header.lastInstanceId = 100004;
    ASSERT_TRUE(h.Start());
    const std::vector<Events> expected = {
        {"begin@100001", "begin@100003"},
        {"begin@100001", "begin@100005", "begin@100003"},
        {"begin@100001", "begin@100005", "begin@100003", "begin@100004"},
        {"begin@100001", "begin@100004", "begin@100005"},
        {"begin@100001", "begin@100004", "begin@100005"},
        {"begin@100005", "begin@100001", "begin@100004"},
    };
    for (frame = 0; frame < int(expected.size()); ++frame) {
        h.ClearEvents();
        h.Tick();
        EXPECT_EQ(TraceOf(h, "begin"), expected[size_t(frame)]) << "frame " << frame;
        EXPECT_TRUE(RoomDrawLists_Check(Run_Room)) << "frame " << frame;
    }
}

// Random changes every step; a Pre-Draw handler (which runs before every
// other draw event) writes down what a walk of the whole active list would
// run for the Draw GUI event, and the pass must run exactly that.
TEST_F(DrawLists, UnderRandomChangesEveryPassRunsWhatAWalkWould)
{
    Objects();
    std::mt19937 rng(8484);
    Events walked;
    const int32_t driver = h.AddObject(
        gdw::Object("obj_driver")
            .On(gdw::kEvStep, 0, h.Code("drive", [&](CInstance*, CInstance*) {
                std::vector<CInstance*> all;
                for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next)
                    if (inst->i_id != 100001) all.push_back(inst);
                if (all.empty()) {
                    RunHarness::Create(gui, 0, 0);
                    return;
                }
                std::uniform_int_distribution<int> what(0, 6), which(0, int(all.size()) - 1), depth(-3, 3);
                for (int k = 0; k < 6; ++k) {
                    CInstance* inst = all[size_t(which(rng))];
                    switch (what(rng)) {
                    case 0: RunHarness::Create(std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? plain : gui, 0, 0); break;
                    case 1: if (!inst->i_marked) RunHarness::Destroy(inst); break;
                    case 2: inst->SetObjectIndex(inst->i_objindex == plain ? gui : inst->i_objindex == gui ? child : plain); break;
                    case 3: SetDepth(inst, float(depth(rng))); break;
                    case 4: Deactivate(inst, !inst->i_deactivated); break;
                    case 5: inst->i_visible = !inst->i_visible; break;
                    default: break;
                    }
                }
            }))
            .On(kDraw, 76, h.Code("pre", [&](CInstance*, CInstance*) { walked = Walk("gui", Event_DrawSlot(int(kGui))); })));
    std::vector<gdw::RoomInstance> placed = {Placed(driver, 100001)};
    for (int i = 0; i < 30; ++i) placed.push_back(Placed(i % 3 == 0 ? plain : i % 3 == 1 ? gui : child, 100002 + i));
    h.AddRoom(MakeRoom("rm", placed));
    h.game.header.lastInstanceId = 100031;
    ASSERT_TRUE(h.Start());
    for (int frame = 0; frame < 120; ++frame) {
        h.ClearEvents();
        h.Tick();
        ASSERT_EQ(TraceOf(h, "gui"), walked) << "frame " << frame;
        ASSERT_TRUE(RoomDrawLists_Check(Run_Room)) << "frame " << frame;
    }
}

// Insertions again and again at one place use up the room between two
// labels; the labels are then spread out again and the lists keep their
// order.
TEST_F(DrawLists, LabelsAreSpreadOutAgainWhenTheyRunOutOfRoom)
{
    Objects();
    gdw::Object m("obj_mid");
    m.On(kDraw, kGui, h.Code("gui"));
    const int32_t mid = h.AddObject(m);
    h.AddRoom(MakeRoom("rm", {Placed(gui, 100001), Placed(child, 100002)}));
    h.game.header.lastInstanceId = 100002;
    ASSERT_TRUE(h.Start());
    const int64_t before = RoomDrawLists_Relabels();
    // Each new instance of depth 0 goes after the last of depth 0 and before
    // the one of depth 10: halfway between their labels, every time.
    for (int i = 0; i < 200; ++i) RunHarness::Create(i % 2 ? plain : mid, 0, 0);
    EXPECT_GT(RoomDrawLists_Relabels(), before);
    EXPECT_TRUE(RoomDrawLists_Check(Run_Room));
    h.ClearEvents();
    h.Tick();
    EXPECT_EQ(TraceOf(h, "gui").size(), 102u);
}

}  // namespace
