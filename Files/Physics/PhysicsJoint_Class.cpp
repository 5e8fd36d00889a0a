/*
 * Creates library joints between the bodies of two physics objects, keeps a record for each in a
 * global table keyed by increasing ids, and reads or changes joint values by numeric code. Each
 * Create method checks the bodies and values, wakes both bodies, fills a library definition and
 * passes it to PhysicsJoint_Create. That call makes the joint and links joint and record both
 * ways, through the joint's user data and the table. The record also keeps a frequency and damping
 * ratio, which ApplySpring turns into library stiffness and damping for distance, wheel and weld
 * joints whenever SetValue changes them. Deleting a revolute or prismatic joint first deletes the
 * gear joints built on it.
 */
#include "Files/Physics/PhysicsJoint_Class.h"

#include <unordered_map>
#include <vector>

#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Files/Physics/Physics_Main.h"

namespace {
// Owns the records; the library joints belong to their world.
std::unordered_map<int32_t, CPhysicsJoint*> g_joints;
// Ids start at 1 and are not reused until PhysicsJoint_ResetIds.
int32_t g_nextJointId = 1;

// Degrees to radians; GetValue uses 57.2957763671875 for the way back.
constexpr float kDegToRad = 0.017453292f;
// The longest length the library keeps for a distance joint's limits.
constexpr float kLongest = 100000.0f;

// The scale and update speed of the current room's world (codes read them
// from there); 1 and 0 without one.
float CurrentScale()
{
    CPhysicsWorld* w = Physics_CurrentWorld();
    return w ? w->m_scale : 1.0f;
}
float CurrentUpdateSpeed()
{
    CPhysicsWorld* w = Physics_CurrentWorld();
    return w ? float(w->m_updateSpeed) : 0.0f;
}

void WakeBoth(b2Body* a, b2Body* b)
{
    PhysicsBody_Wake(a);
    PhysicsBody_Wake(b);
}

// Both bodies present and distinct (the library refuses a joint of a body to
// itself).
bool JointBodies(CPhysicsObject* a, CPhysicsObject* b)
{
    // A missing object or body gives -1 with nothing reported; the same body twice is reported
    // through Physics_CheckFailed.
    if (!a || !b || !a->m_pBody || !b->m_pBody) return false;
    if (a->m_pBody == b->m_pBody) return Physics_CheckFailed("def->bodyA != def->bodyB");
    return true;
}

int32_t Finish(CPhysicsWorld* world, b2JointDef* def, int32_t kind, float frequency = 0.0f, float ratio = 0.0f)
{
    // Every Create method ends here; only the sprung kinds pass a frequency and ratio.
    CPhysicsJoint* record = PhysicsJoint_Create(world, def, kind, frequency, ratio);
    return record ? record->m_id : -1;
}

}  // namespace

// --- Table -------------------------------------------------------------------------------------

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef* def, int32_t kind, float frequency,
                                   float dampingRatio)
{
    // The library reads the definition during the call, so the caller's definition on the stack
    // may go out of scope afterwards.
    b2Joint* joint = world->m_pWorld->CreateJoint(def);
    CPhysicsJoint* record = new CPhysicsJoint;
    record->m_pWorld = world;
    record->m_pJoint = joint;
    record->m_id = g_nextJointId++;
    record->m_kind = kind;
    record->m_frequency = frequency;
    record->m_dampingRatio = dampingRatio;
    // This back-pointer is what PhysicsJoint_FindByJoint reads.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
    g_joints[record->m_id] = record;
    return record;
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id)
{
    auto it = g_joints.find(id);
    return it == g_joints.end() ? nullptr : it->second;
}

CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint)
{
    if (!joint) return nullptr;
    // Every joint is made by PhysicsJoint_Create, which keeps its record in
    // the joint's user data; the record must still be in the table.
    auto* record = reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
    if (!record) return nullptr;
    // The table must still hold this very record under its id; otherwise null.
    CPhysicsJoint* found = PhysicsJoint_Find(record->m_id);
    return found == record ? record : nullptr;
}

bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id)
{
    auto it = g_joints.find(id);
    if (it == g_joints.end()) return false;
    CPhysicsJoint* record = it->second;
    // Erased before the gear search, so the loop below and the recursive deletes cannot find this
    // record.
    g_joints.erase(it);
    if (record->m_pJoint) {
        // Gear joints built on this joint go first: the library keeps
        // pointers to the joints (and their bodies) a gear was made from.
        if (record->m_kind == PHYSICS_JOINT_REVOLUTE || record->m_kind == PHYSICS_JOINT_PRISMATIC) {
            // Ids are collected first because each recursive delete erases from g_joints, and
            // erasing would break the iteration over it.
            std::vector<int32_t> gears;
            for (const auto& entry : g_joints) {
                CPhysicsJoint* g = entry.second;
                if (g->m_kind != PHYSICS_JOINT_GEAR || !g->m_pJoint) continue;
                auto* gear = static_cast<b2GearJoint*>(g->m_pJoint);
                if (gear->GetJoint1() == record->m_pJoint || gear->GetJoint2() == record->m_pJoint)
                    gears.push_back(g->m_id);
            }
            // A gear is never revolute or prismatic, so the recursion goes only one level deep.
            for (int32_t gearId : gears) PhysicsJoint_Delete(world, gearId);
        }
        // The library joint is destroyed only after the gears that use it.
        world->m_pWorld->DestroyJoint(record->m_pJoint);
    }
    delete record;
    return true;
}

void PhysicsJoint_FreeAll()
{
    // Frees only the records; the library joints are left to their world.
    for (auto& entry : g_joints) delete entry.second;
    g_joints.clear();
}

void PhysicsJoint_ResetIds() { g_nextJointId = 1; }

