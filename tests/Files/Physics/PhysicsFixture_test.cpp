// Fixture definitions: ids, shapes and their points, the polygon test, chains,
// and binding to instances (targets, results, body kinds, offsets).

#include "physics_test_support.h"

namespace {

// Adds nothing to PhysicsTest; it only groups these tests under their own name.
class PhysicsFixtureTest : public PhysicsTest {};

TEST_F(PhysicsFixtureTest, IdsCountFromOneAndAreNeverReused)
{
    // Deleting id 1 succeeds once and then returns false; the next fixture gets 2, so a freed id
    // is not handed out again, and Find on it returns null.
    CPhysicsFixture* first = PhysicsFixture_Create();
    EXPECT_EQ(first->m_id, 1);
    EXPECT_TRUE(PhysicsFixture_Delete(1));
    EXPECT_FALSE(PhysicsFixture_Delete(1));
    EXPECT_EQ(PhysicsFixture_Create()->m_id, 2);
    EXPECT_EQ(PhysicsFixture_Find(1), nullptr);
    EXPECT_NE(PhysicsFixture_Find(2), nullptr);
}

TEST_F(PhysicsFixtureTest, APolygonTakesConvexClockwiseOutlinesOnly)
{
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    const b2Vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // With y growing downwards on screen, (0,0), (1,0), (1,1), (0,1) turns clockwise, so each
    // point is accepted as it arrives.
    for (const b2Vec2& p : square) EXPECT_TRUE(f->AddPoint(p.x, p.y));
    EXPECT_TRUE(f->IsConvexClockwise());

    CPhysicsFixture* g = PhysicsFixture_Create();
    g->SetPolygonShape();
    // The check runs as points are added, so the first two points cannot fail; the third is the
    // first one that makes a turn.
    EXPECT_TRUE(g->AddPoint(0, 1));
    EXPECT_TRUE(g->AddPoint(1, 1));
    bool taken = true;
    // Capture collects what the failing call prints, so the message can be matched against this
    // fixture's id.
    std::string out = Capture([&] { taken = g->AddPoint(1, 0); });
    EXPECT_FALSE(taken) << "the reversed square fails at its third point";
    EXPECT_EQ(g->m_pointCount, 3) << "the point stays in the list";
    char expected[128];
    snprintf(expected, sizeof expected, "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
             g->m_id);
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST_F(PhysicsFixtureTest, OnlyPolygonsAndChainsTakePoints)
{
    CPhysicsFixture* f = PhysicsFixture_Create();
    // Only polygon and chain shapes accept points; with no shape, a box, a circle or an edge,
    // AddPoint returns false.
    EXPECT_FALSE(f->AddPoint(1, 1)) << "no shape yet";
    f->SetBoxShape(1, 1);
    EXPECT_FALSE(f->AddPoint(1, 1)) << "a box has no point list";
    f->SetCircleShape(1);
    EXPECT_FALSE(f->AddPoint(1, 1));
    f->SetEdgeShape(0, 0, 1, 0);
    EXPECT_FALSE(f->AddPoint(1, 1));
    // SetEdgeShape fills the list with the edge's two ends itself, which is why the count is 2
    // although every AddPoint here failed.
    EXPECT_EQ(f->m_pointCount, 2) << "an edge keeps its two ends";

    // A convex octagon, clockwise on screen, then a ninth point.
    f->SetPolygonShape();
    for (int i = 0; i < 8; ++i) {
        // 0.785398 is a quarter of pi, so the eight points lie at 45 degree steps on the unit
        // circle.
        float a = float(i) * 0.785398f;
        EXPECT_TRUE(f->AddPoint(std::cos(a), std::sin(a))) << i;
    }
    // Unlike the concave case above, this rejected point is not kept: eight points is the most
    // this polygon takes.
    EXPECT_FALSE(f->AddPoint(0.5f, 0.5f));
    EXPECT_EQ(f->m_pointCount, 8);

    // Changing the shape releases the old point list, resetting both the count and the pointer.
    f->SetCircleShape(2);
    EXPECT_EQ(f->m_pointCount, 0) << "a new shape frees the polygon's points";
    EXPECT_EQ(f->m_pPoints, nullptr);
}

TEST_F(PhysicsFixtureTest, AChainListGrowsByHalf)
{
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetChainShape(false);
    // Starts with the capacity SetChainShape allocates, then records each new capacity as points
    // are added.
    std::vector<int32_t> capacities{f->m_pointCapacity};
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f->AddPoint(float(i), 0));
        if (f->m_pointCapacity != capacities.back()) capacities.push_back(f->m_pointCapacity);
    }
    // Each growth adds half: 8 becomes 12, 12 becomes 18, and 18 becomes 27, which the 20 points
    // need; the loop after it shows that every point keeps its place through each reallocation.
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 12, 18, 27}));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(f->m_pPoints[i].x, float(i));
}

