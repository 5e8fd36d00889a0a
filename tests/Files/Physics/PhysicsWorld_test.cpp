// The physics world of a room: sub-steps per frame, the copy back to the
// instances, the contact records and their dispatch as collision events, the
// collision getters, categories and masks, gravity, pausing and path
// followers, and what destroying a body leaves behind.

#include <cmath>
#include <memory>

#include "Files/Object/Object_Event.h"
#include "physics_test_support.h"

namespace {

// Tests of a room's physics world, built on the PhysicsTest fixture: MakeWorld creates the world
// with a pixel-to-metre scale and an update speed, BoxBody and Make create instances with or
// without a body, and PhysicsWorldUpdate advances one frame. Contact tests push hand-made
// TestContact records with PushContact and run DispatchContacts, while Hook lambdas read the
// collision getters during events and CollideTest::g_recorder counts what was raised. Collision
// pairs must be registered with On before Object_CreateEventLists, and the world is made after
// that, because AssignCategory derives categories and masks from those pairs.
class PhysicsWorldTest : public PhysicsTest {};

TEST_F(PhysicsWorldTest, SubStepsCutTheFrameIntoStepsOfTheUpdateSpeed)
{
    // A body falling from rest under gravity 10: n steps of h move it by
    // 10 h^2 (1 + 2 + ... + n), so the sub-steps show in the distance.
    struct Case {
        // update is the world's update speed and room is the room speed passed to
        // PhysicsWorldUpdate; the number of sub-steps follows from both.
        int32_t update, room;
        double metres;  // fallen in one frame
        bool copied;    // the instance was put back to its body
    };
    const Case cases[] = {
        {60, 30, 10.0 * 3 / 3600, true},   // two steps of 1/60
        {30, 60, 10.0 / 3600, true},       // one step of 1/60
        {30, 30, 10.0 / 900, true},        // one step of 1/30
        {60, 0, 0.0, false},               // room speed 0: nothing at all
        {0, 30, 0.0, true},                // no step, but the copy back
    };
    int type = AddType("obj_box");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "update " << c.update << ", room " << c.room);
        // With scale 0.1 an instance at y 100 gets a body at 10 metres, which is why the check
        // below subtracts 10.0.
        CPhysicsWorld* world = MakeWorld(0.1f, c.update);
        CInstance* inst = BoxBody(type, 100, 100, 5, 1);
        // Setting i_y by hand and leaving the body alone means i_y only matches the body again if
        // the update copies the position back.
        inst->i_y = -1;  // moved by hand: only a copy back puts it back
        PhysicsWorldUpdate(world, c.room, false);
        b2Body* body = inst->i_physics->m_pBody;
        EXPECT_NEAR(body->GetPosition().y - 10.0, c.metres, 1e-6);
        // The copy back divides the body's metres by the scale: 10.0083 m at scale 0.1 is 100.083
        // pixels.
        if (c.copied)
            EXPECT_FLOAT_EQ(inst->i_y, body->GetPosition().y / 0.1f);
        else
            EXPECT_EQ(inst->i_y, -1.0f);
        // Each case is torn down fully so the next one starts with no instances and no world on
        // the room.
        Instance_FreeAll();
        room->m_Active = RoomInstanceList{};
        delete room->m_pPhysicsWorld;
        // The room pointer is cleared after the delete so the room does not keep pointing at the
        // freed world.
        room->m_pPhysicsWorld = nullptr;
    }
}

