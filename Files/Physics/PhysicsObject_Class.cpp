/*
 * Wraps one library body for an instance. Setters check their values with the Physics_Check
 * helpers, convert degrees to radians, change the body and then wake it. Static bodies keep their
 * own awake flag in m_staticAwake: Wake and PhysicsBody_Wake set it, and IsAwake reads it. Forces
 * and impulses reach dynamic bodies only; the local variants turn their vectors into world space
 * and pass them to the world-space ones. Fixtures are bound by ids from a counter, and the table
 * stays in ascending id order because entries are only appended or erased, which FindFixture's
 * binary search needs.
 */
#include "Files/Physics/PhysicsObject_Class.h"

#include <algorithm>
#include <cmath>

#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, float offsetX, float offsetY, int32_t category,
                               bool awake)
    : m_pWorld(world), m_pBody(body), m_offsetX(offsetX), m_offsetY(offsetY), m_category(category),
      m_staticAwake(awake)
{
    // Previous and current positions agree until the world first updates, so nothing seems to have
    // moved before then.
    const b2Vec2& p = body->GetPosition();
    m_previousX = p.x;
    m_previousY = p.y;
}

CPhysicsObject::~CPhysicsObject()
{
    // The owning world destroys the body, whichever room is current; this is skipped when the body
    // was already dropped.
    if (m_pBody && m_pWorld) m_pWorld->DestroyBody(this);
    m_fixtures.clear();
}

void PhysicsBody_Wake(b2Body* body)
{
    if (!body) return;
    body->SetAwake(true);
    // Only static bodies need the kept flag; it is set only when the instance's physics object
    // still holds this very body.
    if (body->GetType() != b2_staticBody) return;
    CInstance* instance = PhysicsBody_Instance(body);
    if (instance && instance->i_physics && instance->i_physics->m_pBody == body) instance->i_physics->m_staticAwake = true;
}

void CPhysicsObject::Wake()
{
    m_pBody->SetAwake(true);
    if (m_pBody->GetType() == b2_staticBody) m_staticAwake = true;
}

bool CPhysicsObject::IsAwake() const
{
    if (!m_pBody) return false;
    // For a static body the kept flag answers; for others, the library's sleep state does.
    return m_pBody->GetType() == b2_staticBody ? m_staticAwake : m_pBody->IsAwake();
}

// --- Placement and velocity -------------------------------------------------------------

void CPhysicsObject::SetPosition(float x, float y)
{
    if (!m_pBody || !Physics_CheckValues({x, y})) return;
    m_pBody->SetTransform(b2Vec2(x, y), m_pBody->GetAngle());
    Wake();
}

void CPhysicsObject::SetRotation(float degrees)
{
    // For example, 90 degrees gives 90 x 0.017453292, about 1.5708 radians.
    float a = degrees * 0.017453292f;
    if (!m_pBody || !Physics_CheckValues({a})) return;
    m_pBody->SetTransform(m_pBody->GetPosition(), a);
    Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    if (!m_pBody || !Physics_CheckValues({vx, vy})) return;
    bool moving = vx * vx + vy * vy > 0.0f;
    // A static body takes no velocity, so a nonzero one first makes it kinematic; (0, 0) leaves a
    // static body static and sets nothing, though it is still woken.
    if (moving && m_pBody->GetType() == b2_staticBody) m_pBody->SetType(b2_kinematicBody);
    if (m_pBody->GetType() != b2_staticBody) {
        if (moving) Wake();
        m_pBody->SetLinearVelocity(b2Vec2(vx, vy));
    }
    Wake();
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    if (!m_pBody || !Physics_CheckValues({degreesPerSecond})) return;
    // Unlike linear velocity, angular velocity never changes a static body's type; it only wakes
    // it.
    if (m_pBody->GetType() != b2_staticBody) {
        float w = degreesPerSecond * 0.017453292f;
        if (w * w > 0.0f) Wake();
        m_pBody->SetAngularVelocity(w);
    }
    Wake();
}

void CPhysicsObject::SetMassData(float mass, float centreX, float centreY, float inertia)
{
    if (!m_pBody) return;
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    // The check sees the body and the new data; refused data leaves the body's mass unchanged.
    if (!Physics_CheckMassData(m_pBody, data)) return;
    m_pBody->SetMassData(&data);
}

void CPhysicsObject::SetFixedRotation(bool fixed)
{
    if (!m_pBody) return;
    // Only switching from fixed to free rotation is checked, with no fixture or density change and
    // with rotation free.
    if (!fixed && m_pBody->IsFixedRotation() &&
        !Physics_CheckBodyMass(m_pBody, nullptr, nullptr, 0.0f, nullptr, 0.0f, false))
        return;
    m_pBody->SetFixedRotation(fixed);
}

