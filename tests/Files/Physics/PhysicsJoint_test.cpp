// Joints: ids, the value codes per kind, springs kept as frequency and
// damping ratio, the rope as a slack distance joint, gears and their
// teardown, and motors that turn.

#include <cmath>

#include "physics_test_support.h"

namespace {

// Every test starts with a world, one object and three box bodies: ground at (0, 300), and a and b
// on y = 100 at x = 100 and 200.
class PhysicsJointTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // At 0.1 metres per pixel, the 100 pixels between a and b are 10 metres; the pixel and
        // metre values below follow this scale.
        MakeWorld(0.1f, 30);
        type = AddType("obj");
        ground = BoxBody(type, 0, 300, 20, 0);
        a = BoxBody(type, 100, 100, 5, 1);
        b = BoxBody(type, 200, 100, 5, 1);
    }
    // Both go through the script functions with no calling instance, so the codes and units are
    // the ones a script sees.
    double Value(int32_t joint, int32_t code) { return Call(nullptr, "physics_joint_get_value", {joint, code}); }
    void SetValue(int32_t joint, int32_t code, double v) { Call(nullptr, "physics_joint_set_value", {joint, code, v}); }
    // The anchors sit at the two instances' positions, so for a and b they start 100 pixels apart.
    int32_t Distance(CInstance* x, CInstance* y)
    {
        return int32_t(Call(x, "physics_joint_distance_create",
                            {x->i_id, y->i_id, x->i_x, x->i_y, y->i_x, y->i_y, 0}));
    }
    int32_t Revolute(CInstance* x, CInstance* y, double speed = 0, bool motor = false)
    {
        // The anchor is at y's position; speed and motor are the only arguments the tests vary.
        return int32_t(Call(x, "physics_joint_revolute_create",
                            {x->i_id, y->i_id, y->i_x, y->i_y, -10, 10, 0, 1000, speed, motor ? 1 : 0, 0}));
    }
    int type = -1;
    CInstance *ground = nullptr, *a = nullptr, *b = nullptr;
};

TEST_F(PhysicsJointTest, IdsCountFromOneAndAreNeverReused)
{
    // Deleting joint 1 removes it from the lookup but does not free its number: the next joint
    // gets 2.
    int32_t first = Distance(a, b);
    EXPECT_EQ(first, 1);
    Call(nullptr, "physics_joint_delete", {first});
    EXPECT_EQ(PhysicsJoint_Find(first), nullptr);
    EXPECT_EQ(Distance(a, b), 2);
}

TEST_F(PhysicsJointTest, ADistanceJointIsARodUntilItGetsAFrequency)
{
    int32_t j = Distance(a, b);  // anchors 100 pixels apart, 10 metres
    // Code 15 reads the length in pixels (10 metres at 0.1 is 100), but writing takes metres: 50
    // reads back as 500.
    EXPECT_NEAR(Value(j, 15), 100, 1e-3);
    auto* joint = static_cast<b2DistanceJoint*>(PhysicsJoint_Find(j)->m_pJoint);
    EXPECT_FLOAT_EQ(joint->GetMinLength(), joint->GetLength()) << "a rigid rod";
    EXPECT_FLOAT_EQ(joint->GetMaxLength(), joint->GetLength());

    SetValue(j, 15, 50);  // metres, not scaled
    EXPECT_NEAR(Value(j, 15), 500, 1e-3);
    EXPECT_FLOAT_EQ(joint->GetMinLength(), 50) << "all three move with a rod's length";
    EXPECT_FLOAT_EQ(joint->GetMaxLength(), 50);

    // Once code 18 is non-zero, the joint gets a stiffness, and its min and max lengths open up
    // around the rest length.
    SetValue(j, 18, 4);
    SetValue(j, 17, 0.5);
    EXPECT_FLOAT_EQ(Value(j, 18), 4) << "the frequency is kept as given";
    EXPECT_FLOAT_EQ(Value(j, 17), 0.5);
    EXPECT_GT(joint->GetStiffness(), 0.0f) << "and turned into a spring";
    EXPECT_LT(joint->GetMinLength(), joint->GetLength());
    EXPECT_GT(joint->GetMaxLength(), joint->GetLength());
    SetValue(j, 15, 20);
    EXPECT_FLOAT_EQ(joint->GetLength(), 20) << "a spring's rest length moves alone";
    EXPECT_GT(joint->GetMaxLength(), 20);

    // Setting code 18 to 0 drops the stiffness to 0 and pins min and max to the current length,
    // 20.
    SetValue(j, 18, 0);
    EXPECT_EQ(joint->GetStiffness(), 0.0f) << "back to a rod";
    EXPECT_FLOAT_EQ(joint->GetMinLength(), 20);
    EXPECT_FLOAT_EQ(joint->GetMaxLength(), 20);
}