TEST_F(PhysicsWorldTest, CopyBackTurnsTheImageAndTheBindOffsetWithTheBody)
{
    CPhysicsWorld* world = MakeWorld(0.1f, 30);
    int type = AddType("obj_box");
    // The trailing 10, 0 offset the body from the instance, so the body origin sits at (100 - 10)
    // * 0.1 = 9 and 50 * 0.1 = 5.
    CInstance* inst = BoxBody(type, 100, 50, 5, 0, nullptr, 10, 0);
    b2Body* body = inst->i_physics->m_pBody;
    EXPECT_FLOAT_EQ(body->GetPosition().x, 9.0f) << "the body origin sits at the instance minus the offset";
    EXPECT_FLOAT_EQ(body->GetPosition().y, 5.0f);

    // SetRotation takes degrees; the image angle below comes back with the opposite sign because
    // screen y points down.
    inst->i_physics->SetRotation(90);  // pi / 2, clockwise on screen
    PhysicsWorldUpdate(world, 30, false);
    EXPECT_NEAR(inst->i_imageangle, -90.0f, 1e-4);
    // The body stays at (90, 50) in pixels; adding the offset turned to (0, 10) gives the instance
    // (90, 60).
    EXPECT_NEAR(inst->i_x, 90.0f, 1e-4) << "the offset (10, 0) turned by pi / 2 is (0, 10)";
    EXPECT_NEAR(inst->i_y, 60.0f, 1e-4);
    // Moving and turning the instance marks its bounding box for recomputation.
    EXPECT_TRUE(inst->i_bbox_dirty);
}

// Two objects with collision events with each other.
class PhysicsContacts : public PhysicsWorldTest {
protected:
    void SetUp() override
    {
        // The event lists are rebuilt only after both pairs are registered, and the world is made
        // last so its categories see them.
        PhysicsWorldTest::SetUp();
        a = AddType("obj_a");
        b = AddType("obj_b");
        On(a, EVENT_COLLISION, b);
        On(b, EVENT_COLLISION, a);
        Object_CreateEventLists();
        MakeWorld(0.1f, 30);
    }
    // Counts recorded collision events whose self is the given instance.
    int Events(CInstance* self) const { return CollideTest::g_recorder.Count(EVENT_COLLISION, -1, self); }
    int a = -1, b = -1;
};

TEST_F(PhysicsContacts, ASensorFiresOnceWhileSolidsRestingFireEveryFrame)
{
    // Without gravity the mover stays where it is, so the overlap with the sensor lasts through
    // all four frames.
    World()->SetGravity(0, 0);
    CInstance* mover = BoxBody(a, 100, 100, 5, 1);
    CInstance* sensor = Make(b, 102, 100);
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(0.5f, 0.5f);
    f->m_def.isSensor = true;
    // The sensor is a plain instance that gets its body through BindFixture with a 0.5 metre
    // half-box marked as a sensor.
    World()->BindFixture(f, sensor, 0, 0);

    for (int frame = 0; frame < 4; ++frame) PhysicsWorldUpdate(World(), 30, false);
    // Four frames of unbroken overlap raise a single event on each side, unlike the solid pair
    // below.
    EXPECT_EQ(Events(mover), 1) << "the frame where the overlap began";
    EXPECT_EQ(Events(sensor), 1);

    CollideTest::g_recorder.Clear();
    World()->SetGravity(0, 10);
    CInstance* box = BoxBody(a, 300, 90, 5, 1);
    // Sleep is turned off so the resting box keeps its contact with the floor solved instead of
    // going to sleep.
    box->i_physics->m_pBody->SetSleepingAllowed(false);
    CInstance* floor = BoxBody(b, 300, 100 + 5, 5, 0);
    int32_t points = -1;
    Hook(a, EVENT_COLLISION, b, [&](CInstance* self, CInstance*) {
        if (self == box) points = World()->GetCollisionPointCount(self);
    });
    // Twenty frames let the box fall the remaining gap and settle before the recorder is cleared
    // and counting starts.
    for (int frame = 0; frame < 20; ++frame) PhysicsWorldUpdate(World(), 30, false);
    CollideTest::g_recorder.Clear();
    for (int frame = 0; frame < 5; ++frame) PhysicsWorldUpdate(World(), 30, false);
    EXPECT_EQ(Events(box), 5) << "a resting contact is solved, and reported, every frame";
    EXPECT_EQ(Events(floor), 5) << "both instances get the event";
    EXPECT_EQ(points, 2) << "a box on a box touches at two points";
}