// --- Creation ------------------------------------------------------------------------------------

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2,
                                           float y2, bool collide)
{
    if (!JointBodies(a, b) || !Physics_CheckValues({x1, y1, x2, y2})) return -1;
    WakeBoth(a->m_pBody, b->m_pBody);
    b2DistanceJointDef def;
    // Initialize turns the world anchors into local ones and takes their distance as the rest
    // length. For example, anchors (0,0) and (3,4) give length 5, and both limits then become 5.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x1, y1), b2Vec2(x2, y2));
    // Frequency 0: a rigid rod at the anchors' distance.
    def.minLength = def.maxLength = def.length;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    def.collideConnected = collide;
    // Recorded with frequency 0, so ApplySpring treats it as a rod until a frequency is set.
    return Finish(this, &def, PHYSICS_JOINT_DISTANCE);
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                       float maxLength, bool collide)
{
    if (!JointBodies(a, b) || !Physics_CheckValues({x1, y1, x2, y2, maxLength})) return -1;
    WakeBoth(a->m_pBody, b->m_pBody);
    b2DistanceJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    // World anchors become body-local; their distance is not used, since the length comes from
    // maxLength.
    def.localAnchorA = a->m_pBody->GetLocalPoint(b2Vec2(x1, y1));
    def.localAnchorB = b->m_pBody->GetLocalPoint(b2Vec2(x2, y2));
    // Slack between the anchors up to the maximum length, no spring.
    def.minLength = 0.0f;
    def.maxLength = maxLength;
    // The rest length equals the maximum, and SetValue code 22 keeps the two together.
    def.length = maxLength;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    def.collideConnected = collide;
    return Finish(this, &def, PHYSICS_JOINT_ROPE);
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower,
                                           float upper, bool limit, float maxMotorTorque, float motorSpeed,
                                           bool motor, bool collide)
{
    if (!JointBodies(a, b) || !Physics_CheckValues({x, y, lower, upper, maxMotorTorque, motorSpeed})) return -1;
    WakeBoth(a->m_pBody, b->m_pBody);
    b2RevoluteJointDef def;
    // Initialize takes the anchor as a world point and records the bodies' current angle
    // difference as the reference angle.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y));
    // Limits arrive in degrees: 90 becomes about 1.5708 radians; motor values pass through
    // unconverted.
    def.lowerAngle = lower * kDegToRad;
    def.upperAngle = upper * kDegToRad;
    def.enableLimit = limit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return Finish(this, &def, PHYSICS_JOINT_REVOLUTE);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                            float axisY, float lower, float upper, bool limit, float maxMotorForce,
                                            float motorSpeed, bool motor, bool collide)
{
    if (!JointBodies(a, b) || !Physics_CheckValues({x, y, axisX, axisY, lower, upper, maxMotorForce, motorSpeed}))
        return -1;
    // Crossed limits are reported through Physics_CheckFailed and no joint is made.
    if (lower > upper) {
        Physics_CheckFailed("m_lowerTranslation <= m_upperTranslation");
        return -1;
    }
    WakeBoth(a->m_pBody, b->m_pBody);
    b2PrismaticJointDef def;
    // The axis is a world-space direction.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = limit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return Finish(this, &def, PHYSICS_JOINT_PRISMATIC);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                                         float groundX2, float groundY2, float localX1, float localY1, float localX2,
                                         float localY2, float ratio, bool collide)
{
    if (!JointBodies(a, b) ||
        !Physics_CheckValues({groundX1, groundY1, groundX2, groundY2, localX1, localY1, localX2, localY2, ratio}))
        return -1;
    // Written as a negated comparison, so zero, negative and NaN ratios all fail.
    if (!(ratio > b2_epsilon)) {
        Physics_CheckFailed("ratio > b2_epsilon");
        return -1;
    }
    WakeBoth(a->m_pBody, b->m_pBody);
    b2PulleyJointDef def;
    // The body anchors arrive in each body's local frame and are turned into the world points
    // Initialize expects; the ground points are already world points.
    b2Vec2 anchorA = a->m_pBody->GetWorldPoint(b2Vec2(localX1, localY1));
    b2Vec2 anchorB = b->m_pBody->GetWorldPoint(b2Vec2(localX2, localY2));
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(groundX1, groundY1), b2Vec2(groundX2, groundY2), anchorA, anchorB,
                   ratio);
    def.collideConnected = collide;
    return Finish(this, &def, PHYSICS_JOINT_PULLEY);
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, bool motor, float maxMotorTorque, float motorSpeed,
                                        float frequency, float dampingRatio, bool collide)
{
    if (!JointBodies(a, b) ||
        !Physics_CheckValues({x, y, axisX, axisY, maxMotorTorque, motorSpeed, frequency, dampingRatio}))
        return -1;
    WakeBoth(a->m_pBody, b->m_pBody);
    b2WheelJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y), b2Vec2(axisX, axisY));
    def.enableMotor = motor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    // The frequency and damping ratio become library stiffness and damping from the two bodies'
    // masses; the record keeps the originals for later reads and changes.
    b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, a->m_pBody, b->m_pBody);
    def.collideConnected = collide;
    return Finish(this, &def, PHYSICS_JOINT_WHEEL, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, int32_t joint1, int32_t joint2,
                                       float ratio)
{
    CPhysicsJoint* r1 = PhysicsJoint_Find(joint1);
    CPhysicsJoint* r2 = PhysicsJoint_Find(joint2);
    auto geared = [](const CPhysicsJoint* r) {
        return r && r->m_pJoint &&
               (r->m_kind == PHYSICS_JOINT_REVOLUTE || r->m_kind == PHYSICS_JOINT_PRISMATIC);
    };
    // Both source joints must exist, still hold a library joint and be revolute or prismatic; this
    // is checked before the bodies and reports nothing.
    if (!geared(r1) || !geared(r2)) return -1;
    if (!JointBodies(a, b) || !Physics_CheckValues({ratio})) return -1;
    WakeBoth(a->m_pBody, b->m_pBody);
    b2GearJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    def.joint1 = r1->m_pJoint;
    def.joint2 = r2->m_pJoint;
    def.ratio = ratio;
    // Gear joints never let their bodies collide.
    def.collideConnected = false;
    return Finish(this, &def, PHYSICS_JOINT_GEAR);
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                                       float frequency, float dampingRatio, bool collide)
{
    if (!JointBodies(a, b) || !Physics_CheckValues({x, y, referenceAngle, frequency, dampingRatio})) return -1;
    WakeBoth(a->m_pBody, b->m_pBody);
    b2WeldJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y));
    // Degrees to radians with the sign flipped, as in BindFixture: 30 becomes about -0.5236.
    def.referenceAngle = referenceAngle * -kDegToRad;
    // Same conversion as the wheel joint, but angular.
    b2AngularStiffness(def.stiffness, def.damping, frequency, dampingRatio, a->m_pBody, b->m_pBody);
    def.collideConnected = collide;
    return Finish(this, &def, PHYSICS_JOINT_WELD, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                           float maxTorque, bool collide)
{
    if (!JointBodies(a, b) || !Physics_CheckValues({x, y, maxForce, maxTorque})) return -1;
    WakeBoth(a->m_pBody, b->m_pBody);
    b2FrictionJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return Finish(this, &def, PHYSICS_JOINT_FRICTION);
}