TEST_F(PhysicsJointTest, ValueCodesReadOnlyTheKindsThatHaveThem)
{
    int32_t distance = Distance(a, b);
    int32_t weld = int32_t(Call(a, "physics_joint_weld_create", {a->i_id, b->i_id, 150, 100, 90, 0, 0, 0}));
    int32_t revolute = Revolute(ground, a);
    // The weld was made with angle 90 and reads back as -pi/2: converted from degrees, with the
    // sign reversed.
    EXPECT_NEAR(Value(weld, 8), -1.5707964, 1e-6) << "the reference angle, in the image angle's sense";
    EXPECT_EQ(Value(distance, 7), 0) << "a distance joint has no motor";
    // Writing a code this kind of joint lacks is ignored, and reading it gives 0.
    SetValue(distance, 7, 3);
    EXPECT_EQ(Value(distance, 7), 0);
    EXPECT_EQ(Value(distance, 99), 0) << "an unknown code";

    // Codes 19 and 20 read back the values written; 21 reads 0 until it is set to 1.
    SetValue(revolute, 20, 60);
    SetValue(revolute, 19, 45);
    EXPECT_NEAR(Value(revolute, 19), 45, 1e-4);
    EXPECT_NEAR(Value(revolute, 20), 60, 1e-4);
    EXPECT_EQ(Value(revolute, 21), 0);
    SetValue(revolute, 21, 1);
    EXPECT_EQ(Value(revolute, 21), 1);
    // The revolute anchor was placed at a's position, (100, 100), and codes 0 and 1 read it back
    // in pixels.
    EXPECT_NEAR(Value(revolute, 0), 100, 1e-3) << "anchor on body A, in pixels";
    EXPECT_NEAR(Value(revolute, 1), 100, 1e-3);

    int32_t rope = int32_t(Call(a, "physics_joint_rope_create", {a->i_id, b->i_id, 100, 100, 200, 100, 150, 0}));
    EXPECT_EQ(PhysicsJoint_Find(rope)->m_kind, 10) << "a rope keeps its own kind";
    // The rope was created with 150 pixels, read back through code 22; writing 5 there means 5
    // metres, which reads back as 50 pixels.
    EXPECT_NEAR(Value(rope, 22), 150, 1e-3);
    EXPECT_EQ(Value(rope, 15), 0) << "a rope is not a distance joint to scripts";
    SetValue(rope, 22, 5);
    EXPECT_NEAR(Value(rope, 22), 50, 1e-3);

    // The friction joint's creation values, 3 and then 4, come back through codes 24 and 23
    // respectively.
    int32_t friction = int32_t(Call(a, "physics_joint_friction_create", {a->i_id, b->i_id, 150, 100, 3, 4, 0}));
    EXPECT_FLOAT_EQ(Value(friction, 24), 3);
    EXPECT_FLOAT_EQ(Value(friction, 23), 4);
}

