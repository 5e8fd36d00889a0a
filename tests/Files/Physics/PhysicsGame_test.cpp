// A generated game whose room has a physics world: the world is made when
// the game data is read and copied at room start, instances of objects that
// use physics get their bodies from the object's shape, bodies move in the
// frame step, and their contacts arrive as collision events on both sides.

#include <gtest/gtest.h>

#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "support/RunHarness.h"

namespace {

gdw::ObjectPhysics Box(float size, float density)
{
    gdw::ObjectPhysics p;
    p.uses = true;
    p.shape = 1;
    p.density = density;
    p.restitution = 0;
    p.linearDamping = 0;
    p.angularDamping = 0;
    p.points = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    return p;
}

TEST(PhysicsGame, BodiesFallAndTheirContactsBecomeCollisionEvents)
{
    RunTest::RunHarness h;
    int32_t sprite = h.AddSprite("spr_box", 10, 10, 1);
    gdw::Object crate("obj_crate");
    crate.sprite = sprite;
    crate.physics = Box(10, 1);
    gdw::Object floor("obj_floor");
    floor.sprite = sprite;
    floor.physics = Box(10, 0);
    int32_t crateIndex = h.AddObject(crate);
    int32_t floorIndex = h.AddObject(floor);
    h.game.objects[size_t(crateIndex)]->On(gdw::kEvCollision, uint32_t(floorIndex), h.Code("crate hit"));
    h.game.objects[size_t(floorIndex)]->On(gdw::kEvCollision, uint32_t(crateIndex), h.Code("floor hit"));

    gdw::Room room("rm_physics");
    room.speed = 30;
    room.physicsWorld = true;
    room.gravityY = 10;
    room.pixelsToMetres = 0.1f;
    room.instances.push_back({.x = 100, .y = 80, .object = crateIndex, .id = 100001});
    room.instances.push_back({.x = 100, .y = 100, .object = floorIndex, .id = 100002});
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());

    ASSERT_NE(Run_Room, nullptr);
    CPhysicsWorld* world = Run_Room->m_pPhysicsWorld;
    ASSERT_NE(world, nullptr) << "the room copy has its own world";
    EXPECT_NE(world, Room_Get(0)->m_pPhysicsWorld) << "the resource room keeps the one made at load";
    EXPECT_EQ(world->m_updateSpeed, 30);
    EXPECT_FLOAT_EQ(world->m_pWorld->GetGravity().y, 10.0f);
    CInstance* crateInst = h.Find(100001);
    CInstance* floorInst = h.Find(100002);
    ASSERT_NE(crateInst->i_physics, nullptr);
    EXPECT_EQ(crateInst->i_physics->m_pBody->GetType(), b2_dynamicBody);
    EXPECT_EQ(floorInst->i_physics->m_pBody->GetType(), b2_staticBody);

    h.Tick(25);
    EXPECT_NEAR(crateInst->i_y, 90, 0.5) << "resting on the floor";
    std::vector<std::string> labels = h.Labels();
    EXPECT_GT(std::count(labels.begin(), labels.end(), "crate hit"), 5);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "crate hit"),
              std::count(labels.begin(), labels.end(), "floor hit"));
}

}  // namespace
