// Instance bookkeeping: image advance with Animation End, the queued depth,
// object and activation changes between stages, and movement.

#include <cmath>
#include <string>
#include <vector>

#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_ActiveOrder.h"
#include "Files/Run/Run_Instances.h"
#include "Files/Run/Run_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "run_test_support.h"

namespace {

using namespace RunTestSupport;
using Events = std::vector<std::string>;

// Tests per-instance bookkeeping of the run loop: AdvanceImageIndex and its Animation End event,
// the image and movement passes over a whole room, queued depth and activation changes, object
// changes, and movement with friction, gravity and destroyed instances. Most tests build a
// RunHarness room and Start it. They then either call a stage function straight away or tick, and
// inspect instances found by id. Depth and activation changes go through the PendingDepthChanges
// and PendingActivations queues and take effect only when UpdateActiveLists runs; the Depths
// fixture sets up four instances and its tests drive those queues in a fixed order.
TEST(RunInstances, ImagesAdvanceAndWrapOnceWithAnimationEnd)
{
    struct Case {
        const char* name;
        int32_t frames;  // 0: no sprite
        float index, speed;
        float expected;
        bool animationEnd;
    };
    // Worked cases: "one wrap only" goes 3 + 9 = 12, less 4 once, giving 8; "backwards below 0"
    // goes 0 - 1 = -1, plus 4, giving 3.
    const std::vector<Case> cases = {
        {"3 to 4 wraps to 0", 4, 3.0f, 1.0f, 0.0f, true},
        {"2 to 3 stays", 4, 2.0f, 1.0f, 3.0f, false},
        {"half steps below the end", 4, 3.0f, 0.5f, 3.5f, false},
        {"half steps across the end", 4, 3.5f, 0.5f, 0.0f, true},
        {"backwards below 0", 4, 0.0f, -1.0f, 3.0f, true},
        {"one wrap only", 4, 3.0f, 9.0f, 8.0f, true},
        {"no sprite: every step", 0, 0.0f, 1.0f, 1.0f, true},
        {"no sprite, speed 0", 0, 0.0f, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunHarness h;
        // A sprite is added even when frames is 0; the object below then takes -1 so the instance
        // has none.
        int32_t sprite = h.AddSprite("spr", 8, 8, c.frames);
        gdw::Object o("obj");
        o.sprite = c.frames > 0 ? sprite : -1;
        o.On(gdw::kEvOther, 7, h.Code("animation end"));
        int32_t obj = h.AddObject(o);
        h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
        ASSERT_TRUE(h.Start());
        CInstance* inst = h.Find(100001);
        inst->i_imageindex = c.index;
        inst->i_imagespeed = c.speed;
        h.ClearEvents();
        // Called directly rather than by a tick, so the only event recorded is this instance's
        // Animation End.
        AdvanceImageIndex(inst);
        EXPECT_FLOAT_EQ(inst->i_imageindex, c.expected);
        EXPECT_EQ(h.Events().size(), c.animationEnd ? 1u : 0u);
    }
}

TEST(RunInstances, LayerModeAdvancesBySpritePlaybackSpeed)
{
    RunHarness h;
    // Layer mode 2 is expected to turn g_LayerMode on, which the assertion below checks.
    h.game.header.layerMode = 2;
    int32_t sprite = h.AddSprite("spr", 8, 8, 10);
    gdw::Object o("obj");
    o.sprite = sprite;
    int32_t obj = h.AddObject(o);
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(g_LayerMode);
    CInstance* inst = h.Find(100001);
    CSprite* s = Sprite_Get(sprite);
    s->m_playbackSpeed = 2.0f;
    s->m_playbackSpeedType = 1;  // images per game frame
    inst->i_imageindex = 0;
    inst->i_imagespeed = 0.5f;
    AdvanceImageIndex(inst);
    // Per-frame playback: 2 images times image speed 0.5 advance the index by 1.
    EXPECT_FLOAT_EQ(inst->i_imageindex, 1.0f);
    s->m_playbackSpeedType = 0;  // images per second, at the frame timer's 60
    AdvanceImageIndex(inst);
    EXPECT_FLOAT_EQ(inst->i_imageindex, 1.0f + 2.0f / 60.0f * 0.5f);
    inst->i_spriteindex = -1;  // no sprite: no movement in layer mode
    AdvanceImageIndex(inst);
    EXPECT_FLOAT_EQ(inst->i_imageindex, 1.0f + 2.0f / 60.0f * 0.5f);
}

// The image and movement passes take runs of instances that raise no event
// and make no call straight from the kept order; every other instance
// (wrapping, another sprite, friction, gravity, no sprite) breaks the run.
// Each instance gets what it gets alone, and an Animation End handler that
// changes the sprite of an instance further on is seen by that instance.
TEST(RunInstances, ThePassesOverARoomGiveEveryInstanceWhatItGetsAlone)
{
    RunHarness h;
    const int32_t spriteA = h.AddSprite("spr_a", 8, 8, 4);
    const int32_t spriteB = h.AddSprite("spr_b", 8, 8, 2);
    // The handler is shared by all three objects, so the one id check decides which call changes a
    // sprite.
    const int32_t animationEnd = h.Code("animation end", [&](CInstance* self, CInstance*) {
        // The fourth instance's handler gives the next one the sprite of
        // two images, where its index 1 + 1 wraps.
        if (self->i_id == 100004) h.Find(100005)->i_spriteindex = spriteB;
    });
    gdw::Object a("obj_a");
    a.sprite = spriteA;
    a.On(gdw::kEvOther, 7, animationEnd);
    gdw::Object b("obj_b");
    b.sprite = spriteB;
    b.On(gdw::kEvOther, 7, animationEnd);
    gdw::Object bare("obj_bare");
    bare.On(gdw::kEvOther, 7, animationEnd);
    const int32_t objA = h.AddObject(a), objB = h.AddObject(b), objBare = h.AddObject(bare);

    struct Case {
        const char* name;
        int32_t object;
        float index, speed;
        float hspeed, vspeed, friction, gravity;
        float expectedIndex;  // NaN: NaN
        float expectedX, expectedY;
    };
    const float nan = std::nanf("");
    // Every instance starts at (100, 200).
    const std::vector<Case> cases = {
        {"in range", objA, 0.0f, 1.0f, 2.0f, -1.0f, 0, 0, 1.0f, 102.0f, 199.0f},
        {"in range again", objA, 2.5f, 1.0f, 0.5f, 0.25f, 0, 0, 3.5f, 100.5f, 200.25f},
        {"across the end", objA, 3.5f, 0.5f, 0, 0, 0, 0, 0.0f, 100.0f, 200.0f},
        {"below 0", objA, 3.0f, -4.0f, 0, 0, 0, 0, 3.0f, 100.0f, 200.0f},
        {"given two images by the handler before it", objA, 1.0f, 1.0f, 0, 0, 0, 0, 0.0f, 100.0f, 200.0f},
        {"the other sprite", objB, 1.0f, 0.5f, 0, 0, 0, 0, 1.5f, 100.0f, 200.0f},
        {"back on the first", objA, 1.0f, 1.0f, 1.0f, 0, 0, 0, 2.0f, 101.0f, 200.0f},
        {"just below the end, standing", objA, 3.9999998f, 0.0f, 0, 0, 0, 0, 3.9999998f, 100.0f, 200.0f},
        {"NaN index", objA, nan, 1.0f, 0, 0, 0, 0, nan, 100.0f, 200.0f},
        {"no sprite: wraps every step", objBare, 0.0f, 1.0f, 0, 0, 0, 0, 1.0f, 100.0f, 200.0f},
        {"friction", objA, 0.0f, 0.0f, 2.0f, 0, 0.5f, 0, 0.0f, 101.5f, 200.0f},
        {"friction of -0 is none", objA, 0.0f, 0.0f, 2.0f, 0, -0.0f, 0, 0.0f, 102.0f, 200.0f},
        {"gravity", objA, 0.0f, 0.0f, 0, 0, 0, 0.5f, 0.0f, 100.0f, 200.5f},
        {"moves after the others", objA, 0.0f, 0.0f, -3.0f, 4.0f, 0, 0, 0.0f, 97.0f, 204.0f},
    };
    std::vector<gdw::RoomInstance> placed;
    int32_t id = 100001;
    for (const Case& c : cases) placed.push_back(Placed(c.object, id++, 100, 200));
    h.AddRoom(MakeRoom("rm", placed));
    // lastInstanceId is set to the last placed id, 100014.
    h.game.header.lastInstanceId = uint32_t(id - 1);
    ASSERT_TRUE(h.Start());
    h.Tick();
    // The tick runs first so that the room has its kept active order before the passes are called
    // directly.
    ASSERT_TRUE(ActiveOrder_IsKept(Run_Room)) << "the passes below take the kept order";
    ASSERT_FALSE(g_RTreeMode) << "a move marks the box alone";

    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        CInstance* inst = h.Find(100001 + int32_t(k));
        ASSERT_NE(inst, nullptr) << c.name;
        // Each instance is reset after the tick; previous positions at -1 show that the pass
        // copies 100 and 200, and the cleared box flag shows that only a move sets it.
        inst->i_x = 100.0f, inst->i_y = 200.0f;
        inst->i_xprevious = inst->i_yprevious = -1.0f;
        inst->i_imageindex = c.index, inst->i_imagespeed = c.speed;
        inst->SetHspeed(c.hspeed);
        inst->SetVspeed(c.vspeed);
        inst->i_friction = c.friction, inst->i_gravity = c.gravity;
        inst->i_gravitydir = 270.0f;
        inst->i_bbox_dirty = false;
    }
    h.ClearEvents();
    // Both flags start true to show that the pass clears them when no instance has a timeline or
    // path.
    bool anyTimeline = true, anyPath = true;
    HandlePreviousAndImages(Run_Room, &anyTimeline, &anyPath);
    EXPECT_FALSE(anyTimeline);
    EXPECT_FALSE(anyPath);
    // Only wrapping instances raise Animation End: 100003 and 100004 wrap, 100005 wraps after
    // 100004's handler gives it two images, and 100010 has no sprite.
    EXPECT_EQ(Trace(h), (std::vector<std::string>{"animation end@100003", "animation end@100004",
                                                   "animation end@100005", "animation end@100010"}));
    HandleInstanceMovement(false);

    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const CInstance* inst = h.Find(100001 + int32_t(k));
        if (std::isnan(c.expectedIndex))
            EXPECT_TRUE(std::isnan(inst->i_imageindex));
        else
            EXPECT_EQ(inst->i_imageindex, c.expectedIndex);
        EXPECT_EQ(inst->i_xprevious, 100.0f);
        EXPECT_EQ(inst->i_yprevious, 200.0f);
        EXPECT_FLOAT_EQ(inst->i_x, c.expectedX);
        EXPECT_FLOAT_EQ(inst->i_y, c.expectedY);
        EXPECT_EQ(inst->i_bbox_dirty, c.expectedX != 100.0f || c.expectedY != 200.0f) << "a move marks the box";
    }
}