TEST_F(PhysicsContacts, RecordsGatherAPairInEitherOrderAndKeepEightManifolds)
{
    CInstance* ia = BoxBody(a, 100, 100, 5, 1);
    CInstance* ib = BoxBody(b, 200, 100, 5, 1);
    b2Fixture* fa = ia->i_physics->m_pBody->GetFixtureList();
    b2Fixture* fb = ib->i_physics->m_pBody->GetFixtureList();
    // TestContact takes the two fixtures, a point count and a normal: this manifold has 2 points
    // with normal (1, 0), the reversed one 1 point with normal (0, 1), so 3 points in all.
    TestContact ab(fa, fb, 2, b2Vec2(1, 0));
    TestContact ba(fb, fa, 1, b2Vec2(0, 1));
    World()->PushContact(&ab);
    World()->PushContact(&ba);
    // Pushing the pair in the opposite fixture order adds a manifold to the existing record
    // instead of starting a second one.
    ASSERT_EQ(World()->m_contactCount, 1) << "(B, A) joins the record of (A, B)";

    // While the record's events run, the getters number the points across
    // the manifolds: index 2 is the second manifold's first point.
    int32_t count = -1;
    bool third = false, fourth = true, negative = true;
    float nx = 0, ny = 0, px = 0, py = 0;
    Hook(a, EVENT_COLLISION, b, [&](CInstance* self, CInstance*) {
        count = World()->GetCollisionPointCount(self);
        third = World()->GetCollisionNormal(self, 2, &nx, &ny) && World()->GetCollisionPoint(self, 2, &px, &py);
        float x, y;
        // Index 3 is past the last of the 3 points, so the getter reports failure, as it does for
        // index -1.
        fourth = World()->GetCollisionPoint(self, 3, &x, &y);
        negative = World()->GetCollisionNormal(self, -1, &x, &y);
    });
    World()->DispatchContacts();
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(third);
    EXPECT_FLOAT_EQ(nx, 0.0f) << "the normal of the second manifold";
    EXPECT_FLOAT_EQ(ny, 1.0f);
    EXPECT_FALSE(fourth);
    EXPECT_FALSE(negative);
    // DispatchContacts has emptied the records, so after it the getters have no current record to
    // read.
    EXPECT_EQ(World()->GetCollisionPointCount(ia), 0) << "outside the events nothing is current";

    // A ninth manifold of one pair in one frame is dropped with a warning.
    std::string out = Capture([&] {
        // The earlier dispatch left no records, so these nine pushes build a fresh record for the
        // pair and only the first eight manifolds fit.
        for (int i = 0; i < 9; ++i) World()->PushContact(&ab);
    });
    EXPECT_NE(out.find("WARNING: Too many manifolds in collision"), std::string::npos);
    ASSERT_EQ(World()->m_contactCount, 1);
    EXPECT_EQ(World()->m_pContacts[0].manifoldCount, 8);
    // Dispatching again clears the record so nothing is left pending for the rest of the test.
    World()->DispatchContacts();
}

TEST_F(PhysicsContacts, RecordsAreDispatchedLastFirstAndTheStackGrowsByTen)
{
    std::vector<CInstance*> left, right;
    std::vector<std::unique_ptr<TestContact>> contacts;
    // Eleven different pairs give eleven separate records; growing by ten, the stack moves from 10
    // to 20 slots when the eleventh arrives.
    for (int i = 0; i < 11; ++i) {
        left.push_back(BoxBody(a, 20.0f * i, 0, 2, 1));
        right.push_back(BoxBody(b, 20.0f * i, 100, 2, 1));
        contacts.push_back(std::make_unique<TestContact>(left[i]->i_physics->m_pBody->GetFixtureList(),
                                                         right[i]->i_physics->m_pBody->GetFixtureList(), 1));
        World()->PushContact(contacts[i].get());
    }
    EXPECT_EQ(World()->m_contactCapacity, 20);
    World()->DispatchContacts();
    const auto& events = CollideTest::g_recorder.events;
    // Each record raises two events, one for each instance, so 11 records give 22.
    ASSERT_EQ(events.size(), 22u);
    EXPECT_EQ(events[0].self, left[10]) << "the last record first, A's event then B's";
    EXPECT_EQ(events[1].self, right[10]);
    EXPECT_EQ(events[1].other, left[10]);
    // The first record pushed is dispatched last, and its B event is the final one.
    EXPECT_EQ(events[21].self, right[0]);
    EXPECT_EQ(World()->m_contactCount, 0);
}