// --- Forces and impulses (dynamic bodies only) ------------------------------------------------

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy)
{
    // Dynamic() also refuses a missing body.
    if (!Dynamic() || !Physics_CheckValues({px, py, fx, fy})) return;
    m_pBody->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy)
{
    if (!Dynamic() || !Physics_CheckValues({px, py, ix, iy})) return;
    m_pBody->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy)
{
    if (!Dynamic() || !Physics_CheckValues({px, py, fx, fy})) return;
    b2Vec2 f = m_pBody->GetWorldVector(b2Vec2(fx, fy));
    b2Vec2 p = m_pBody->GetWorldPoint(b2Vec2(px, py));
    // The world-space values go through ApplyForce, which checks them again.
    ApplyForce(p.x, p.y, f.x, f.y);
}

void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy)
{
    if (!Dynamic() || !Physics_CheckValues({px, py, ix, iy})) return;
    b2Vec2 i = m_pBody->GetWorldVector(b2Vec2(ix, iy));
    b2Vec2 p = m_pBody->GetWorldPoint(b2Vec2(px, py));
    ApplyImpulse(p.x, p.y, i.x, i.y);
}

void CPhysicsObject::ApplyTorque(float torque)
{
    if (!Dynamic() || !Physics_CheckValues({torque})) return;
    m_pBody->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse)
{
    if (!Dynamic() || !Physics_CheckValues({impulse})) return;
    m_pBody->ApplyAngularImpulse(impulse, true);
}

// --- Fixture table -----------------------------------------------------------------------------

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    // The id is used up even for a null fixture or one not on this body, so ids stay unique and
    // ascending; such an id is never found.
    int32_t id = m_nextFixtureId++;
    if (!m_pBody || !fixture) return id;
    for (const b2Fixture* f = m_pBody->GetFixtureList(); f; f = f->GetNext()) {
        if (f == fixture) {
            m_fixtures.emplace_back(id, fixture);
            break;
        }
    }
    return id;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t id) const
{
    auto it = std::lower_bound(m_fixtures.begin(), m_fixtures.end(), id,
                               [](const std::pair<int32_t, b2Fixture*>& e, int32_t key) { return e.first < key; });
    return it != m_fixtures.end() && it->first == id ? it->second : nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t id)
{
    b2Fixture* fixture = FindFixture(id);
    if (!fixture) return false;
    // The mass is checked as if the fixture were gone; a failed check keeps the fixture and its
    // id.
    if (!Physics_CheckBodyMass(m_pBody, fixture, nullptr, 0.0f, nullptr, 0.0f, m_pBody->IsFixedRotation()))
        return false;
    // The world is told of the fixture before DestroyFixture frees it.
    m_pWorld->PurgeFixtureContacts(fixture);
    m_pBody->DestroyFixture(fixture);
    // The id is known to be present, since FindFixture found it.
    m_fixtures.erase(std::find_if(m_fixtures.begin(), m_fixtures.end(),
                                  [id](const std::pair<int32_t, b2Fixture*>& e) { return e.first == id; }));
    return true;
}

float CPhysicsObject::GetFriction(int32_t id) const
{
    b2Fixture* f = FindFixture(id);
    // An unknown id reads as 0; the getters below behave the same way.
    return f ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetDensity(int32_t id) const
{
    b2Fixture* f = FindFixture(id);
    return f ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetRestitution(int32_t id) const
{
    b2Fixture* f = FindFixture(id);
    return f ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFriction(int32_t id, float value)
{
    if (b2Fixture* f = FindFixture(id)) f->SetFriction(value);
}

void CPhysicsObject::SetRestitution(int32_t id, float value)
{
    if (b2Fixture* f = FindFixture(id)) f->SetRestitution(value);
}

void CPhysicsObject::SetDensity(int32_t id, float value)
{
    b2Fixture* f = FindFixture(id);
    if (!f) return;
    if (!Physics_CheckShapeDensity(f->GetShape(), value)) return;
    // Density is checked against the shape, then the body's mass is checked with the new density;
    // ResetMassData is needed because changing a fixture's density alone leaves the body's mass as
    // it was.
    if (!Physics_CheckBodyMass(m_pBody, nullptr, f, value, nullptr, 0.0f, m_pBody->IsFixedRotation())) return;
    f->SetDensity(value);
    m_pBody->ResetMassData();
}