// Four instances: ids 100001..100004 at depths 0, 0, 10, 10.
struct Depths {
    RunHarness h;
    int32_t obj = -1;
    Action stepAction;
    Action endStepAction;

    Depths()
    {
        // The handlers capture this, so a Depths must stay where it was built and never be copied
        // or moved.
        int32_t step = h.Code("step", [this](CInstance* s, CInstance* o) {
            if (stepAction) stepAction(s, o);
        });
        int32_t endStep = h.Code("end step", [this](CInstance* s, CInstance* o) {
            if (endStepAction) endStepAction(s, o);
        });
        obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step).On(gdw::kEvStep, 2, endStep));
        h.AddRoom(MakeRoom("rm", {Placed(obj, 100001), Placed(obj, 100002), Placed(obj, 100003),
                                  Placed(obj, 100004)}));
        h.game.header.lastInstanceId = 100004;
    }
    // Queues depth 10 for the last two so that the active order is built from the real depths
    // before each test begins.
    void Start()
    {
        ASSERT_TRUE(h.Start());
        h.Find(100003)->i_depth = 10;
        h.Find(100004)->i_depth = 10;
        PendingDepthChanges.Add(h.Find(100003));
        PendingDepthChanges.Add(h.Find(100004));
        UpdateActiveLists();
        ASSERT_EQ(ActiveIds(h), (std::vector<int32_t>{100001, 100002, 100003, 100004}));
    }
    static void SetDepth(CInstance* inst, float depth)
    {
        // What the depth setter does.
        inst->i_depth = depth;
        PendingDepthChanges.Add(inst);
    }
};

