#pragma once
// The physics world of a room (CPhysicsWorld): one rigid-body world of the
// library plus what the engine needs around it: the scale between room pixels
// and world metres (metres = pixels x scale), the library steps per game
// frame, the copy of body positions and angles back to the instances that own
// the bodies, the recording of contacts during a step and their dispatch as
// collision events after it, and the collision categories and masks taken
// from the collision events the game's objects declare.
//
// Axes: world metres are y down like the room; a growing body angle turns
// clockwise on screen, so an instance's image angle is the body angle in
// degrees with the opposite sign.
//
// The library keeps 16 category and 16 mask bits per fixture; the world needs
// 32 of each (one per category slot).  A fixture's own 32 + 32 bits live in
// its user data word (category in the low half, mask in the high half) and
// the world's contact filter reads them; the library's filter keeps only the
// group index.

#include <box2d/box2d.h>

#include <cstdint>

#include "Files/Physics/PhysicsContactStack.h"
#include "Files/Physics/PhysicsParticleSystem.h"

class CInstance;
class CPhysicsDebugRender;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsWorld;

// Records the contacts of the library's steps on the world's contact stack:
// every solved contact (PostSolve), and a contact with a sensor when its
// overlap begins (BeginContact; sensors are never solved).
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_pWorld(world) {}
    ~CRunnerContactListener() override = default;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    CPhysicsWorld* m_pWorld;
};

// Two fixtures collide when equal non-zero group indexes say so (positive:
// always, negative: never), otherwise when each one's 32-bit mask holds the
// other's 32-bit category.
class CPhysicsContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// A fixture's 32-bit category and mask, packed in its user data word.
inline uintptr_t PhysicsFilter_Pack(uint32_t category, uint32_t mask)
{
    return uintptr_t(uint64_t(mask) << 32 | category);
}
inline uint32_t PhysicsFilter_Category(const b2Fixture* f)
{
    return uint32_t(uint64_t(const_cast<b2Fixture*>(f)->GetUserData().pointer));
}
inline uint32_t PhysicsFilter_Mask(const b2Fixture* f) { return uint32_t(uint64_t(const_cast<b2Fixture*>(f)->GetUserData().pointer) >> 32); }

