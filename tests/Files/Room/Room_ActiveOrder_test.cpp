// The kept order of the active list that the frame's passes over every
// instance fetch ahead by and take their next instance from: a pass records
// it while it is out of date, it is kept only while the list stays as it
// was, and from a change of the list in the middle of a pass on the pass
// follows the list's links, so events that change the list run as a walk of
// the list would run them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_ActiveOrder.h"
#include "Files/Room/Room_Class.h"
#include "tests/Files/Function/game_test_support.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

using namespace RunTestSupport;
using Events = std::vector<std::string>;

constexpr uint32_t kOther = 7, kAnimationEnd = 7, kDraw = 8, kDrawNormal = 0;

std::vector<CInstance*> ActiveList()
{
    std::vector<CInstance*> out;
    for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next) out.push_back(inst);
    return out;
}

// "label@id" of the recorded events with that label.
Events TraceOf(const RunHarness& h, const std::string& label)
{
    Events out;
    for (const RunTest::EventRecord& e : h.Events())
        if (e.label == label) out.push_back(e.label + "@" + std::to_string(e.self));
    return out;
}

class ActiveOrder : public ::testing::Test {
protected:
    RunHarness h;

    // A room of `count` instances of one object with a one-image sprite
    // (so every step ends its animation), placed at depths that interleave.
    int32_t Start(int count, gdw::Object object)
    {
        object.sprite = h.AddSprite("spr_one", 8, 8, 1);
        const int32_t obj = h.AddObject(object);
        std::vector<gdw::RoomInstance> placed;
        for (int i = 0; i < count; ++i) placed.push_back(Placed(obj, 100001 + i, 10 * i, 0));
        h.AddRoom(MakeRoom("rm", placed));
        h.game.header.lastInstanceId = uint32_t(100000 + count);
        EXPECT_TRUE(h.Start());
        return obj;
    }
};

TEST_F(ActiveOrder, APassRecordsTheListAndLaterPassesKeepItWhileTheListStaysTheSame)
{
    bool makeAtEndStep = false;
    int32_t obj = -1;
    gdw::Object object("obj_unit");
    object.On(gdw::kEvStep, 2, h.Code("end step", [&](CInstance* self, CInstance*) {
        if (makeAtEndStep && self == Run_Room->m_Active.first) RunHarness::Create(obj, 1.0f, 1.0f);
    }));
    obj = Start(50, object);
    h.Tick();
    ASSERT_TRUE(ActiveOrder_IsKept(Run_Room));
    EXPECT_EQ(ActiveOrder_Items(), ActiveList()) << "first to last, whatever the direction of the pass that recorded it";
    h.Tick(3);
    EXPECT_TRUE(ActiveOrder_IsKept(Run_Room));

    // After every change of the list the kept order is either out of date
    // or still the list itself, never a stale order that counts as kept; a
    // pass records it again.  A destroyed instance leaves the list in the
    // deletion pass; a change in depth is applied at the end of a stage.
    struct Change {
        const char* what;
        bool leavesItOutOfDate;
        void (*apply)(int32_t obj);
    };
    const Change changes[] = {
        {"an instance made", true, [](int32_t o) { RunHarness::Create(o, 5.0f, 5.0f); }},
        {"an instance destroyed", false,
         [](int32_t) { RunHarness::Destroy(Run_Room->m_Active.first->i_active_next); }},
        {"a move in depth", true,
         [](int32_t) {
             CInstance* inst = Run_Room->m_Active.first;
             inst->i_depth = -50.0f;
             PendingDepthChanges.Add(inst);
             UpdateActiveLists();
         }},
        {"an object change", true,
         [](int32_t o) {
             Run_Room->m_Active.last->SetObjectIndex(o);
             UpdateActiveLists();
         }},
    };
    // A change after movement: only the draw pass, which walks from the
    // last instance to the first, is left to record the order.
    makeAtEndStep = true;
    h.Tick();
    makeAtEndStep = false;
    ASSERT_TRUE(ActiveOrder_IsKept(Run_Room));
    EXPECT_EQ(ActiveOrder_Items(), ActiveList()) << "recorded by the draw pass";
    EXPECT_EQ(ActiveList().size(), 51u);

    for (const Change& c : changes) {
        const size_t before = ActiveList().size();
        c.apply(obj);
        if (c.leavesItOutOfDate) {
            EXPECT_FALSE(ActiveOrder_IsKept(Run_Room)) << c.what;
        }
        if (ActiveOrder_IsKept(Run_Room)) {
            EXPECT_EQ(ActiveOrder_Items(), ActiveList()) << c.what;
        }
        h.Tick();
        ASSERT_TRUE(ActiveOrder_IsKept(Run_Room)) << c.what;
        EXPECT_EQ(ActiveOrder_Items(), ActiveList()) << c.what;
        if (!c.leavesItOutOfDate) {
            EXPECT_EQ(ActiveList().size(), before - 1) << c.what;
        }
    }
}