TEST_F(PhysicsContacts, ABodyDestroyedInAnEventLeavesNothingDestroyedToRead)
{
    // A touches B and C; the record (A, C) is dispatched first, and A's
    // event there drops A's body (an object change), its joint included.
    int c = AddType("obj_c");
    On(a, EVENT_COLLISION, c);
    On(c, EVENT_COLLISION, a);
    Object_CreateEventLists();
    CInstance* ia = BoxBody(a, 100, 100, 5, 1);
    CInstance* ib = BoxBody(b, 200, 100, 5, 1);
    CInstance* ic = BoxBody(c, 300, 100, 5, 1);
    // The distance joint ties A's body to B's, so dropping A's body must also remove this joint.
    int32_t joint =
        World()->CreateDistanceJoint(ia->i_physics, ib->i_physics, 10, 10, 20, 10, false);
    ASSERT_GT(joint, 0);
    TestContact ab(ia->i_physics->m_pBody->GetFixtureList(), ib->i_physics->m_pBody->GetFixtureList(), 2);
    TestContact ac(ia->i_physics->m_pBody->GetFixtureList(), ic->i_physics->m_pBody->GetFixtureList(), 2);
    World()->PushContact(&ab);
    // (A, C) is pushed last and so is dispatched first, which lets A's hook destroy the body
    // before (A, B) is reached.
    World()->PushContact(&ac);

    int32_t afterDrop = -1;
    Hook(a, EVENT_COLLISION, c, [&](CInstance* self, CInstance*) {
        Physics_DestroyBinding(self);
        // The count is read right after the body is gone, while the (A, C) record is still the
        // current one.
        afterDrop = World()->GetCollisionPointCount(self);
    });
    int32_t seenByC = -1;
    Hook(c, EVENT_COLLISION, a, [&](CInstance* self, CInstance*) { seenByC = World()->GetCollisionPointCount(self); });
    World()->DispatchContacts();
    EXPECT_EQ(afterDrop, 0) << "the current record lost a fixture: the getters answer none";
    // C's event still runs on the same record, but its A fixture is gone, so it also sees no
    // points.
    EXPECT_EQ(seenByC, 0);
    EXPECT_EQ(CollideTest::g_recorder.Count(EVENT_COLLISION, c), 1) << "A's event for C ran";
    EXPECT_EQ(CollideTest::g_recorder.Count(EVENT_COLLISION, b), 0) << "the purged record (A, B) raised nothing";
    EXPECT_EQ(PhysicsJoint_Find(joint), nullptr) << "the joint's record went with the body";
    EXPECT_EQ(World()->m_pWorld->GetJointCount(), 0);

}