TEST_F(PhysicsJointTest, ARopeLetsTheBodiesCloseButNotPart)
{
    // Without gravity, only the velocities set below move the bodies.
    World()->SetGravity(0, 0);
    Call(a, "physics_joint_rope_create", {a->i_id, b->i_id, 100, 100, 200, 100, 120, 0});
    // -2 metres a second is 20 pixels a second towards a, with the rope allowing 120.
    b->i_physics->SetLinearVelocity(-2, 0);
    for (int i = 0; i < 10; ++i) PhysicsWorldUpdate(World(), 30, false);
    EXPECT_LT(b->i_x - a->i_x, 99) << "slack: they came closer";
    // Then b pulls away at 20 metres a second while a is stopped, and the rope holds the gap
    // between 119 and 121 pixels.
    b->i_physics->SetLinearVelocity(20, 0);
    a->i_physics->SetLinearVelocity(0, 0);
    for (int i = 0; i < 30; ++i) PhysicsWorldUpdate(World(), 30, false);
    EXPECT_LT(b->i_x - a->i_x, 121) << "never beyond the maximum length";
    EXPECT_GT(b->i_x - a->i_x, 119) << "taut";

    // No least length worth the name: b passes a pixel from a's anchor
    // without a push.
    a->i_physics->SetLinearVelocity(0, 0);
    // 10.1 metres puts b at 101 pixels, one pixel below a's anchor on y = 100.
    b->i_physics->SetPosition(b->i_physics->m_pBody->GetPosition().x, 10.1f);
    b->i_physics->SetLinearVelocity(-18, 0);  // 180 pixels a second, 6 a frame
    // b starts about 120 pixels to the right of a and moves 6 pixels a frame for 30 updates, 180
    // pixels in all: 120 - 180 = -60.
    for (int i = 0; i < 30; ++i) PhysicsWorldUpdate(World(), 30, false);
    EXPECT_NEAR(b->i_x - a->i_x, -60, 1) << "b went past a's anchor at its speed";
    EXPECT_NEAR(b->i_physics->m_pBody->GetLinearVelocity().x, -18, 1e-3);
}

TEST_F(PhysicsJointTest, AMotorTurnsAtItsSpeed)
{
    World()->SetGravity(0, 0);
    // Revolute about the ground with motor speed 3 and the motor on; after 10 updates, a turns at
    // 3.
    int32_t j = Revolute(ground, a, 3, true);
    for (int i = 0; i < 10; ++i) PhysicsWorldUpdate(World(), 30, false);
    EXPECT_NEAR(a->i_physics->m_pBody->GetAngularVelocity(), 3, 1e-3);
    // For a revolute joint, code 7 reads the motor speed, which read 0 on the distance joint.
    EXPECT_FLOAT_EQ(Value(j, 7), 3);
    Call(nullptr, "physics_joint_enable_motor", {j, 0});
    EXPECT_FALSE(static_cast<b2RevoluteJoint*>(PhysicsJoint_Find(j)->m_pJoint)->IsMotorEnabled());
}

TEST_F(PhysicsJointTest, GearsNeedRevoluteOrPrismaticJointsAndGoWithThem)
{
    int32_t r1 = Revolute(ground, a);
    int32_t r2 = Revolute(ground, b);
    int32_t distance = Distance(a, b);
    // A distance joint cannot drive a gear, so the call returns -1.
    EXPECT_EQ(Call(a, "physics_joint_gear_create", {a->i_id, b->i_id, r1, distance, 1}), -1);
    int32_t gear = int32_t(Call(a, "physics_joint_gear_create", {a->i_id, b->i_id, r1, r2, 2}));
    EXPECT_GT(gear, distance) << "the new joint's id";
    // An id with no joint behind it prints a message.
    std::string out = Capture([&] { Call(a, "physics_joint_gear_create", {a->i_id, b->i_id, r1, 999, 1}); });
    EXPECT_NE(out.find("A joint does not exist"), std::string::npos);

    // The library keeps the gear's pointers to its joints: deleting one
    // takes the gear along.
    Call(nullptr, "physics_joint_delete", {r1});
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    EXPECT_NE(PhysicsJoint_Find(r2), nullptr);
    // A world step after the deletion runs with the gear already removed.
    PhysicsWorldUpdate(World(), 30, false);
}

}  // namespace
