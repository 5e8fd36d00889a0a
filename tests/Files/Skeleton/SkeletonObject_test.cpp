// Instances of a skeleton sprite: their state made on demand, replaced and
// copied, the image count, the animation update event, and the collision
// tests through the bounding polygons.

#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Skeleton/Skeleton.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Platform/MemoryManager.h"
#include "skeleton_sprite_support.h"
#include "support/RunnerTestUtil.h"
#include "support/SpriteFixtures.h"
#include "tests/Files/Object/instance_test_support.h"

using namespace SkeletonTest;

namespace {

// Each instance the update event ran for, in order; cleared in SetUp so counts start at zero in
// every test.
std::vector<CInstance*> g_updates;

// The animation update event: scripts see the local pose and may change
// bones before the world transform.
void OnAnimationUpdate(CInstance* self, CInstance*)
{
    g_updates.push_back(self);
    // Setting the arm's local rotation here shows up as worldRotation 90 only if the event ran
    // before the world transform was computed.
    Skeleton_FindBone(self->GetSkeletonAnimation()->m_skeleton, "arm")->rotation = 90;
}

enum Code { CODE_UPDATE, CODE_COUNT };
// One compiled event; the entries of Code are the indices into this table, and CODE_COUNT is its
// size.
const CompiledCodeEntry g_table[CODE_COUNT] = {COMPILED_EVENT("skeleton_update", OnAnimationUpdate)};
LinkNameRecord* const g_noNames[] = {nullptr};
StackTraceNode* g_head = nullptr;

// The link provider: the descriptor is reset first, so any field not set below keeps its default
// value.
void Fill(LinkDescriptor* d)
{
    *d = LinkDescriptor{};
    d->codeCount = CODE_COUNT;
    d->codeTable = g_table;
    d->variableNames = g_noNames;
    d->functionNames = g_noNames;
    d->stackTraceHead = &g_head;
}

// The EVENT_OTHER subtype that the update event is registered under in the posing test.
constexpr int kAnimationUpdate = 58;

class SkeletonObjects : public InstanceWorld {
protected:
    // The code link must load before instances exist, because events name entries in g_table. The
    // y-down mode set here is undone in TearDown.
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_updates.clear();
        Code_Link_SetProvider(Fill);
        ASSERT_NE(Code_Link_Load(), nullptr);
        ASSERT_TRUE(hero.loaded);
        Bone_SetYDown(1);
        heroSprite = AddSkeletonSprite("spr_hero", hero.sprite.release());
        emptySprite = AddSkeletonSprite("spr_empty", new CSkeletonSprite());
        // A 10 x 10 solid sprite with its box at 0..9, used as a plain, non-skeleton sprite.
        block = SpriteFixtures::AddSolid("spr_block", 10, 10, 0, 0, tagQKRECT{0, 0, 9, 9}, 1, true);
        type = AddType("obj_hero");
    }
    void TearDown() override
    {
        // Undoes every global setting that SetUp changed, so later tests start clean.
        InstanceWorld::TearDown();
        Code_Main_Free();
        Code_Link_SetProvider(nullptr);
        Bone_SetYDown(0);
        DrawingInstance = nullptr;
    }
    CInstance* Hero(float x, float y)
    {
        CInstance* inst = Make(type, x, y);
        inst->SetSpriteIndex(heroSprite);
        return inst;
    }
    // Grows the object's table for this event type to subtype + 1 entries, nulls the new entries,
    // and puts a new event for code at subtype. For example, from count 0 with subtype 58, the
    // table gets 59 entries: 0..57 are null and 58 holds the event.
    static void On(int object, int type, int subtype, int code)
    {
        ObjectEventTable& table = Object_Get(object)->m_events[type];
        table.events = static_cast<CEvent**>(MemoryManager::Resize(
            reinterpret_cast<void**>(&table.events), size_t(subtype + 1) * sizeof(CEvent*), __FILE__, __LINE__));
        for (int i = table.count; i <= subtype; ++i) table.events[i] = nullptr;
        table.count = subtype + 1;
        table.events[subtype] = new CEvent();
        table.events[subtype]->Init(code);
    }

    RunnerTest::ConsoleCapture quiet{false};
    LoadedSprite hero;
    // These stay -1 until SetUp fills them in.
    int heroSprite = -1, emptySprite = -1, block = -1, type = -1;
};

}  // namespace