TEST_F(PhysicsWorldTest, CategoriesFollowTheCollisionPairs)
{
    // obj_child is created with obj_parent as its parent, and obj_loner is given no collision
    // event at all.
    int a = AddType("obj_a"), b = AddType("obj_b"), parent = AddType("obj_parent"), x = AddType("obj_x");
    int child = AddType("obj_child", parent), loner = AddType("obj_loner");
    On(a, EVENT_COLLISION, b);
    On(parent, EVENT_COLLISION, x);
    Object_CreateEventLists();
    CPhysicsWorld* world = MakeWorld();

    // Slots are handed out in order of request, starting from 0.
    EXPECT_EQ(world->AssignCategory(a), 0);
    EXPECT_EQ(world->AssignCategory(b), 1);
    // a holds slot 0 and b slot 1, so a's mask is 1 << 1 = 2 and b's mask is 1 << 0 = 1.
    EXPECT_EQ(world->m_categories[0].mask, 2u) << "each partner's mask holds the other's category";
    EXPECT_EQ(world->m_categories[1].mask, 1u);
    int32_t p = world->AssignCategory(parent);
    // The child inherits the parent's collision pair with x, so it gets the parent's slot rather
    // than a new one.
    EXPECT_EQ(world->AssignCategory(child), p) << "a child with its parent's pairs shares its slot";
    EXPECT_EQ(world->AssignCategory(loner), -1) << "no collision event, no category";

    // Fixtures of an object without a category touch nothing.
    CInstance* lone = BoxBody(loner, 0, 0, 5, 1);
    b2Fixture* f = lone->i_physics->m_pBody->GetFixtureList();
    // With no category, both the category and mask bits are 0, so this fixture collides with
    // nothing.
    EXPECT_EQ(PhysicsFilter_Category(f), 0u);
    EXPECT_EQ(PhysicsFilter_Mask(f), 0u);
    // Bodies bound before their partner got a slot take the new mask bits.
    CInstance* ia = BoxBody(a, 0, 0, 5, 1);
    // The fixture's mask carries bit 1, b's slot, so it collides with b's bodies.
    EXPECT_EQ(PhysicsFilter_Mask(ia->i_physics->m_pBody->GetFixtureList()), 2u);
}

TEST_F(PhysicsWorldTest, TheThirtyThirdCategoryIsRefused)
{
    std::vector<int> types;
    for (int i = 0; i < 33; ++i) {
        std::string name = "obj_" + std::to_string(i);
        types.push_back(AddType(name.c_str()));
        // Each object collides with itself, so every one of the 33 needs its own slot.
        On(types.back(), EVENT_COLLISION, types.back());
    }
    Object_CreateEventLists();
    CPhysicsWorld* world = MakeWorld();
    // The first 32 objects take slots 0 through 31 in order.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(world->AssignCategory(types[i]), i);
    std::string out = Capture([&] { EXPECT_EQ(world->AssignCategory(types[32]), -1); });
    EXPECT_NE(out.find("Unable to assign a collision category for object obj_32.\nConsider using parenting to "
                       "reduce collision overheads where possible."),
              std::string::npos)
        << out;
    // Its fixtures touch nothing.
    std::string ignored = Capture([&] {
        CInstance* inst = BoxBody(types[32], 0, 0, 5, 1);
        EXPECT_EQ(PhysicsFilter_Category(inst->i_physics->m_pBody->GetFixtureList()), 0u);
    });
}

TEST_F(PhysicsWorldTest, GravityWakesDynamicBodiesUnlessItIsZero)
{
    CPhysicsWorld* world = MakeWorld();
    int type = AddType("obj");
    CInstance* inst = BoxBody(type, 0, 0, 5, 1);
    b2Body* body = inst->i_physics->m_pBody;
    body->SetAwake(false);
    // Zero gravity leaves a sleeping body asleep.
    world->SetGravity(0, 0);
    EXPECT_FALSE(body->IsAwake());
    world->SetGravity(0, 1);
    // A nonzero gravity wakes the dynamic body so that it starts to fall.
    EXPECT_TRUE(body->IsAwake());
    // Gravity is stored as given, not multiplied by the world's scale.
    EXPECT_FLOAT_EQ(world->m_pWorld->GetGravity().y, 1.0f) << "metres per second squared, unscaled";
}

