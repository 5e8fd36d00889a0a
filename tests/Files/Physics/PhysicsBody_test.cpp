// Bodies of instances: velocities and the static-to-kinematic switch,
// forces over sub-steps, mass, the fixture table, overlap tests and the
// physics instance variables.

#include "Files/Object/Object_Event.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "physics_test_support.h"

namespace {

// The 0.1 passed to MakeWorld acts as metres per pixel, as the velocity test shows: 5 pixels per
// second reads back as 0.5 metres per second.
class PhysicsBodyTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        MakeWorld(0.1f, 30);
        type = AddType("obj");
    }
    // Reads a built-in instance variable through its getter and fails the test if the getter
    // refuses. The output is prefilled with -12345 so an untouched value stands out.
    double Read(CInstance* inst, const char* name)
    {
        RValue out = RValue_MakeReal(-12345);
        EXPECT_TRUE(Variable_BuiltIn_Get(Variable_BuiltIn_Find(name))->getter(inst, 0, &out)) << name;
        return out.val;
    }
    // Writes a built-in instance variable through its setter and fails the test if the setter
    // refuses.
    void Write(CInstance* inst, const char* name, double value)
    {
        RValue v = RValue_MakeReal(value);
        EXPECT_TRUE(Variable_BuiltIn_Get(Variable_BuiltIn_Find(name))->setter(inst, 0, &v)) << name;
    }
    int type = -1;
};

// A body made with 0 as BoxBody's last argument starts static.
TEST_F(PhysicsBodyTest, ALinearVelocityMakesAStaticBodyKinematic)
{
    CInstance* still = BoxBody(type, 100, 100, 5, 0);
    Write(still, "phy_linear_velocity_x", 0);
    EXPECT_EQ(still->i_physics->m_pBody->GetType(), b2_staticBody) << "a zero velocity leaves it static";
    Write(still, "phy_linear_velocity_x", 5);
    EXPECT_EQ(still->i_physics->m_pBody->GetType(), b2_kinematicBody);
    EXPECT_NEAR(Read(still, "phy_linear_velocity_x"), 5, 1e-5) << "pixels per second";
    EXPECT_NEAR(still->i_physics->m_pBody->GetLinearVelocity().x, 0.5f, 1e-6) << "metres per second";
    PhysicsWorldUpdate(World(), 30, false);
    // At 5 pixels per second, one frame at 30 moves it 5/30 of a pixel.
    EXPECT_NEAR(still->i_x, 100 + 5.0 / 30, 1e-3) << "and it moves";

    // An angular velocity leaves a static body static and still (waking it
    // is all it does).
    CInstance* other = BoxBody(type, 300, 100, 5, 0);
    Write(other, "phy_angular_velocity", 90);
    EXPECT_EQ(other->i_physics->m_pBody->GetType(), b2_staticBody);
    EXPECT_EQ(other->i_physics->m_pBody->GetAngularVelocity(), 0.0f);
}

TEST_F(PhysicsBodyTest, AStaticBodySleepsWithWhatRestsOnItAndIsWokenLikeAnyOther)
{
    int box = AddType("obj_box");
    int floor = AddType("obj_floor");
    On(box, EVENT_COLLISION, floor);
    On(floor, EVENT_COLLISION, box);
    Object_CreateEventLists();
    CInstance* ground = BoxBody(floor, 100, 200, 50, 0);
    CInstance* lonely = BoxBody(floor, 400, 200, 5, 0);
    CInstance* crate = BoxBody(box, 100, 140, 5, 1);
    CPhysicsObject* g = ground->i_physics;
    EXPECT_TRUE(g->IsAwake()) << "made awake, as its definition says";
    EXPECT_FALSE(g->m_pBody->IsAwake()) << "the library itself keeps static bodies asleep";

    int frames = 0;
    // The 300-frame bound keeps the loop finite if the crate never sleeps.
    while (crate->i_physics->m_pBody->IsAwake() && frames < 300) {
        PhysicsWorldUpdate(World(), 30, false);
        ++frames;
        if (crate->i_physics->m_pBody->IsAwake()) {
            EXPECT_TRUE(g->IsAwake()) << "frame " << frames;
        }
    }
    ASSERT_LT(frames, 300) << "the crate came to rest and fell asleep";
    EXPECT_FALSE(g->IsAwake()) << "the floor sleeps with the crate resting on it";
    EXPECT_TRUE(lonely->i_physics->IsAwake()) << "nothing touches it: it stays as it was made";
    EXPECT_EQ(Read(ground, "phy_sleeping"), 1) << "scripts see the floor asleep";
    EXPECT_EQ(Read(lonely, "phy_sleeping"), 0) << "and the untouched one awake";

    // Waking it: an angular speed does nothing else; a zero linear speed
    // leaves it static; it stays awake beside the sleeping crate.
    Write(ground, "phy_angular_velocity", 90);
    // The write woke the floor but left it static and without spin.
    EXPECT_TRUE(g->IsAwake());
    EXPECT_EQ(g->m_pBody->GetType(), b2_staticBody);
    EXPECT_EQ(g->m_pBody->GetAngularVelocity(), 0.0f);
    PhysicsWorldUpdate(World(), 30, false);
    EXPECT_TRUE(g->IsAwake());
    EXPECT_EQ(Read(ground, "phy_sleeping"), 0);

    // The crate woken and left to sleep again takes the floor with it.
    crate->i_physics->ApplyImpulse(10, 14, 0, -1);
    frames = 0;
    while (crate->i_physics->m_pBody->IsAwake() && frames < 300) {
        PhysicsWorldUpdate(World(), 30, false);
        ++frames;
    }
    EXPECT_FALSE(g->IsAwake());
    // A joint made to it wakes it.
    Call(crate, "physics_joint_distance_create", {crate->i_id, ground->i_id, 100, 140, 100, 200, 0});
    EXPECT_TRUE(g->IsAwake());
    EXPECT_TRUE(crate->i_physics->m_pBody->IsAwake());
}