TEST(RunInstances, DepthChangesOfOneStageKeepTheirQueueOrderAfterTheInstancesAlreadyThere)
{
    Depths d;
    d.Start();
    Depths::SetDepth(d.h.Find(100004), 0);
    Depths::SetDepth(d.h.Find(100003), 0);
    UpdateActiveLists();
    // The two changed to depth 0 go after the instances already at depth 0, in the order they were
    // queued: 100004, then 100003.
    EXPECT_EQ(ActiveIds(d.h), (std::vector<int32_t>{100001, 100002, 100004, 100003}));
    // A deactivated instance is dropped from the queue without moving.
    CInstance* asleep = d.h.Find(100001);
    asleep->i_deactivated = true;
    // Deactivation takes effect only when the instance is queued, as the activation test below
    // shows.
    PendingActivations.Add(asleep);
    UpdateActiveLists();
    Depths::SetDepth(asleep, 50);
    UpdateActiveLists();
    EXPECT_EQ(PendingDepthChanges.count, 0);
    // The depth change queued for the deactivated instance is dropped from the queue and does not
    // put it back in the list.
    EXPECT_EQ(ActiveIds(d.h), (std::vector<int32_t>{100002, 100004, 100003}));
}

TEST(RunInstances, ADepthChangeInAStepEventTakesEffectAfterTheStage)
{
    Depths d;
    std::vector<std::vector<int32_t>> duringStep, duringEndStep;
    d.stepAction = [&](CInstance* self, CInstance*) {
        // Only on step 0, so the change is queued once.
        if (self->i_id == 100001 && g_StepCounter == 0) Depths::SetDepth(self, 20);
        duringStep.push_back(ActiveIds(d.h));
    };
    d.endStepAction = [&](CInstance* self, CInstance*) {
        if (self->i_id == 100001) duringEndStep.push_back(ActiveIds(d.h));
    };
    d.Start();
    d.h.Tick();
    ASSERT_EQ(duringStep.size(), 4u);
    // All four step events see the original order, so the change waits until the stage ends.
    for (const auto& ids : duringStep) EXPECT_EQ(ids, (std::vector<int32_t>{100001, 100002, 100003, 100004}));
    ASSERT_EQ(duringEndStep.size(), 1u);
    // By End Step the instance at depth 20 has moved behind the three at depth 0.
    EXPECT_EQ(duringEndStep[0], (std::vector<int32_t>{100002, 100003, 100004, 100001}));
    EXPECT_EQ(Trace(d.h)[0], "step@100001") << "passes go object by object in order of addition";
}