// Animation End runs inside the pass of previous positions and image
// advance: handlers that make and destroy instances there, with the order
// kept from the frame before, still see
// every instance the list walk reaches, once, in the list's order, and a
// kept order whose instances were destroyed is never read for them.
TEST_F(ActiveOrder, HandlersThatChangeTheListInTheMiddleOfAPassRunAsAWalkOfTheListWould)
{
    int frame = 0;
    int32_t obj = -1;
    gdw::Object object("obj_unit");
    object.On(kOther, kAnimationEnd, h.Code("anim", [&](CInstance* self, CInstance*) {
        if (frame != 2 || self->i_id != 100002) return;
        RunHarness::Destroy(h.Find(100004));  // further on: marked, not yet gone
        RunHarness::Create(obj, 500.0f, 0.0f);  // joins the list's end
    }));
    obj = Start(6, object);
    h.Tick(2);  // the order is kept from here on
    ASSERT_TRUE(ActiveOrder_IsKept(Run_Room));
    std::vector<Events> traces;
    for (frame = 0; frame < 4; ++frame) {
        h.ClearEvents();
        h.Tick();
        traces.push_back(TraceOf(h, "anim"));
        EXPECT_EQ(ActiveOrder_Items(), ActiveList()) << "frame " << frame;
    }
    const Events all = {"anim@100001", "anim@100002", "anim@100003", "anim@100004", "anim@100005", "anim@100006"};
    EXPECT_EQ(traces[0], all);
    EXPECT_EQ(traces[1], all);
    // Frame 2: 100004, marked before the walk reaches it, is still in the
    // list and advanced, and the new instance 100007 is reached at the end
    // of the list; the deletion pass then takes 100004 out.
    EXPECT_EQ(traces[2], (Events{"anim@100001", "anim@100002", "anim@100003", "anim@100004", "anim@100005",
                                 "anim@100006", "anim@100007"}));
    EXPECT_EQ(traces[3], (Events{"anim@100001", "anim@100002", "anim@100003", "anim@100005", "anim@100006",
                                 "anim@100007"}));
}

