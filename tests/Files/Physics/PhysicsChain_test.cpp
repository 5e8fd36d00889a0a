// Chains collide from both sides: a body dropped on an open chain, or into a
// loop, comes to rest on it whichever way the chain's points run, and the
// pair raises its collision events like any other.

#include <cmath>

#include "Files/Object/Object_Event.h"
#include "physics_test_support.h"

namespace {

class PhysicsChain : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        body = AddType("obj_body");
        ground = AddType("obj_ground");
        On(body, EVENT_COLLISION, ground);
        On(ground, EVENT_COLLISION, body);
        Object_CreateEventLists();
        MakeWorld(0.1f, 30);
    }

    // A static chain through the points (metres), bound to a new instance.
    CInstance* Chain(std::initializer_list<b2Vec2> points, bool loop)
    {
        CInstance* inst = Make(ground, 0, 0);
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetChainShape(loop);
        for (const b2Vec2& p : points) f->AddPoint(p.x, p.y);
        EXPECT_EQ(World()->BindFixture(f, inst, 0, 0), 0);
        PhysicsFixture_Delete(f->m_id);
        return inst;
    }

    // A dynamic box or circle of half size 0.5 m at (x, y) metres.
    CInstance* Dropped(bool circle, float x, float y)
    {
        CInstance* inst = Make(body, x * 10, y * 10);
        CPhysicsFixture* f = PhysicsFixture_Create();
        if (circle)
            f->SetCircleShape(0.5f);
        else
            f->SetBoxShape(0.5f, 0.5f);
        f->m_def.density = 1;
        EXPECT_EQ(World()->BindFixture(f, inst, 0, 0), 0);
        PhysicsFixture_Delete(f->m_id);
        return inst;
    }

    int body = -1, ground = -1;
};

TEST_F(PhysicsChain, ABodyDroppedOnAnOpenChainFromEitherSideRestsOnIt)
{
    // The chain runs along y = 20 m; gravity pulls the body onto it from
    // above (down) or from below (up).  The x positions put the body over
    // the middle of an edge and over the vertex between two edges.
    struct Case {
        bool reversed;  // the points run right to left
        bool circle;
        bool fromBelow;
        float x;
    };
    std::vector<Case> cases;
    for (bool reversed : {false, true})
        for (bool circle : {false, true})
            for (bool fromBelow : {false, true})
                for (float x : {5.0f, 10.0f}) cases.push_back({reversed, circle, fromBelow, x});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.reversed ? "right to left" : "left to right") << ", "
                                        << (c.circle ? "circle" : "box") << ", from "
                                        << (c.fromBelow ? "below" : "above") << ", x " << c.x);
        if (c.reversed)
            Chain({{20, 20}, {10, 20}, {0, 20}}, false);
        else
            Chain({{0, 20}, {10, 20}, {20, 20}}, false);
        World()->SetGravity(0, c.fromBelow ? -10.0f : 10.0f);
        const float side = c.fromBelow ? 1.0f : -1.0f;
        CInstance* dropped = Dropped(c.circle, c.x, 20 + side * 5);
        CollideTest::g_recorder.Clear();
        for (int frame = 0; frame < 90; ++frame) PhysicsWorldUpdate(World(), 30, false);
        b2Body* b = dropped->i_physics->m_pBody;
        // Resting: its half size (and the skins) away from the line, still.
        EXPECT_NEAR(b->GetPosition().y, 20 + side * 0.5f, 0.05f);
        EXPECT_NEAR(b->GetPosition().x, c.x, 0.05f) << "it does not slide off";
        EXPECT_LT(b->GetLinearVelocity().Length(), 0.05f);
        EXPECT_GT(CollideTest::g_recorder.Count(EVENT_COLLISION, -1, dropped), 0) << "the pair's events";

        Instance_FreeAll();
        room->m_Active = RoomInstanceList{};
        delete room->m_pPhysicsWorld;
        MakeWorld(0.1f, 30);
    }
}

TEST_F(PhysicsChain, ABodyInsideALoopRestsOnItsFloorWhicheverWayTheLoopWinds)
{
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise on screen" : "anticlockwise on screen");
        if (clockwise)
            Chain({{0, 10}, {10, 10}, {10, 20}, {0, 20}}, true);
        else
            Chain({{0, 10}, {0, 20}, {10, 20}, {10, 10}}, true);
        CInstance* inside = Dropped(false, 5, 15);
        CInstance* outside = Dropped(true, 5, 5);
        for (int frame = 0; frame < 90; ++frame) PhysicsWorldUpdate(World(), 30, false);
        EXPECT_NEAR(inside->i_physics->m_pBody->GetPosition().y, 19.5f, 0.05f) << "on the floor, inside";
        EXPECT_NEAR(outside->i_physics->m_pBody->GetPosition().y, 9.5f, 0.05f) << "on the roof, outside";

        Instance_FreeAll();
        room->m_Active = RoomInstanceList{};
        delete room->m_pPhysicsWorld;
        MakeWorld(0.1f, 30);
    }
}

TEST_F(PhysicsChain, ABoxSlidesAcrossTheJointsOfAChainWithoutCatching)
{
    // A flat chain of many short edges, walked on from above and from below:
    // the box keeps its speed over the joints (no edge's corner stops it).
    for (bool fromBelow : {false, true}) {
        SCOPED_TRACE(fromBelow ? "from below" : "from above");
        CInstance* floor = Make(ground, 0, 0);
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetChainShape(false);
        for (int i = 0; i <= 40; ++i) f->AddPoint(float(i), 20);
        ASSERT_EQ(World()->BindFixture(f, floor, 0, 0), 0);
        PhysicsFixture_Delete(f->m_id);
        World()->SetGravity(0, fromBelow ? -10.0f : 10.0f);
        CInstance* box = Dropped(false, 2, fromBelow ? 20.51f : 19.49f);
        b2Body* b = box->i_physics->m_pBody;
        b->GetFixtureList()->SetFriction(0);
        b->SetLinearVelocity(b2Vec2(5, 0));
        for (int frame = 0; frame < 60; ++frame) PhysicsWorldUpdate(World(), 30, false);
        EXPECT_NEAR(b->GetLinearVelocity().x, 5.0f, 0.01f);
        EXPECT_NEAR(b->GetAngle(), 0.0f, 1e-3f) << "no tripping over a vertex";
        EXPECT_NEAR(b->GetPosition().y, fromBelow ? 20.5f : 19.5f, 0.05f);

        Instance_FreeAll();
        room->m_Active = RoomInstanceList{};
        delete room->m_pPhysicsWorld;
        MakeWorld(0.1f, 30);
    }
}

}  // namespace