// The instance a body carries (its user data), or null.
inline CInstance* PhysicsBody_Instance(const b2Body* body)
{
    return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

struct PhysicsCategory {
    int32_t object;     // -1: a free slot
    uint32_t category;  // 1 << slot
    uint32_t mask;
};
constexpr int PHYSICS_CATEGORY_SLOTS = 32;

// Frees the world's group-table entry of a particle group that the particle
// system destroys by itself (emptied in a step, or joined into another).
class CPhysicsParticleListener : public b2ParticleDestructionListener {
public:
    explicit CPhysicsParticleListener(CPhysicsWorld* world) : m_pWorld(world) {}
    void SayGoodbye(b2ParticleGroup* group) override;

    CPhysicsWorld* m_pWorld;
};

class CPhysicsWorld {
public:
    // A new world: gravity (0, 10), 10 iterations, not paused, every
    // category slot free, listener, filter and debug drawer attached.
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // A new world with the source's update speed, iterations, scale and
    // gravity; nothing else of the source.
    static CPhysicsWorld* CopyConstruct(const CPhysicsWorld* source);
    // Deletes the particle groups (their particles marked), the physics objects of the instances whose
    // bodies are in this world (with their joints' records), the joint records
    // left, then the library world, the drawer and the contact stack.
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // --- Frame -------------------------------------------------------------------------------
    // The instances of the current room on a path advance along it; bodies
    // that are not dynamic follow their instances.
    void UpdatePathBodies();
    // Pops every record (last pushed first) and raises the collision events
    // of the pairs of instances in it.
    void DispatchContacts();

    // --- Contact stack -----------------------------------------------------------------------
    void PushContact(b2Contact* contact);
    // The top record, removed from the stack (it stays readable until the
    // next push); null when the stack is empty.
    PhysicsContact* PopContact();
    // Clears the fixture from every record on the stack and from the current
    // contact.
    void PurgeFixtureContacts(const b2Fixture* fixture);

    // --- Collision categories ------------------------------------------------------------------
    int32_t AssignCategory(int32_t objectIndex);
    int32_t CategoryObject(int32_t objectIndex, int32_t pairCount) const;
    int32_t FindCategory(int32_t objectIndex) const;
    int32_t FindOrAddCategory(int32_t objectIndex);
    // Gives every fixture of every body with a category its slot's bits
    // (the group index stays); a fixture whose bits change is refiltered.
    void RefreshFilters();

    // --- Bodies, fixtures, joints ----------------------------------------------------------------
    void SetGravity(float x, float y);
    // Binds a fixture definition to an instance: the instance's body is made
    // on first use; the new fixture's id on the body, or -1.
    int32_t BindFixture(CPhysicsFixture* definition, CInstance* instance, float offsetX, float offsetY);
    // Destroys the object's body: its fixtures leave the pending contact
    // records, the records of its joints (and of gear joints built on them)
    // are deleted, then the body with its fixtures.  The object keeps no
    // body afterwards.
    void DestroyBody(CPhysicsObject* object);
    // --- Soft-body particles ------------------------------------------------------------------
    // Marks every particle of the group of a filled table entry for deletion
    // and frees the entry; other ids change nothing.
    void DeleteParticleGroup(int32_t id);
    // Enters a group in the first free entry of the group table (grown from
    // n to (3n + 3) / 2 entries when full); its id.
    int32_t AddParticleGroup(b2ParticleGroup* group);
    // The group of a filled entry, else null.
    b2ParticleGroup* GetParticleGroup(int32_t id) const;
    // Frees the entry that holds the group, if any.
    void ForgetParticleGroup(const b2ParticleGroup* group);
    // The pending group shape: the previous one is deleted; `polygon` says
    // that points may be added to it.
    void SetParticleShape(b2Shape* shape, bool polygon);
    // One library step of dt seconds: the particles, then the bodies, then
    // the sleep of the static bodies.
    void StepLibrary(float dt);
    void UpdateStaticSleep();
    void DeleteJoint(int32_t id);
    bool TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) const;

    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                            float maxLength, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper,
                                bool limit, float maxMotorTorque, float motorSpeed, bool motor, bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                 float lower, float upper, bool limit, float maxMotorForce, float motorSpeed,
                                 bool motor, bool collide);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1, float groundX2,
                              float groundY2, float localX1, float localY1, float localX2, float localY2,
                              float ratio, bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             bool motor, float maxMotorTorque, float motorSpeed, float frequency,
                             float dampingRatio, bool collide);
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, int32_t joint1, int32_t joint2, float ratio);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                            float frequency, float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                float maxTorque, bool collide);

    // --- Collision data of the current contact ---------------------------------------------------
    const PhysicsContact* CurrentContactFor(const CInstance* instance) const;
    int32_t GetCollisionPointCount(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

    // --- Debug drawing -------------------------------------------------------------------------------
    // Draws the world through the drawer with the script's flags: shapes
    // (filled), joints, contact pairs (a line between the centres of the
    // two fixtures' boxes), bounding boxes (outlines) and centres of mass.
    void DrawDebug(uint32_t flags);
    void DrawDebugShapes();
    void DrawDebugJoints();

    // --- Fields --------------------------------------------------------------------------------------
    PhysicsContact* m_pContacts = nullptr;
    int32_t m_contactCount = 0;
    int32_t m_contactCapacity = 0;
    PhysicsContact* m_pCurrentContact = nullptr;
    b2World* m_pWorld = nullptr;
    b2ParticleSystem* m_pParticleSystem = nullptr;
    // The pending group definition; its shape is the world's own
    // (m_pParticleShape), made by the group shape built-ins.
    b2ParticleGroupDef m_particleGroupDef;
    b2Shape* m_pParticleShape = nullptr;
    bool m_particleShapeIsPolygon = false;
    b2ParticleGroup** m_pParticleGroups = nullptr;
    int32_t m_particleGroupCount = 0;
    CPhysicsParticleListener m_particleListener{this};
    CPhysicsDebugRender* m_pDebugRender = nullptr;
    CRunnerContactListener* m_pContactListener = nullptr;
    CPhysicsContactFilter m_contactFilter;
    int32_t m_updateSpeed = 0;
    int32_t m_iterations = 10;
    float m_scale = 0.0f;
    bool m_paused = false;
    PhysicsCategory m_categories[PHYSICS_CATEGORY_SLOTS];

private:
    void Init(float scale, int32_t updateSpeed, b2Vec2 gravity);
    // The number of collision-pair entries that involve the object.
    static int32_t PairCount(int32_t objectIndex);
    // The index of the manifold holding contact point n, and n's place in it.
    bool FindPoint(const PhysicsContact* contact, int32_t n, int32_t* manifold, int32_t* point) const;
};

// The room speed the world steps at for the current room: the frame timer's
// frames per second (truncated) in layer mode, else the room speed.
int32_t Physics_RoomSpeed();
// The world of the current room, or null.
CPhysicsWorld* Physics_CurrentWorld();