// --- Springs --------------------------------------------------------------------------------------

void CPhysicsJoint::ApplySpring()
{
    // Only called from SetValue, after its m_pJoint check.
    b2Body* a = m_pJoint->GetBodyA();
    b2Body* b = m_pJoint->GetBodyB();
    float stiffness = 0.0f, damping = 0.0f;
    switch (m_kind) {
        case PHYSICS_JOINT_DISTANCE: {
            auto* j = static_cast<b2DistanceJoint*>(m_pJoint);
            b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
            // A positive frequency decides between spring and rod; the stiffness computed above is
            // kept only for the spring.
            if (m_frequency > 0.0f) {
                // A spring about the rest length, free between the limits.
                j->SetMaxLength(kLongest);
                j->SetMinLength(0.0f);
            } else {
                // A rigid rod: both limits at the rest length.
                float length = j->GetLength();
                // The library clamps each limit against the other, so the order matters. With
                // limits at 2 and a length of 5, the maximum goes first; setting the minimum first
                // would clamp it to 2. With a length of 1, the minimum goes first; otherwise the
                // maximum would be held at 2.
                if (length > j->GetMaxLength()) {
                    j->SetMaxLength(length);
                    j->SetMinLength(length);
                } else {
                    j->SetMinLength(length);
                    j->SetMaxLength(length);
                }
                // A rod has no spring, whatever the conversion gave.
                stiffness = damping = 0.0f;
            }
            j->SetStiffness(stiffness);
            j->SetDamping(damping);
            break;
        }
        case PHYSICS_JOINT_WHEEL: {
            auto* j = static_cast<b2WheelJoint*>(m_pJoint);
            b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
            j->SetStiffness(stiffness);
            j->SetDamping(damping);
            break;
        }
        case PHYSICS_JOINT_WELD: {
            auto* j = static_cast<b2WeldJoint*>(m_pJoint);
            b2AngularStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
            j->SetStiffness(stiffness);
            j->SetDamping(damping);
            break;
        }
        // Other kinds have no spring values.
        default:
            break;
    }
}

// --- Motor and values ----------------------------------------------------------------------------------

void CPhysicsJoint::EnableMotor(bool enable)
{
    if (!m_pJoint) return;
    switch (m_kind) {
        case PHYSICS_JOINT_REVOLUTE:
            // Both bodies are woken so that a sleeping body responds to the change.
            WakeBoth(m_pJoint->GetBodyA(), m_pJoint->GetBodyB());
            static_cast<b2RevoluteJoint*>(m_pJoint)->EnableMotor(enable);
            break;
        case PHYSICS_JOINT_PRISMATIC:
            WakeBoth(m_pJoint->GetBodyA(), m_pJoint->GetBodyB());
            static_cast<b2PrismaticJoint*>(m_pJoint)->EnableMotor(enable);
            break;
        case PHYSICS_JOINT_WHEEL:
            WakeBoth(m_pJoint->GetBodyA(), m_pJoint->GetBodyB());
            static_cast<b2WheelJoint*>(m_pJoint)->EnableMotor(enable);
            break;
        default:
            break;
    }
}

