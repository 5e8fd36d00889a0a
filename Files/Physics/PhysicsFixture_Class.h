#pragma once
// Fixture definitions (CPhysicsFixture): reusable descriptions of one
// collision shape with its material.  Scripts create one, shape it, set its
// properties and bind it to instances; binding gives an instance a body in
// the current room's world when it has none and adds a library fixture made
// from the definition.  A definition stays in the global table, unchanged by
// binding (save its category bits and the library shape FinishShape fills),
// until it is deleted; ids count from 1 and are never reused.
//
// Lengths are metres; bind offsets are pixels.

#include <box2d/box2d.h>

#include <cstdint>

class CInstance;

enum class PhysicsShapeKind : int32_t { NONE, CIRCLE, BOX, EDGE, POLYGON, CHAIN };

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int32_t id);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Deletes the shape and frees the point list.
    void ClearShape();
    void SetPointCapacity(int32_t n);
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    // A point of a polygon (at most 8, convex and clockwise on screen: a
    // failure of the test is a fatal script error) or of a chain (any
    // number); every other shape, and no shape, refuses it.
    bool AddPoint(float x, float y);
    bool IsConvexClockwise() const;
    // Hands the collected points to the library shape before a binding;
    // false (with the failure reported) when the shape cannot be bound.
    bool FinishShape(CInstance* instance);

    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    bool m_awake = true;
    int32_t m_pointCount = 0;
    int32_t m_pointCapacity = 0;
    b2Vec2* m_pPoints = nullptr;
    bool m_kinematic = false;
    bool m_chainLoop = false;
    int32_t m_id;
    PhysicsShapeKind m_shapeKind = PhysicsShapeKind::NONE;
    // The library definition: its shape is owned here; its filter keeps the
    // group index only (the 32-bit bits below replace its 16-bit ones).
    b2FixtureDef m_def;
    uint32_t m_categoryBits = 1;
    uint32_t m_maskBits = 0xFFFF;

private:
    // The polygon test over the first `count` points; false (with the fatal
    // error) at the first edge that fails.
    bool TestConvexClockwise(int32_t count) const;
};

CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
// Deletes every definition (program exit); ids keep counting.
void PhysicsFixture_FreeAll();
// The next definition gets id 1 again (tests that start a fresh run).
void PhysicsFixture_ResetIds();
// Binds to the instances of the target (-1 self, -3 all, an object index, an
// instance id); the last binding's result, or -1.
int32_t PhysicsFixture_BindToTarget(int32_t fixtureId, CInstance* self, float offsetX, float offsetY, int32_t target);
