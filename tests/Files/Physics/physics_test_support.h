#pragma once
// A world for the physics tests: the collision-test world (object table, a
// current room, recording event handlers with hooks) with the physics
// built-ins registered, fresh fixture and joint ids, the recorded primitives
// cleared, and helpers that make a physics world and bodies of instances.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Physics/PhysicsContactStack.h"
#include "Files/Physics/PhysicsDebugRender.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Main.h"
#include "tests/Files/Function/game_test_support.h"
#include "tests/Files/Run/collide_test_support.h"

class PhysicsTest : public RunWorld {
protected:
    void SetUp() override
    {
        RunWorld::SetUp();
        Code_Function_Free();
        InitPhysicsFunctions();
        PhysicsFixture_ResetIds();
        PhysicsJoint_ResetIds();
        ResetPrimitives();
        GR_Draw_SetShapeLog(&primitives);
    }

    void TearDown() override
    {
        RunWorld::TearDown();
        PhysicsFixture_FreeAll();
        PhysicsJoint_FreeAll();
        Physics_RemoveAssertHandler();
        Code_Function_Free();
        GR_Draw_SetShapeLog(nullptr);
        ResetPrimitives();
    }

    // The shapes the renderer was asked to draw, in order.
    std::vector<GRDrawShape> primitives;
    const std::vector<GRDrawShape>& Primitives() const { return primitives; }
    // Forgets the shapes and sets the draw colour back to opaque black.
    void ResetPrimitives()
    {
        primitives.clear();
        GR_Draw_ResetColour();
    }

    // A world for the current room, stepped as often as the room's speed.
    CPhysicsWorld* MakeWorld(float scale = 0.1f, int32_t speed = 30)
    {
        room->m_speed = speed;
        room->m_pPhysicsWorld = new CPhysicsWorld(scale, speed);
        return room->m_pPhysicsWorld;
    }
    CPhysicsWorld* World() const { return room->m_pPhysicsWorld; }

    // An instance of `type` at (x, y) (pixels) with a box body of the given
    // half size (pixels) and density; the fixture id is kept in `fixture`.
    CInstance* BoxBody(int type, float x, float y, float half, float density, int32_t* fixture = nullptr,
                       float offsetX = 0, float offsetY = 0)
    {
        CInstance* inst = Make(type, x, y);
        float s = World()->m_scale;
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(half * s, half * s);
        f->m_def.density = density;
        int32_t id = World()->BindFixture(f, inst, offsetX, offsetY);
        PhysicsFixture_Delete(f->m_id);
        EXPECT_GE(id, 0);
        if (fixture) *fixture = id;
        return inst;
    }

    // The ids of the calls the recorded primitives made, as kind letters:
    // L line, T filled triangle, E outline ellipse, F filled ellipse.
    std::string Shapes() const
    {
        std::string out;
        for (const GRDrawShape& p : primitives) {
            if (p.kind == GRDrawShape::LINE) out += 'L';
            if (p.kind == GRDrawShape::TRIANGLE) out += p.outline ? 't' : 'T';
            if (p.kind == GRDrawShape::ELLIPSE) out += p.outline ? 'E' : 'F';
        }
        return out;
    }

    double Call(CInstance* self, const char* name, std::initializer_list<GameTest::GArg> args = {})
    {
        GameTest::GResult r = GameTest::CallAs(self, nullptr, name, args);
        return r.Real();
    }
};

// A contact the tests push themselves: two fixtures and a manifold of their
// choosing, read by the world as the library's contacts are.
class TestContact : public b2Contact {
public:
    TestContact(b2Fixture* a, b2Fixture* b, int32 points, b2Vec2 normal = b2Vec2(0.0f, 1.0f))
        : b2Contact(a, 0, b, 0)
    {
        m_manifold.type = b2Manifold::e_faceA;
        m_manifold.localNormal = normal;
        m_manifold.localPoint.SetZero();
        m_manifold.pointCount = points;
        for (int32 i = 0; i < points; ++i) {
            m_manifold.points[i].localPoint.Set(float(i), 0.0f);
            m_manifold.points[i].id.key = uint32(i);
        }
    }
    void Evaluate(b2Manifold*, const b2Transform&, const b2Transform&) override {}
};