TEST_F(PhysicsFixtureTest, BindingResultsFollowTheTarget)
{
    MakeWorld();
    int type = AddType("obj");
    int child = AddType("obj_child", type);
    CInstance* a = Make(type, 10, 10);
    CInstance* b = Make(child, 20, 10);
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetCircleShape(1);
    // The result is the new fixture's index on the body of the last instance bound, -1 when
    // nothing was bound.
    EXPECT_EQ(PhysicsFixture_BindToTarget(f->m_id, a, 0, 0, -1), 0) << "the first fixture of a body";
    EXPECT_EQ(PhysicsFixture_BindToTarget(f->m_id, a, 0, 0, a->i_id), 1) << "then the next id";
    EXPECT_EQ(PhysicsFixture_BindToTarget(f->m_id, a, 0, 0, type), 0) << "the last instance bound: b's first";
    EXPECT_EQ(b->i_physics->m_fixtures.size(), 1u) << "descendants are the object's instances too";
    // Trace: -1 and a's own id give a fixtures 0 and 1; the object index gives a fixture 2 and b
    // fixture 0; -3 then gives a fixture 3 and b fixture 1, and b is bound last, so the result is
    // 1.
    EXPECT_EQ(PhysicsFixture_BindToTarget(f->m_id, a, 0, 0, -3), 1);
    b->i_marked = true;
    // With b marked, the child object has no instance left to bind.
    EXPECT_EQ(PhysicsFixture_BindToTarget(f->m_id, a, 0, 0, child), -1) << "a marked instance is skipped";

    std::string out = Capture([&] {
        EXPECT_EQ(PhysicsFixture_BindToTarget(f->m_id, a, 0, 0, -2), -1) << "other is not understood";
        EXPECT_EQ(PhysicsFixture_BindToTarget(f->m_id, a, 0, 0, 77), -1) << "no such object";
    });
    EXPECT_EQ(out, "") << "neither says anything";
    // 123456 is neither an object nor a live instance, and unlike 77 it prints a message.
    out = Capture([&] { EXPECT_EQ(PhysicsFixture_BindToTarget(f->m_id, a, 0, 0, 123456), -1); });
    EXPECT_NE(out.find("  is not valid."), std::string::npos);
    // An unknown fixture id also returns -1, and it prints its own message.
    out = Capture([&] { EXPECT_EQ(PhysicsFixture_BindToTarget(999, a, 0, 0, -1), -1); });
    EXPECT_NE(out.find("The physics fixture does not exist"), std::string::npos);
}

TEST_F(PhysicsFixtureTest, DensityAndTheKinematicFlagChooseTheBodyKind)
{
    MakeWorld();
    int type = AddType("obj");
    struct Case {
        float density;
        bool kinematic;
        b2BodyType expected;
    };
    const Case cases[] = {
        {0, false, b2_staticBody}, {0, true, b2_kinematicBody}, {0.01f, false, b2_dynamicBody},
        {2, true, b2_dynamicBody}};
    for (const Case& c : cases) {
        CInstance* inst = Make(type, 0, 0);
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(1, 1);
        f->m_def.density = c.density;
        f->m_kinematic = c.kinematic;
        // World()->BindFixture binds to one instance and returns the fixture's index on its body,
        // 0 for an instance that has no body yet.
        ASSERT_EQ(World()->BindFixture(f, inst, 0, 0), 0);
        EXPECT_EQ(inst->i_physics->m_pBody->GetType(), c.expected) << c.density << " " << c.kinematic;
    }
}