TEST_F(PhysicsBodyTest, RotationReadsInDegreesAndTheImageTurnsTheOtherWay)
{
    CInstance* inst = BoxBody(type, 100, 100, 5, 0);
    Write(inst, "phy_rotation", 30);
    EXPECT_NEAR(Read(inst, "phy_rotation"), 30, 1e-4);
    PhysicsWorldUpdate(World(), 30, false);
    // The image angle has the opposite sign to phy_rotation.
    EXPECT_NEAR(inst->i_imageangle, -30, 1e-4);
}

TEST_F(PhysicsBodyTest, ForcesActOnDynamicBodiesForTheFirstSubStepOnly)
{
    World()->SetGravity(0, 0);
    World()->m_updateSpeed = 60;  // two sub-steps of 1/60 per frame at 30
    CInstance* dynamic = BoxBody(type, 100, 100, 5, 1);
    float mass = dynamic->i_physics->m_pBody->GetMass();
    CInstance* kinematic = BoxBody(type, 300, 100, 5, 0);
    Write(kinematic, "phy_linear_velocity_y", 1);

    const b2Vec2 centre = dynamic->i_physics->m_pBody->GetWorldCenter();
    dynamic->i_physics->ApplyForce(centre.x, centre.y, 6, 0);
    kinematic->i_physics->ApplyForce(30, 10, 6, 0);
    PhysicsWorldUpdate(World(), 30, false);
    // A force of 6 over one 1/60 sub-step gives Δv = 6/mass/60. It is cleared before the second
    // sub-step, so no more is added.
    EXPECT_NEAR(dynamic->i_physics->m_pBody->GetLinearVelocity().x, 6 / mass / 60, 1e-5)
        << "cleared after the first step";
    EXPECT_EQ(kinematic->i_physics->m_pBody->GetLinearVelocity().x, 0.0f) << "a kinematic body takes no force";

    // An impulse equal to the mass changes the velocity by exactly 1.
    dynamic->i_physics->ApplyImpulse(centre.x, centre.y, 0, mass);
    EXPECT_NEAR(dynamic->i_physics->m_pBody->GetLinearVelocity().y, 1, 1e-5) << "an impulse acts at once";
    // A local impulse of the mass along x adds 1 to the x velocity left by the force.
    dynamic->i_physics->ApplyLocalImpulse(0, 0, mass, 0);
    EXPECT_NEAR(dynamic->i_physics->m_pBody->GetLinearVelocity().x, 6 / mass / 60 + 1, 1e-5);
}

TEST_F(PhysicsBodyTest, PreviousPositionIsTheBodyBeforeTheLastUpdate)
{
    CInstance* inst = BoxBody(type, 100, 100, 5, 1);
    PhysicsWorldUpdate(World(), 30, false);
    float before = inst->i_physics->m_pBody->GetPosition().y;
    PhysicsWorldUpdate(World(), 30, false);
    // The previous y is the body's y before the last update, converted to pixels by dividing by
    // 0.1.
    EXPECT_NEAR(Read(inst, "phy_position_yprevious"), before / 0.1f, 1e-3);
    EXPECT_GT(Read(inst, "phy_position_y"), Read(inst, "phy_position_yprevious"));
    World()->m_paused = true;
    float previous = inst->i_physics->m_previousY;
    PhysicsWorldUpdate(World(), 30, false);
    // A paused world leaves the previous position as it was.
    EXPECT_EQ(inst->i_physics->m_previousY, previous) << "a paused world keeps it";
}

