// The collision stage inside the running step (through the run harness), with
// the R-tree option of the game's options off and on.

#include <string>
#include <vector>

#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_RTree.h"
#include "Files/State/Runner_Globals.h"
#include "run_test_support.h"

namespace {

using namespace RunTestSupport;

// Each test copies the parameter into the game's R-tree collisions option before Start. The first
// test also checks that g_RTreeMode follows that option once the game has started.
class CollisionRun : public testing::TestWithParam<bool> {};

// The instances are named "List" and "RTree" after the parameter, so a failure shows which
// collision mode broke.
INSTANTIATE_TEST_SUITE_P(Modes, CollisionRun, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "RTree" : "List"; });

// Counts the recorded events whose label matches. A self of 0 counts them for every instance; any
// other value counts only events run with that instance id as self. For example, Count(h, "hit",
// 100001) is 2 after one list-mode step of the first test.
int Count(const RunHarness& h, const std::string& label, int32_t self = 0)
{
    int n = 0;
    for (const RunTest::EventRecord& e : h.Events())
        if (e.label == label && (self == 0 || e.self == self)) ++n;
    return n;
}

TEST_P(CollisionRun, RestingInstancesOfOneObjectCollideEveryStep)
{
    RunHarness h;
    h.game.options.rtreeCollisions = GetParam();
    int32_t sprite = h.AddSprite("spr_ball", 16, 16, 1);
    int32_t hit = h.Code("hit");
    gdw::Object ball("obj_ball");
    ball.sprite = sprite;
    int32_t obj = h.AddObject(ball);
    h.game.objects[size_t(obj)]->On(gdw::kEvCollision, uint32_t(obj), hit);
    // With 16-pixel sprites, the balls at x 0 and 8 overlap. The one at 200 touches neither of
    // them.
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001, 0, 0), Placed(obj, 100002, 8, 0), Placed(obj, 100003, 200, 0)}));
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(g_RTreeMode, GetParam());
    // List mode resolves the pair in both orders; the R-tree gathers it once,
    // and keeps finding it although neither instance moves.
    const int perStep = GetParam() ? 1 : 2;
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        // Clearing before each Tick makes every count cover a single step rather than all steps so
        // far.
        h.ClearEvents();
        h.Tick();
        EXPECT_EQ(Count(h, "hit", 100001), perStep);
        EXPECT_EQ(Count(h, "hit", 100002), perStep);
        EXPECT_EQ(Count(h, "hit", 100003), 0);
    }
}

TEST_P(CollisionRun, ABallBouncesOffASolidWall)
{
    RunHarness h;
    h.game.options.rtreeCollisions = GetParam();
    int32_t sprite = h.AddSprite("spr_box", 16, 16, 1);
    // The Create event starts the ball at 4 pixels a step to the right. The hit code flips the
    // sign of that speed.
    int32_t create = h.Code("create", [](CInstance* self, CInstance*) { self->SetHspeed(4); });
    int32_t hit = h.Code("hit", [](CInstance* self, CInstance*) { self->SetHspeed(-self->i_hspeed); });
    int32_t walls = h.Code("wall hit");
    gdw::Object wall("obj_wall");
    wall.sprite = sprite;
    wall.solid = true;
    int32_t objWall = h.AddObject(wall);
    gdw::Object ball("obj_ball");
    ball.sprite = sprite;
    ball.On(gdw::kEvCreate, 0, create).On(gdw::kEvCollision, uint32_t(objWall), hit);
    int32_t objBall = h.AddObject(ball);
    h.game.objects[size_t(objWall)]->On(gdw::kEvCollision, uint32_t(objBall), walls);
    // The ball's box is 16 wide, so it first reaches the wall (30..45) when it steps to 16.
    h.AddRoom(MakeRoom("rm", {Placed(objBall, 100001, 0, 0), Placed(objWall, 100002, 30, 0)}));
    ASSERT_TRUE(h.Start());
    CInstance* b = h.Find(100001);
    ASSERT_NE(b, nullptr);
    std::vector<float> xs;
    for (int i = 0; i < 8; ++i) {
        h.Tick();
        xs.push_back(b->i_x);
    }
    // 4, 8, 12: the step to 16 overlaps the wall (30): back to 12, the event
    // reverses the speed and the ball moves on to 8 in the same step.
    EXPECT_EQ(xs, (std::vector<float>{4, 8, 12, 8, 4, 0, -4, -8}));
    // Once reversed, the ball only moves away, so each side's handler runs exactly once in eight
    // steps.
    EXPECT_EQ(Count(h, "hit"), 1);
    EXPECT_EQ(Count(h, "wall hit"), 1);
    // The wall has no speed, so it stays at 30.
    EXPECT_EQ(h.Find(100002)->i_x, 30.0f);
}

TEST(CollisionRunRTree, DestroyingManyInstancesRebuildsTheTreeOnce)
{
    // The same setup runs with 300 and then 250 destroyed instances. Only the 300 case expects one
    // rebuild and no single removals; the 250 case expects one removal per instance.
    for (int destroyed : {300, 250}) {
        SCOPED_TRACE(destroyed);
        RunHarness h;
        h.game.options.rtreeCollisions = true;
        int32_t sprite = h.AddSprite("spr_dot", 4, 4, 1);
        int kill = 0;
        // The controller's Step code does nothing until kill is set. It then destroys that many
        // instances of object 1 and resets kill, so the destruction happens in one step only.
        int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
            if (kill == 0) return;
            std::vector<CInstance*> all = h.InstancesOf(1);
            for (int i = 0; i < kill && i < int(all.size()); ++i) RunHarness::Destroy(all[size_t(i)]);
            kill = 0;
        });
        h.AddObject(gdw::Object("obj_ctrl").On(gdw::kEvStep, 0, step));
        gdw::Object dot("obj_dot");
        dot.sprite = sprite;
        h.AddObject(dot);
        std::vector<gdw::RoomInstance> placed = {Placed(0, 100001)};
        // The dots are laid out 40 to a row, 6 pixels apart, and their 4-pixel sprites leave gaps
        // between neighbours.
        for (int i = 0; i < destroyed + 20; ++i) placed.push_back(Placed(1, 100002 + i, (i % 40) * 6, (i / 40) * 6));
        h.AddRoom(MakeRoom("rm", placed));
        // The header's last instance id is set one past the highest placed id (100002 + destroyed
        // + 19).
        h.game.header.lastInstanceId = 100002 + destroyed + 20;
        ASSERT_TRUE(h.Start());
        // One ordinary step runs with kill at 0, so the stats taken next already reflect a normal
        // step.
        h.Tick();
        RTreeStats before = RTree_GetStats();
        kill = destroyed;
        h.Tick();
        const RTreeStats& after = RTree_GetStats();
        EXPECT_EQ(after.rebuilds - before.rebuilds, destroyed > 250 ? 1 : 0);
        EXPECT_EQ(after.removals - before.removals, destroyed > 250 ? 0 : destroyed);
        EXPECT_EQ(h.InstancesOf(1).size(), 20u);
        ASSERT_NE(RTree_Get(), nullptr);
        // The tree should hold 21 entries: the 20 surviving dots plus the controller.
        EXPECT_EQ(RTree_Get()->Count(), 21);
    }
}

}  // namespace