TEST(RunInstances, ActivationChangesAreAppliedOnlyWhenQueued)
{
    Depths d;
    d.Start();
    CInstance* inst = d.h.Find(100002);
    inst->i_deactivated = true;
    UpdateActiveLists();
    EXPECT_EQ(Run_Room->m_Deactive.count, 0) << "nothing queued: the lists are not walked";
    PendingActivations.Add(inst);
    UpdateActiveLists();
    EXPECT_EQ(Run_Room->m_Deactive.count, 1);
    EXPECT_EQ(PendingActivations.count, 0);
    d.h.ClearEvents();
    d.h.Tick();
    // Three active instances each get Step and End Step: six labels.
    EXPECT_EQ(d.h.Labels().size(), 6u) << "a deactivated instance gets no events";
    inst->i_deactivated = false;
    PendingActivations.Add(inst);
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds(d.h), (std::vector<int32_t>{100001, 100002, 100003, 100004}));
}

TEST(RunInstances, AnObjectChangeMovesTheInstanceToItsNewObjectBetweenStages)
{
    RunHarness h;
    int32_t objB = -1;
    // objB is captured by reference and assigned below, so the handler reads the object id at call
    // time.
    int32_t stepA = h.Code("a step", [&](CInstance* self, CInstance*) { self->SetObjectIndex(objB); });
    int32_t objA = h.AddObject(gdw::Object("obj_a").On(gdw::kEvStep, 0, stepA));
    objB = h.AddObject(gdw::Object("obj_b").On(gdw::kEvStep, 0, h.Code("b step")).On(gdw::kEvStep, 2,
                                                                                         h.Code("b end step")));
    h.AddRoom(MakeRoom("rm", {Placed(objA, 100001)}));
    ASSERT_TRUE(h.Start());
    h.Tick(2);
    // Step 0: the A step switches the object, then End Step already runs B's handler; step 1 runs
    // B's events only.
    EXPECT_EQ(h.Labels(), (Events{"a step", "b end step", "b step", "b end step"}));
    EXPECT_EQ(h.InstancesOf(objB).size(), 1u);
}