TEST_F(SkeletonObjects, StatesAreMadeOnDemandAndReplacedWithTheSprite)
{
    CInstance* inst = Hero(0, 0);
    ASSERT_NE(inst->i_skeleton, nullptr);
    EXPECT_EQ(inst->GetSkeletonAnimation(), inst->i_skeleton);
    // The image count follows the current animation's length: 1 s at 30 gives 30, and "wave" gives
    // 60.
    EXPECT_EQ(inst->GetImageNumber(), 30);  // "walk": one second at 30
    inst->GetSkeletonAnimation()->SetAnimation("wave");
    EXPECT_EQ(inst->GetImageNumber(), 60);

    // A sprite that is not a skeleton drops the state and counts one image.
    inst->SetSpriteIndex(block);
    EXPECT_EQ(inst->i_skeleton, nullptr);
    EXPECT_EQ(inst->GetSkeletonAnimation(), nullptr);
    EXPECT_EQ(inst->GetImageNumber(), 1);

    // A sprite index set without SetSpriteIndex: made at first use.
    inst->i_spriteindex = heroSprite;
    CSkeletonInstance* made = inst->GetSkeletonAnimation();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetAnimation(0), "walk");

    // A skeleton sprite without skeleton data gives no state.
    inst->SetSpriteIndex(emptySprite);
    EXPECT_EQ(inst->GetSkeletonAnimation(), nullptr);
    EXPECT_EQ(inst->GetImageNumber(), 0);
}

TEST_F(SkeletonObjects, ACopiedInstanceGetsACopyOfTheState)
{
    CInstance* source = Hero(30, 40);
    source->GetSkeletonAnimation()->SetAnimation("wave");
    source->GetSkeletonAnimation()->SetSkin("gold");
    CInstance* copy = Make(type);
    copy->Assign(source, false);
    ASSERT_NE(copy->i_skeleton, nullptr);
    EXPECT_NE(copy->i_skeleton, source->i_skeleton);
    EXPECT_STREQ(copy->i_skeleton->GetAnimation(0), "wave");
    EXPECT_STREQ(copy->i_skeleton->GetSkin(), "gold");
}

TEST_F(SkeletonObjects, PosingAnInstanceRunsItsAnimationUpdateEvent)
{
    // The event is registered before the instance is made and posed.
    On(type, EVENT_OTHER, kAnimationUpdate, CODE_UPDATE);
    CInstance* inst = Hero(100, 100);
    CSkeletonInstance* state = inst->GetSkeletonAnimation();
    state->Pose(1, 100, 100, 1, 1, 0, inst);
    ASSERT_EQ(g_updates.size(), 1u);
    EXPECT_EQ(g_updates[0], inst);
    // The event ran before the world transform.
    EXPECT_NEAR(Skeleton_FindBone(state->m_skeleton, "arm")->worldRotation, 90, 1e-3f);
    // Unchanged, with an instance: the event runs again; without one, not.
    state->Pose(1, 100, 100, 1, 1, 0, inst);
    // Without an instance the pose runs no event, so the count stays at two.
    state->Pose(1, 100, 100, 1, 1, 0, nullptr);
    EXPECT_EQ(g_updates.size(), 2u);
}

TEST_F(SkeletonObjects, PreciseTestsAskTheBoundingPolygons)
{
    // Posing brings the box in to 90..110, so the point (115, 100) now misses.
    CInstance* inst = Hero(100, 100);
    // Before any pose the sprite's box stands (80..119); the test poses.
    EXPECT_TRUE(inst->CollisionPoint(105, 95, true));
    // Now the polygons give the box: 90..110.
    EXPECT_FALSE(inst->CollisionPoint(115, 100, true));
    EXPECT_EQ(inst->i_bbox.left, 90);
    EXPECT_EQ(inst->i_bbox.bottom, 110);
    EXPECT_TRUE(inst->i_precise);
    EXPECT_FALSE(inst->i_bbox_dirty);

    // In the precise test a rectangle wholly inside the polygon, crossing no edge, does not hit.
    // The test that is not precise uses the box, so it does hit.
    EXPECT_FALSE(inst->CollisionRectangle(95, 95, 105, 105, true));  // inside, crossing no edge
    EXPECT_TRUE(inst->CollisionRectangle(95, 95, 105, 105, false));
    EXPECT_TRUE(inst->CollisionRectangle(105, 105, 120, 120, true));
    EXPECT_TRUE(inst->CollisionLine(80, 100, 100, 100, true));
    EXPECT_TRUE(inst->CollisionEllipse(95, 95, 105, 105, true));
    EXPECT_FALSE(inst->CollisionEllipse(106, 111, 130, 130, true));
}

TEST_F(SkeletonObjects, InstancesCollideThroughTheirSkeletons)
{
    CInstance* a = Hero(100, 100);
    // At (115, 105), b's polygons overlap a's, whose box is 90..110.
    CInstance* b = Hero(115, 105);
    EXPECT_TRUE(a->Collision_Instance(b, true));
    EXPECT_TRUE(b->Collision_Instance(a, true));
    b->SetPosition(300, 300);
    EXPECT_FALSE(a->Collision_Instance(b, true));

    // Against a sprite instance: its mask pixels inside a polygon.
    CInstance* plain = Make(type, 100, 100);
    plain->SetSpriteIndex(block);
    EXPECT_TRUE(a->Collision_Instance(plain, true));
    EXPECT_TRUE(plain->Collision_Instance(a, true));
    // At (112, 112) the block covers 112..121, past a's polygons, which end at 110.
    plain->SetPosition(112, 112);
    EXPECT_FALSE(a->Collision_Instance(plain, true));
}