TEST_F(PhysicsBodyTest, MassVariablesAndMassData)
{
    CInstance* inst = BoxBody(type, 100, 100, 10, 2);  // 2 x 2 metres
    EXPECT_NEAR(Read(inst, "phy_mass"), 8, 1e-4);
    // A 2 m square at density 2 has mass 8. A box about its centre has inertia m(w² + h²)/12 =
    // 8*8/12.
    EXPECT_NEAR(Read(inst, "phy_inertia"), 8 * (4 + 4) / 12.0, 1e-3) << "about the body origin";
    EXPECT_EQ(Read(inst, "phy_dynamic"), 1);
    inst->i_physics->SetMassData(4, 0.5f, 0, 3);
    EXPECT_NEAR(Read(inst, "phy_mass"), 4, 1e-5);
    // A centre 0.5 m to the right is 5 pixels at 0.1 metres per pixel.
    EXPECT_NEAR(Read(inst, "phy_com_x"), 100 + 5, 1e-3) << "the centre moved half a metre";
    EXPECT_NEAR(Read(inst, "phy_inertia"), 3, 1e-5);

    int32_t id = 0;
    CInstance* other = BoxBody(type, 300, 100, 10, 2, &id);
    other->i_physics->SetDensity(id, 1);
    // Density 1 on the same 4 m² box gives mass 4.
    EXPECT_NEAR(Read(other, "phy_mass"), 4, 1e-4) << "a new density recomputes the mass";
}

TEST_F(PhysicsBodyTest, TheFixtureTableNeverReusesAnId)
{
    int32_t first = -1;
    CInstance* inst = BoxBody(type, 100, 100, 5, 1, &first);
    EXPECT_EQ(first, 0);
    EXPECT_FLOAT_EQ(inst->i_physics->GetFriction(first), 0.2f);
    // Friction defaults to 0.2, while an id not in the table reads 0.
    EXPECT_EQ(inst->i_physics->GetFriction(7), 0.0f) << "an id not in the table reads 0";
    inst->i_physics->SetRestitution(first, 0.5f);
    EXPECT_FLOAT_EQ(inst->i_physics->GetRestitution(first), 0.5f);
    EXPECT_TRUE(inst->i_physics->RemoveFixture(first));
    EXPECT_FALSE(inst->i_physics->RemoveFixture(first));
    EXPECT_NE(inst->i_physics->m_pBody, nullptr) << "the body stays without fixtures";
    EXPECT_EQ(inst->i_physics->m_pBody->GetFixtureList(), nullptr);
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetCircleShape(1);
    // Fixture ids keep counting after removals, so the next bind gets 1, not 0 again.
    EXPECT_EQ(World()->BindFixture(f, inst, 0, 0), 1);
}

TEST_F(PhysicsBodyTest, OverlapTestsPlaceTheCallerWhereAsked)
{
    CInstance* self = BoxBody(type, 100, 100, 5, 0);
    CInstance* other = BoxBody(type, 200, 100, 5, 0);
    struct Case {
        float x, y;
        int32_t target;
        double expected;
    };
    // Each box has a half size of 5. Placing self at x 195 overlaps the box at 200; at x 150 it
    // overlaps nothing. At x 102 the caller overlaps its own body, which is still at 100.
    const Case cases[] = {
        {195, 100, other->i_id, 1}, {150, 100, other->i_id, 0}, {150, 100, -3, 0},
        {102, 100, -3, 1},  // the caller against its own body where it is
        {195, 100, type, 1}, {150, 100, 42, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(self, "physics_test_overlap", {c.x, c.y, 0, c.target}), c.expected)
            << c.x << " " << c.target;
    // An id that matches nothing prints an error to the console.
    std::string out = Capture([&] { Call(self, "physics_test_overlap", {0, 0, 0, 999999}); });
    EXPECT_NE(out.find("physics_test_overlap:   is not valid."), std::string::npos);
}

TEST_F(PhysicsBodyTest, ABindOffsetShowsInTheInstanceNotInThePosition)
{
    CInstance* inst = BoxBody(type, 100, 50, 5, 0, nullptr, 10, 0);
    // The body sits at 90 for an instance at 100 with a bind offset of 10.
    EXPECT_NEAR(Read(inst, "phy_position_x"), 90, 1e-4);
    PhysicsWorldUpdate(World(), 30, false);
    EXPECT_NEAR(inst->i_x, 100, 1e-4);
    Write(inst, "phy_position_x", 200);
    PhysicsWorldUpdate(World(), 30, false);
    // Setting the body's x to 200 puts the instance at 200 + 10 = 210.
    EXPECT_NEAR(inst->i_x, 210, 1e-3);
}

}  // namespace