TEST(RunInstances, MovementAppliesFrictionGravityAndSpeedsEvenToDestroyedInstances)
{
    RunHarness h;
    int32_t create = h.Code("create", [](CInstance* self, CInstance*) {
        if (self->i_id == 100001) {
            self->SetHspeed(4);
            self->i_friction = 1;
        } else if (self->i_id == 100002) {
            self->i_gravity = 0.5f;  // straight down
        } else {
            self->SetVspeed(-3);
        }
    });
    int32_t step = h.Code("step", [](CInstance* self, CInstance*) {
        if (self->i_id == 100003) RunHarness::Destroy(self);
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvCreate, 0, create).On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001, 10, 10), Placed(obj, 100002, 10, 10),
                              Placed(obj, 100003, 10, 10)}));
    h.game.header.lastInstanceId = 100003;
    ASSERT_TRUE(h.Start());
    CInstance* sliding = h.Find(100001);
    CInstance* falling = h.Find(100002);
    h.Tick();
    // 100001 starts at x 10 with hspeed 4 and friction 1, so it moves 3 to x 13 on the first step.
    EXPECT_FLOAT_EQ(sliding->i_x, 13);  // 4 - 1
    EXPECT_FLOAT_EQ(falling->i_y, 10.5f);
    EXPECT_FLOAT_EQ(sliding->i_xprevious, 10);
    h.Tick(4);
    EXPECT_FLOAT_EQ(sliding->i_x, 13 + 2 + 1);  // 3 + 2 + 1, then stopped at 0
    EXPECT_FLOAT_EQ(sliding->i_speed, 0);
    // Gravity 0.5 raises the fall speed by 0.5 each step: 0.5, 1, 1.5, 2, 2.5 over five steps.
    EXPECT_FLOAT_EQ(falling->i_y, 10 + 0.5f + 1 + 1.5f + 2 + 2.5f);
    EXPECT_EQ(h.Find(100003), nullptr);
}

TEST(RunInstances, ADestroyedInstanceStillMovesInItsLastStep)
{
    RunHarness h;
    float lastY = 0;
    int32_t create = h.Code("create", [](CInstance* self, CInstance*) { self->SetVspeed(-3); });
    int32_t step = h.Code("step", [](CInstance* self, CInstance*) { RunHarness::Destroy(self); });
    int32_t endStep = h.Code("end step");
    int32_t destroy = h.Code("destroy");
    int32_t obj = h.AddObject(gdw::Object("obj")
                                  .On(gdw::kEvCreate, 0, create)
                                  .On(gdw::kEvStep, 0, step)
                                  .On(gdw::kEvStep, 2, endStep)
                                  .On(gdw::kEvDestroy, 0, destroy));
    // The watcher's End Step runs after the destroyed instance's own; a lastY of 17 shows the
    // instance can still be found then.
    int32_t watcher = h.Code("watch", [&](CInstance*, CInstance*) {
        if (CInstance* inst = h.Find(100001)) lastY = inst->i_y;
    });
    int32_t objW = h.AddObject(gdw::Object("obj_w").On(gdw::kEvStep, 2, watcher));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001, 0, 20), Placed(objW, 100002)}));
    h.game.header.lastInstanceId = 100002;
    ASSERT_TRUE(h.Start());
    h.ClearEvents();
    h.Tick();
    EXPECT_EQ(h.Labels(), (Events{"step", "destroy", "watch"})) << "marked: no End Step";
    // Starting at y 20 with vspeed -3, the instance ends at 17 though it was destroyed in its Step
    // event.
    EXPECT_FLOAT_EQ(lastY, 17) << "moved in the movement stage after it was destroyed";
    EXPECT_EQ(h.Find(100001), nullptr) << "deleted at the draw stage";
}

}  // namespace