TEST_F(PhysicsWorldTest, APausedWorldStandsStillButKinematicPathFollowersMove)
{
    CPhysicsWorld* world = MakeWorld(0.1f, 30);
    world->m_paused = true;
    int type = AddType("obj");
    CInstance* falling = BoxBody(type, 100, 100, 5, 1);
    CInstance* follower = Make(type, 0, 0);
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(0.5f, 0.5f);
    // The kinematic flag on the fixture makes BindFixture create a kinematic body, which the
    // assert checks.
    f->m_kinematic = true;
    world->BindFixture(f, follower, 0, 0);
    ASSERT_EQ(follower->i_physics->m_pBody->GetType(), b2_kinematicBody);
    int32_t path = AddOpenPath({{0, 0, 100}, {1000, 0, 100}});
    follower->SetPath(path, 10, 1, 0, false, 0);

    // The sentinel -7 shows whether the update overwrote the stored previous position.
    falling->i_physics->m_previousX = -7;
    PhysicsWorldUpdate(world, 30, true);
    // The falling body stays at its start, 100 * 0.1 = 10 metres, because the paused world takes
    // no step.
    EXPECT_FLOAT_EQ(falling->i_physics->m_pBody->GetPosition().y, 10.0f) << "no library step";
    EXPECT_EQ(falling->i_physics->m_previousX, -7.0f) << "no previous position taken";
    EXPECT_GT(follower->i_x, 0.0f) << "the path still advances";
    // The kinematic body's x is the instance's pixel x times the 0.1 scale, so it was moved to the
    // instance rather than stepped.
    EXPECT_FLOAT_EQ(follower->i_physics->m_pBody->GetPosition().x, follower->i_x * 0.1f)
        << "and a body that is not dynamic follows its instance";
}

TEST_F(PhysicsWorldTest, ACopiedWorldTakesTheSettingsAndNothingElse)
{
    CPhysicsWorld* source = MakeWorld(0.25f, 45);
    source->m_iterations = 3;
    source->SetGravity(2, -4);
    source->m_paused = true;
    int type = AddType("obj");
    BoxBody(type, 0, 0, 5, 1);
    // The source already has a body, so the copy can show that bodies are not carried over.
    CPhysicsWorld* copy = CPhysicsWorld::CopyConstruct(source);
    EXPECT_EQ(copy->m_scale, 0.25f);
    EXPECT_EQ(copy->m_updateSpeed, 45);
    EXPECT_EQ(copy->m_iterations, 3);
    EXPECT_EQ(copy->m_pWorld->GetGravity(), b2Vec2(2, -4));
    // The paused flag is not copied, so the copy starts out running.
    EXPECT_FALSE(copy->m_paused);
    EXPECT_EQ(copy->m_pWorld->GetBodyCount(), 0);
    // The copy's category table is empty, with no object in slot 0.
    EXPECT_EQ(copy->m_categories[0].object, -1);
    // The copy belongs to no room, so the test deletes it itself.
    delete copy;
}

TEST_F(PhysicsWorldTest, DestroyingAWorldTakesTheBodiesFromItsInstances)
{
    // A room that is not the current one goes with its world: its instances
    // lose their bodies and joints there, and keep working without them.
    CPhysicsWorld* world = MakeWorld();
    int type = AddType("obj");
    CInstance* ground = BoxBody(type, 0, 100, 50, 0);
    CInstance* a = BoxBody(type, 0, 0, 5, 1);
    CInstance* b = BoxBody(type, 50, 0, 5, 1);
    int32_t revolute =
        world->CreateRevoluteJoint(ground->i_physics, a->i_physics, 0, 0, 0, 0, false, 0, 0, false, false);
    int32_t other = world->CreateRevoluteJoint(ground->i_physics, b->i_physics, 5, 0, 0, 0, false, 0, 0, false, false);
    // A gear joint links the two revolute joints, so deleting the world has to clear a joint that
    // depends on other joints.
    int32_t gear = world->CreateGearJoint(a->i_physics, b->i_physics, revolute, other, 1);
    ASSERT_GT(gear, 0);
    room->m_pPhysicsWorld = nullptr;
    // Detaching the world from the room and leaving no current room makes this world a non-current
    // one when it is deleted.
    SetCurrentRoom(nullptr, -1);
    delete world;
    EXPECT_EQ(a->i_physics, nullptr);
    EXPECT_EQ(b->i_physics, nullptr);
    EXPECT_EQ(PhysicsJoint_Find(revolute), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    // The fixture's room is made current again so teardown works on the state it expects.
    SetCurrentRoom(room, 0);
}

}  // namespace
