// The event built-ins in a running game, registered by the real start-up:
// a child's step handler runs its user event through event_user, and the
// parent's user event hands on to the grandparent through action_inherited,
// as the game's objects do every step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "support/RunHarness.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

using RunTest::RunHarness;
using RunTestSupport::MakeRoom;
using RunTestSupport::Placed;

// Calls a registered built-in by name with real arguments, as compiled code does.
void CallBuiltin(const char* name, CInstance* self, CInstance* other, std::vector<double> values)
{
    int id = -1;
    ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
    const char* n = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    Code_Function_GetEntry(id, &n, &routine, &argc);
    std::vector<RValue> args;
    for (double v : values) args.push_back(RValue_MakeReal(v));
    RValue result = RValue_MakeUndefined();
    routine(&result, self, other, int(args.size()), args.empty() ? nullptr : args.data());
    RValue_Release(&result);
}

TEST(MiscGame, UserEventsAndInheritedHandlersInARunningGame)
{
    RunHarness h;
    int32_t step = h.Code("step", [](CInstance* self, CInstance* other) { CallBuiltin("event_user", self, other, {2}); });
    int32_t parentUser = h.Code("parent_user", [](CInstance* self, CInstance* other) {
        CallBuiltin("action_inherited", self, other, {});
    });
    int32_t grandUser = h.Code("grand_user");
    int32_t grand = h.AddObject(gdw::Object("obj_grand").On(gdw::kEvOther, 12, grandUser));
    gdw::Object parentObject("obj_parent");
    parentObject.parent = grand;
    int32_t parent = h.AddObject(parentObject.On(gdw::kEvOther, 12, parentUser));
    gdw::Object childObject("obj_child");
    childObject.parent = parent;
    int32_t child = h.AddObject(childObject.On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm", {Placed(child, 100001)}));
    ASSERT_TRUE(h.Start());
    h.ClearEvents();
    h.Tick(2);
    EXPECT_EQ(h.Labels(), (std::vector<std::string>{"step", "parent_user", "grand_user", "step", "parent_user",
                                                    "grand_user"}));
    const std::vector<RunTest::EventRecord>& events = h.Events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[1].type, 7);
    EXPECT_EQ(events[1].subtype, 12);
    EXPECT_EQ(events[2].self, 100001);
    EXPECT_EQ(events[2].object, child);
}

}  // namespace
