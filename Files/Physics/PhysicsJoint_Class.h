#pragma once
// Joint records (CPhysicsJoint): a library joint between the bodies of two
// instances plus the id scripts know it by (from 1, never reused), kept in a
// global table.  Scripts read and write joint quantities through value codes
// 0..24 (CPhysicsJoint::GetValue and SetValue).
//
// The library describes springs by stiffness and damping; the record keeps the
// frequency and damping ratio that scripts give and read, and converts them
// whenever they or the joint change.  A rope is a distance joint between 0
// and its maximum length without a spring; its record keeps kind 10.  A
// distance joint of frequency 0 is a rigid rod at its length (minimum =
// maximum = length), one of a frequency above 0 a spring about that length.

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,
};

class CPhysicsJoint {
public:
    void EnableMotor(bool enable);
    float GetValue(int32_t code) const;
    void SetValue(int32_t code, float value);
    // Converts the kept frequency and damping ratio into the joint's
    // stiffness and damping (and, for a distance joint, its limits).
    void ApplySpring();

    CPhysicsWorld* m_pWorld;
    b2Joint* m_pJoint;
    int32_t m_id;
    int32_t m_kind;
    float m_frequency = 0.0f;
    float m_dampingRatio = 0.0f;
};

// Creates the library joint in the world and its record with the next id.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef* def, int32_t kind, float frequency = 0.0f,
                                   float dampingRatio = 0.0f);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// Removes the record, destroys its library joint in the world (gear joints
// built on it first, with their records) and deletes the record; false for
// an id not in the table.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);
// Deletes every record (program exit); ids keep counting.
void PhysicsJoint_FreeAll();
// The next joint gets id 1 again (tests that start a fresh run).
void PhysicsJoint_ResetIds();