float CPhysicsJoint::GetValue(int32_t code) const
{
    if (!m_pJoint) return 0.0f;
    b2Joint* j = m_pJoint;
    // Positions and lengths are divided by the current room's scale to give pixels: with scale
    // 0.1, an anchor at 8.4 metres reads 84.
    const float scale = CurrentScale();
    auto* revolute = m_kind == PHYSICS_JOINT_REVOLUTE ? static_cast<b2RevoluteJoint*>(j) : nullptr;
    auto* prismatic = m_kind == PHYSICS_JOINT_PRISMATIC ? static_cast<b2PrismaticJoint*>(j) : nullptr;
    auto* wheel = m_kind == PHYSICS_JOINT_WHEEL ? static_cast<b2WheelJoint*>(j) : nullptr;
    auto* distance = m_kind == PHYSICS_JOINT_DISTANCE ? static_cast<b2DistanceJoint*>(j) : nullptr;
    auto* rope = m_kind == PHYSICS_JOINT_ROPE ? static_cast<b2DistanceJoint*>(j) : nullptr;
    auto* pulley = m_kind == PHYSICS_JOINT_PULLEY ? static_cast<b2PulleyJoint*>(j) : nullptr;
    auto* weld = m_kind == PHYSICS_JOINT_WELD ? static_cast<b2WeldJoint*>(j) : nullptr;
    auto* friction = m_kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(j) : nullptr;
    // The reaction and motor codes pass 1 / u as the inverse time step, so
    // they read the last impulse divided by the update speed.
    auto invStep = [](float u) { return u > 0.0f ? 1.0f / u : 0.0f; };
    switch (code) {
        case 0: return j->GetAnchorA().x / scale;
        case 1: return j->GetAnchorA().y / scale;
        case 2: return j->GetAnchorB().x / scale;
        case 3: return j->GetAnchorB().y / scale;
        // With an update speed of 30, an impulse of 3 reads 0.1; an update speed of 0 passes 0 and
        // reads 0.
        case 4: return j->GetReactionForce(invStep(CurrentUpdateSpeed())).x;
        case 5: return j->GetReactionForce(invStep(CurrentUpdateSpeed())).y;
        case 6: return j->GetReactionTorque(invStep(CurrentUpdateSpeed()));
        case 7:
            if (revolute) return revolute->GetMotorSpeed();
            if (prismatic) return prismatic->GetMotorSpeed();
            if (wheel) return wheel->GetMotorSpeed();
            return 0.0f;
        case 8:
            // Radians, unconverted; a weld reads its stored reference angle.
            if (revolute) return revolute->GetJointAngle();
            if (weld) return weld->GetReferenceAngle();
            return 0.0f;
        case 9: {
            // Codes 9 and 13 take the update speed from this joint's own world; codes 4 to 6 take
            // it from the current room's.
            float u = float(m_pWorld->m_updateSpeed);
            if (revolute) return revolute->GetMotorTorque(invStep(u));
            if (wheel) return wheel->GetMotorTorque(invStep(u));
            return 0.0f;
        }
        case 10:
            if (revolute) return revolute->GetMaxMotorTorque();
            if (wheel) return wheel->GetMaxMotorTorque();
            return 0.0f;
        case 11:
            if (prismatic) return prismatic->GetJointTranslation() / scale;
            if (wheel) return wheel->GetJointTranslation() / scale;
            return 0.0f;
        case 12:
            if (prismatic) return prismatic->GetJointSpeed();
            if (wheel) return wheel->GetJointLinearSpeed();
            return 0.0f;
        case 13:
            if (prismatic) return prismatic->GetMotorForce(invStep(float(m_pWorld->m_updateSpeed)));
            return 0.0f;
        case 14: return prismatic ? prismatic->GetMaxMotorForce() : 0.0f;
        case 15:
            if (distance) return distance->GetLength() / scale;
            if (pulley) return pulley->GetCurrentLengthA() / scale;
            return 0.0f;
        case 16: return pulley ? pulley->GetCurrentLengthB() / scale : 0.0f;
        // The stored values, not read back from the library.
        case 17: return distance || wheel || weld ? m_dampingRatio : 0.0f;
        case 18: return distance || wheel || weld ? m_frequency : 0.0f;
        // The limits come back in degrees, while code 8 stays in radians.
        case 19: return revolute ? revolute->GetLowerLimit() * 57.2957763671875f : 0.0f;
        case 20: return revolute ? revolute->GetUpperLimit() * 57.2957763671875f : 0.0f;
        // The limit flag as 1 or 0.
        case 21: return revolute && revolute->IsLimitEnabled() ? 1.0f : 0.0f;
        case 22: return rope ? rope->GetMaxLength() / scale : 0.0f;
        case 23: return friction ? friction->GetMaxTorque() : 0.0f;
        case 24: return friction ? friction->GetMaxForce() : 0.0f;
        // Unknown codes, and codes that do not fit the joint's kind, read 0.
        default: return 0.0f;
    }
}