TEST_F(PhysicsFixtureTest, ChainsAreRebuiltAtEveryBindingAndNeedEnoughPoints)
{
    MakeWorld();
    int type = AddType("obj");
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetChainShape(false);
    f->AddPoint(0, 0);
    CInstance* a = Make(type, 0, 0);
    // A chain with one point is refused, and the instance is left with no physics object at all.
    std::string out = Capture([&] { EXPECT_EQ(World()->BindFixture(f, a, 0, 0), -1); });
    EXPECT_NE(out.find("Too few vertices in chain shape fixture for obj"), std::string::npos) << out;
    EXPECT_EQ(a->i_physics, nullptr);

    f->AddPoint(1, 0);
    ASSERT_EQ(World()->BindFixture(f, a, 0, 0), 0);
    // The third point is added after a was bound: a keeps a two-vertex chain while b gets three,
    // so each binding builds its chain from the list as it stands at that moment.
    f->AddPoint(2, 1);
    CInstance* b = Make(type, 0, 0);
    ASSERT_EQ(World()->BindFixture(f, b, 0, 0), 0) << "the second binding makes the chain again";
    auto vertices = [](CInstance* inst) {
        return static_cast<b2ChainShape*>(inst->i_physics->m_pBody->GetFixtureList()->GetShape())->m_count;
    };
    EXPECT_EQ(vertices(a), 2);
    EXPECT_EQ(vertices(b), 3);

    CPhysicsFixture* loop = PhysicsFixture_Create();
    loop->SetChainShape(true);
    loop->AddPoint(0, 0);
    loop->AddPoint(1, 0);
    // Two points are enough for an open chain but not for a loop; the captured output is not
    // checked here.
    out = Capture([&] { EXPECT_EQ(World()->BindFixture(loop, b, 0, 0), -1) << "a loop needs three points"; });
    loop->AddPoint(1, 1);
    // b already holds the open chain, so the loop becomes its fixture 1; the shape stores 3 points
    // plus the first again, which makes 4.
    EXPECT_EQ(World()->BindFixture(loop, b, 0, 0), 1);
    EXPECT_EQ(static_cast<b2ChainShape*>(b->i_physics->m_pBody->GetFixtureList()->GetShape())->m_count, 4)
        << "a loop repeats its first point";
}

TEST_F(PhysicsFixtureTest, TheDefinitionIsCopiedIntoEveryFixture)
{
    MakeWorld();
    int type = AddType("obj");
    CInstance* a = Make(type, 0, 0);
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    f->AddPoint(0, 0);
    f->AddPoint(1, 0);
    f->AddPoint(1, 1);
    f->m_def.friction = 0.7f;
    f->m_def.density = 1;
    ASSERT_EQ(World()->BindFixture(f, a, 0, 0), 0);
    // Changing the friction and deleting the fixture after binding leave the body's fixture as it
    // was: friction 0.7 and three vertices.
    f->m_def.friction = 0.1f;
    PhysicsFixture_Delete(f->m_id);
    b2Fixture* fixture = a->i_physics->m_pBody->GetFixtureList();
    EXPECT_FLOAT_EQ(fixture->GetFriction(), 0.7f);
    EXPECT_EQ(static_cast<b2PolygonShape*>(fixture->GetShape())->m_count, 3);
    // The triangle (0,0), (1,0), (1,1) has area 0.5, and at density 1 the mass is 0.5.
    EXPECT_NEAR(a->i_physics->m_pBody->GetMass(), 0.5f, 1e-5) << "density x the triangle's area";
}

}  // namespace