// Instances made in the middle of a pass join the list by depth: one that
// lands further on than the instance the walk goes to next is reached in
// that same pass, one between the visited instance and that next one, or
// behind, is not, exactly as a walk of the links that reads the next link
// before each visit.  Both the forward pass (previous positions and images,
// with Animation End) and the backward one (the draw, with Draw events) go
// by the kept order until the list changes.
TEST_F(ActiveOrder, InstancesMadeInTheMiddleOfAPassAreReachedAsByTheLinks)
{
    struct Case {
        const char* what;
        uint32_t type, subtype;
        const char* label;
        int32_t maker;                 // the instance whose handler makes them
        std::vector<int> madeDepths;   // in the order they are made
        Events expected;               // the handler's runs in the frame they are made
    };
    // Placed: 100001..100006 at depths 0, 10, 20, 30, 40, 50; the list runs
    // from the lowest depth to the highest, the draw from the highest down.
    // Made: 100007, 100008, 100009 in turn.
    const Case cases[] = {
        {"forward", kOther, kAnimationEnd, "anim", 100002, {15, 35, 5},
         {"anim@100001", "anim@100002", "anim@100003", "anim@100004", "anim@100008", "anim@100005", "anim@100006"}},
        {"backward", kDraw, kDrawNormal, "draw", 100005, {35, 25, 45},
         {"draw@100006", "draw@100005", "draw@100004", "draw@100008", "draw@100003", "draw@100002", "draw@100001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunHarness h;
        int frame = 0;
        std::map<int, int32_t> objectAt;  // depth -> object
        const int32_t code = h.Code(c.label, [&](CInstance* self, CInstance*) {
            if (frame != 2 || self->i_id != c.maker) return;
            for (int depth : c.madeDepths) RunHarness::Create(objectAt[depth], 0.0f, 0.0f);
        });
        const int32_t sprite = h.AddSprite("spr_one", 8, 8, 1);
        for (int depth : {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50}) {
            gdw::Object object("obj_" + std::to_string(depth));
            object.sprite = sprite;
            object.depth = depth;
            object.On(c.type, c.subtype, code);
            objectAt[depth] = h.AddObject(object);
        }
        std::vector<gdw::RoomInstance> placed;
        for (int i = 0; i < 6; ++i) placed.push_back(Placed(objectAt[10 * i], 100001 + i, 10 * i, 0));
        h.AddRoom(MakeRoom("rm", placed));
        h.game.header.lastInstanceId = 100006;
        ASSERT_TRUE(h.Start());
        for (frame = 0; frame < 4; ++frame) {
            if (frame == 2) {
                ASSERT_TRUE(ActiveOrder_IsKept(Run_Room)) << "the pass goes by the kept order";
            }
            h.ClearEvents();
            h.Tick();
            const Events trace = TraceOf(h, c.label);
            if (frame == 2) {
                EXPECT_EQ(trace, c.expected);
            }
            if (frame == 3) {
                EXPECT_EQ(trace.size(), 9u) << "every instance once the frame after";
                EXPECT_TRUE(ActiveOrder_IsKept(Run_Room));
            }
            // Made in the draw, the last pass of the frame, the new
            // instances leave the order out of date until the next frame's
            // first pass records it again.
            if (ActiveOrder_IsKept(Run_Room)) {
                EXPECT_EQ(ActiveOrder_Items(), ActiveList()) << "frame " << frame;
            }
        }
    }
}

// A pass may visit runs of instances itself, straight from the kept order
// (VisitInStep), and the instances that end a run through Visit: every
// instance is visited once, in the list's order, in either direction; once
// a visit changes the list, the links are followed as by a walk of them.
TEST_F(ActiveOrder, RunsVisitedStraightFromTheKeptOrderAndSingleVisitsTakeTurns)
{
    struct Case {
        const char* what;
        bool forward;
        std::vector<int32_t> ending;  // ids that end a run (visited through Visit)
        int32_t maker;                // its visit makes an instance at the list's end (0: none)
    };
    const Case cases[] = {
        {"forward, no end", true, {}, 0},
        {"forward, the first and the last", true, {100001, 100012}, 0},
        {"forward, every other", true, {100002, 100004, 100006, 100008, 100010, 100012}, 0},
        {"backward, the last and one inside", false, {100012, 100005}, 0},
        {"backward, the first", false, {100001}, 0},
        {"forward, a list change", true, {100003, 100007}, 100003},
        {"backward, a list change", false, {100009, 100002}, 100009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunHarness h;
        const int32_t sprite = h.AddSprite("spr_one", 8, 8, 1);
        gdw::Object object("obj_unit");
        object.sprite = sprite;
        const int32_t obj = h.AddObject(object);
        std::vector<gdw::RoomInstance> placed;
        for (int i = 0; i < 12; ++i) placed.push_back(Placed(obj, 100001 + i, 10 * i, 0));
        h.AddRoom(MakeRoom("rm", placed));
        h.game.header.lastInstanceId = 100012;
        ASSERT_TRUE(h.Start());
        h.Tick();
        ASSERT_TRUE(ActiveOrder_IsKept(Run_Room));

        std::vector<int32_t> visited;
        bool inRuns = false;
        {
            ActiveOrderWalk walk(Run_Room, c.forward, false);
            ActiveOrderCursor order = walk.Cursor();
            auto ends = [&](const CInstance* i) {
                return std::find(c.ending.begin(), c.ending.end(), i->i_id) != c.ending.end();
            };
            for (CInstance* inst = c.forward ? Run_Room->m_Active.first : Run_Room->m_Active.last; inst;) {
                if (order.InStep()) {
                    inst = order.VisitInStep([&](CInstance* i) {
                        if (ends(i)) return false;
                        visited.push_back(i->i_id);
                        inRuns = true;
                        return true;
                    });
                    if (!inst) break;
                }
                CInstance* next = order.Visit(inst);
                visited.push_back(inst->i_id);
                if (inst->i_id == c.maker) {
                    // Made at depth 0 after the others: the list's last.
                    RunHarness::Create(obj, 0.0f, 0.0f);
                }
                inst = next;
            }
        }
        std::vector<int32_t> expected;
        for (CInstance* inst : ActiveList()) expected.push_back(inst->i_id);
        if (!c.forward) {
            std::reverse(expected.begin(), expected.end());
            if (c.maker) expected.erase(expected.begin());  // made behind the walk
        }
        EXPECT_EQ(visited, expected);
        EXPECT_TRUE(inRuns);
    }
}

}  // namespace