void CPhysicsJoint::SetValue(int32_t code, float value)
{
    if (!m_pJoint) return;
    b2Joint* j = m_pJoint;
    auto* revolute = m_kind == PHYSICS_JOINT_REVOLUTE ? static_cast<b2RevoluteJoint*>(j) : nullptr;
    auto* prismatic = m_kind == PHYSICS_JOINT_PRISMATIC ? static_cast<b2PrismaticJoint*>(j) : nullptr;
    auto* wheel = m_kind == PHYSICS_JOINT_WHEEL ? static_cast<b2WheelJoint*>(j) : nullptr;
    auto* distance = m_kind == PHYSICS_JOINT_DISTANCE ? static_cast<b2DistanceJoint*>(j) : nullptr;
    auto* rope = m_kind == PHYSICS_JOINT_ROPE ? static_cast<b2DistanceJoint*>(j) : nullptr;
    auto* friction = m_kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(j) : nullptr;
    // The kinds whose spring values codes 17 and 18 can change.
    bool sprung = distance || wheel || m_kind == PHYSICS_JOINT_WELD;
    // A value that fails the check changes nothing.
    if (!Physics_CheckValues({value})) return;
    switch (code) {
        case 7:
            if (!revolute && !prismatic && !wheel) return;
            // Both bodies are woken so that a new motor speed takes effect on sleeping bodies.
            WakeBoth(j->GetBodyA(), j->GetBodyB());
            if (revolute) revolute->SetMotorSpeed(value);
            if (prismatic) prismatic->SetMotorSpeed(value);
            if (wheel) wheel->SetMotorSpeed(value);
            return;
        // Codes that do not fit the kind are ignored with no report.
        case 10:
            if (revolute) revolute->SetMaxMotorTorque(value);
            if (wheel) wheel->SetMaxMotorTorque(value);
            return;
        case 14:
            if (prismatic) prismatic->SetMaxMotorForce(value);
            return;
        case 15:
            if (!distance) return;
            // A rod moves its limits with its length; a spring keeps them.
            distance->SetLength(value);
            // Example: a rod set to 6 has both limits moved to 6 by ApplySpring, while a spring
            // keeps its open limits and changes only its rest length.
            if (m_frequency <= 0.0f) ApplySpring();
            return;
        case 17:
            if (!sprung) return;
            // ApplySpring recomputes from both stored values, so each change uses the other's
            // current value.
            m_dampingRatio = value;
            ApplySpring();
            return;
        case 18:
            if (!sprung) return;
            m_frequency = value;
            ApplySpring();
            return;
        case 19:
        case 20: {
            if (!revolute) return;
            // Only one limit changes, and the other is read back. Example: with limits of -30 and
            // 30 degrees, setting the upper one to -45 gives -0.52 above -0.79 and is refused.
            float lower = revolute->GetLowerLimit(), upper = revolute->GetUpperLimit();
            (code == 19 ? lower : upper) = value * kDegToRad;
            if (lower > upper) {
                Physics_CheckFailed("lower <= upper");
                return;
            }
            revolute->SetLimits(lower, upper);
            return;
        }
        case 21:
            // Values above 0.5 enable, so 1 turns the limit on and 0 turns it off.
            if (revolute) revolute->EnableLimit(value > 0.5f);
            return;
        case 22:
            if (rope) {
                rope->SetMaxLength(value);
                // The rest length follows the maximum as the library stored it, so any clamping
                // there carries over.
                rope->SetLength(rope->GetMaxLength());
            }
            return;
        case 23:
        case 24:
            if (!friction) return;
            // Negative maxima are refused with the library's condition text; zero is allowed.
            if (value < 0.0f) {
                Physics_CheckFailed(code == 23 ? "b2IsValid(torque) && torque >= 0.0f"
                                               : "b2IsValid(force) && force >= 0.0f");
                return;
            }
            if (code == 23)
                friction->SetMaxTorque(value);
            else
                friction->SetMaxForce(value);
            return;
        default:
            return;
    }
}
