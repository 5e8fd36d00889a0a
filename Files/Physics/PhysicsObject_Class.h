#pragma once
// The physics object of an instance (CPhysicsObject): its handle on one
// library body, the bind offset between the body's origin and the instance
// (pixels, in the body's frame), the body's position before the last world
// update (metres), its collision category and the table of the fixtures bound
// to it by id (0, 1, 2, ... in binding order, never reused).
//
// The object also knows its world, so that destroying it (or dropping its
// body on an object change) always works on the world that holds the body,
// whichever room is current.  Every value handed to the library is checked
// first: a value the library would refuse is reported as its failed check
// and the operation does nothing.

#include <box2d/box2d.h>

#include <cstdint>
#include <utility>
#include <vector>

class CPhysicsWorld;

// Wakes a body.  The library keeps no awake state for static bodies; the
// world keeps it for theirs (see CPhysicsObject::IsAwake), so a static body
// is woken like any other.
void PhysicsBody_Wake(b2Body* body);

class CPhysicsObject {
public:
    // `awake`: the state a static body starts in (the library's own for
    // other bodies).
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, float offsetX, float offsetY, int32_t category,
                   bool awake = true);
    // The records of the joints on the body are deleted and the body is
    // destroyed (when it still has one), then the fixture table is freed.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void SetMassData(float mass, float centreX, float centreY, float inertia);
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    // Switching fixed rotation off recomputes the body's inertia, which the
    // library checks.
    void SetFixedRotation(bool fixed);

    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t id);
    b2Fixture* FindFixture(int32_t id) const;
    float GetFriction(int32_t id) const;
    float GetDensity(int32_t id) const;
    float GetRestitution(int32_t id) const;
    void SetFriction(int32_t id, float value);
    void SetDensity(int32_t id, float value);
    void SetRestitution(int32_t id, float value);

    // Whether the body is awake.  A static body is awake from its creation
    // (unless its definition said otherwise) and whenever it is woken; it
    // falls asleep when the bodies touching it or joined to it all sleep,
    // and is woken again when one of them is awake (after each step of the
    // world, CPhysicsWorld::UpdateStaticSleep).
    bool IsAwake() const;

    // Draws the body's fixtures, then its joints (k = 1 / scale).
    void DrawDebug(float k) const;
    void DrawFixtures(float k) const;
    void DrawJoints(float k) const;

    CPhysicsWorld* m_pWorld;
    b2Body* m_pBody;
    float m_offsetX, m_offsetY;
    float m_previousX, m_previousY;
    int32_t m_category;
    int32_t m_nextFixtureId = 0;
    // The awake state of a static body, and whether a moving body touching
    // it or joined to it was awake at the end of the last step.
    bool m_staticAwake = true;
    bool m_linkedAwake = false;
    // (id, fixture) in ascending id order.
    std::vector<std::pair<int32_t, b2Fixture*>> m_fixtures;

private:
    bool Dynamic() const { return m_pBody && m_pBody->GetType() == b2_dynamicBody; }
    void Wake();
};
