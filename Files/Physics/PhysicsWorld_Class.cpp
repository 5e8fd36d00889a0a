/*
 * Ties the game's rooms and instances to a rigid-body world and its particle system. Init builds
 * the world with gravity (0, 10), a contact listener, a contact filter, a debug drawer and a
 * particle system, and StepLibrary advances the particles, then the bodies, then the sleep state
 * of static bodies. Contacts reported by the library are gathered into a growing array of records,
 * one per fixture pair, with a manifold added each time the pair is reported again.
 * DispatchContacts pops them into collision events on both instances, exposing the running record
 * to the point and normal getters. Collision categories come from the object collision pairs and
 * reach fixtures through their user data; particle groups are held in id slots; the destructor
 * frees physics objects and joint records before the world.
 */
#include "Files/Physics/PhysicsWorld_Class.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Physics/PhysicsChainContact.h"
#include "Files/Physics/PhysicsDebugRender.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/State/Run_Globals.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

// --- Listener and filter -----------------------------------------------------------------

void CRunnerContactListener::BeginContact(b2Contact* contact)
{
    // Only sensor contacts are pushed here, because the library never solves a sensor contact and
    // so never reports it to PostSolve; solid contacts arrive through PostSolve, once per solve
    // while they touch.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_pWorld->PushContact(contact);
}

void CRunnerContactListener::EndContact(b2Contact*) {}
void CRunnerContactListener::PreSolve(b2Contact*, const b2Manifold*) {}
void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { m_pWorld->PushContact(contact); }

// A shared nonzero group index decides alone: positive always collides, negative never. Otherwise
// each fixture's mask must hold the other's category; for example, A with category 1 and mask 2
// against B with category 2 and mask 0 gives 2 & 2 and then 0 & 1, so no collision.
bool CPhysicsContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    int16 groupA = fixtureA->GetFilterData().groupIndex;
    if (groupA == fixtureB->GetFilterData().groupIndex && groupA != 0) return groupA > 0;
    return (PhysicsFilter_Mask(fixtureA) & PhysicsFilter_Category(fixtureB)) != 0 &&
           (PhysicsFilter_Mask(fixtureB) & PhysicsFilter_Category(fixtureA)) != 0;
}

// --- Helpers -----------------------------------------------------------------------------

int32_t Physics_RoomSpeed()
{
    // With g_LayerMode the frame timer's FPS is the speed, otherwise the room's speed; with no
    // room the answer is 0.
    if (g_LayerMode) return int32_t(GameTimer_GetFPS(&g_FrameTimer));
    return Run_Room ? Run_Room->m_speed : 0;
}

CPhysicsWorld* Physics_CurrentWorld() { return Run_Room ? Run_Room->m_pPhysicsWorld : nullptr; }

// --- Construction and destruction -----------------------------------------------------------

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed) { Init(scale, updateSpeed, b2Vec2(0.0f, 10.0f)); }

// Only the scale, update speed, iterations and gravity are carried over; bodies, joints,
// particles, categories and contact records start empty in the copy.
CPhysicsWorld* CPhysicsWorld::CopyConstruct(const CPhysicsWorld* source)
{
    CPhysicsWorld* world = new CPhysicsWorld(source->m_scale, source->m_updateSpeed);
    world->m_iterations = source->m_iterations;
    world->m_pWorld->SetGravity(source->m_pWorld->GetGravity());
    return world;
}

void CPhysicsWorld::Init(float scale, int32_t updateSpeed, b2Vec2 gravity)
{
    // The contact array starts with room for 10 records and grows in steps of 10 in PushContact.
    m_contactCapacity = 10;
    m_contactCount = 0;
    m_pContacts = static_cast<PhysicsContact*>(MEM_ALLOC(sizeof(PhysicsContact) * size_t(m_contactCapacity), true));
    m_pCurrentContact = nullptr;
    PhysicsChain_InstallContacts();
    m_pWorld = new b2World(gravity);
    m_particleGroupDef = b2ParticleGroupDef{};
    m_particleGroupCount = 0;
    m_pParticleSystem = new b2ParticleSystem(m_pWorld);
    // Groups the system destroys by itself are reported through this listener, which clears their
    // id slots so GetParticleGroup never returns a freed group.
    m_pParticleSystem->SetDestructionListener(&m_particleListener);
    m_updateSpeed = updateSpeed;
    m_scale = scale;
    m_iterations = 10;
    m_paused = false;
    // Slot i starts free (object -1) with category bit 1 << i and an empty mask; FindCategory(-1)
    // later finds free slots this way.
    for (int i = 0; i < PHYSICS_CATEGORY_SLOTS; ++i) m_categories[i] = PhysicsCategory{-1, 1u << i, 0};
    m_pContactListener = new CRunnerContactListener(this);
    m_pWorld->SetContactListener(m_pContactListener);
    m_pWorld->SetContactFilter(&m_contactFilter);
    m_pDebugRender = new CPhysicsDebugRender(this);
    m_pWorld->SetDebugDraw(m_pDebugRender);
}

CPhysicsWorld::~CPhysicsWorld()
{
    // DeleteParticleGroup only marks the particles and empties the slot; the groups themselves go
    // with the system deleted below.
    for (int32_t i = 0; i < m_particleGroupCount; ++i)
        if (m_pParticleGroups[i]) DeleteParticleGroup(i);
    MEM_FREE(m_pParticleGroups);
    m_pParticleGroups = nullptr;
    m_particleGroupCount = 0;
    // Passing null deletes the stored particle shape and clears the group definition's pointer to
    // it.
    SetParticleShape(nullptr, false);
    // The particles and groups go with the system (no listener calls).
    m_pParticleSystem->SetDestructionListener(nullptr);
    delete m_pParticleSystem;
    m_pParticleSystem = nullptr;

    // With the listener detached, the bodies destroyed below end their contacts without calling
    // into the listener deleted on the next line.
    m_pWorld->SetContactListener(nullptr);
    delete m_pContactListener;
    m_pContactListener = nullptr;

    // Every instance whose body is in this world loses its physics object
    // (its joints' records go with it), whether or not this is the current
    // room's world: no physics object may outlive the world of its body.
    for (b2Body* body = m_pWorld->GetBodyList(); body;) {
        // The next body is read first because deleting the physics object destroys this body.
        b2Body* next = body->GetNext();
        CInstance* inst = PhysicsBody_Instance(body);
        // An instance whose current body is another one is skipped, so no object is deleted for a
        // body it no longer owns.
        if (inst && inst->i_physics && inst->i_physics->m_pBody == body) {
            // The next body may be destroyed along with gear joints' records,
            // never with this body: bodies are only destroyed one by one.
            CPhysicsObject* object = inst->i_physics;
            // The pointer is cleared before the delete, so the instance never holds a freed
            // object.
            inst->i_physics = nullptr;
            delete object;
        }
        body = next;
    }
    // The joint records left (between bodies no instance owns).
    for (b2Joint* joint = m_pWorld->GetJointList(); joint;) {
        // Deleting a record can remove more than one joint, so the walk restarts from the list's
        // head after each deletion; joints with no record are stepped past and go with the world.
        CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint);
        if (record) {
            PhysicsJoint_Delete(this, record->m_id);
            joint = m_pWorld->GetJointList();
        } else {
            joint = joint->GetNext();
        }
    }
    // The drawer is detached and the world deleted before the drawer itself, and the contact array
    // is freed last.
    m_pWorld->SetDebugDraw(nullptr);
    delete m_pWorld;
    m_pWorld = nullptr;
    delete m_pDebugRender;
    MEM_FREE(m_pContacts);
}

// --- Path followers -----------------------------------------------------------------------------

void CPhysicsWorld::UpdatePathBodies()
{
    CRoom* room = Run_Room;
    if (!room) return;
    for (CInstance* inst = room->m_Active.first; inst;) {
        // The next instance is read before any event runs, so the walk continues from it whatever
        // the event does to this instance's links.
        CInstance* next = inst->i_active_next;
        if (inst->i_pathindex >= 0) {
            if (inst->AdvancePath()) PerformEventForInstance(inst, inst, EVENT_OTHER, 8);
            CPhysicsObject* object = inst->i_physics;
            // A static or kinematic body follows the path: the instance's room position times
            // m_scale becomes the body's position, while a dynamic body keeps its simulated place.
            if (object && object->m_pBody && object->m_pBody->GetType() != b2_dynamicBody)
                object->SetPosition(inst->i_x * m_scale, inst->i_y * m_scale);
        }
        inst = next;
    }
}

// --- Contacts -------------------------------------------------------------------------------------

void CPhysicsWorld::PushContact(b2Contact* contact)
{
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    const b2Manifold* manifold = contact->GetManifold();
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();

    auto fill = [&](PhysicsContact& record, int32_t i) {
        record.manifolds[i] = *manifold;
        PhysicsWorldManifold& w = record.worldManifolds[i];
        w.normal = wm.normal;
        w.points[0] = wm.points[0];
        w.points[1] = wm.points[1];
    };

    // A pair already recorded in either order gets this report as one more manifold, up to
    // PHYSICS_CONTACT_MANIFOLDS; past that a warning is printed and the report is dropped. The
    // search is linear over the records.
    for (int32_t i = 0; i < m_contactCount; ++i) {
        PhysicsContact& record = m_pContacts[i];
        if ((record.fixtureA == a && record.fixtureB == b) || (record.fixtureA == b && record.fixtureB == a)) {
            if (record.manifoldCount >= PHYSICS_CONTACT_MANIFOLDS) {
                gMainConsole->Output("WARNING: Too many manifolds in collision\n");
                return;
            }
            fill(record, record.manifoldCount++);
            return;
        }
    }
    // Growth copies the old records; for example, the eleventh contact with capacity 10 allocates
    // 20 records and copies the first 10.
    if (m_contactCount == m_contactCapacity) {
        int32_t capacity = m_contactCapacity + 10;
        auto* grown = static_cast<PhysicsContact*>(MEM_ALLOC(sizeof(PhysicsContact) * size_t(capacity), true));
        memcpy(grown, m_pContacts, sizeof(PhysicsContact) * size_t(m_contactCount));
        MEM_FREE(m_pContacts);
        m_pContacts = grown;
        m_contactCapacity = capacity;
    }
    PhysicsContact& record = m_pContacts[m_contactCount++];
    record.manifoldCount = 1;
    record.fixtureA = a;
    record.fixtureB = b;
    fill(record, 0);
}

PhysicsContact* CPhysicsWorld::PopContact()
{
    // Records come out newest first; the pointer points into the array and the record stays there
    // after the pop.
    if (m_contactCount <= 0) return nullptr;
    return &m_pContacts[--m_contactCount];
}

void CPhysicsWorld::PurgeFixtureContacts(const b2Fixture* fixture)
{
    // Records are blanked rather than removed, so the array and the popping loop stay in order;
    // DispatchContacts skips any record with a null fixture.
    for (int32_t i = 0; i < m_contactCount; ++i) {
        if (m_pContacts[i].fixtureA == fixture) m_pContacts[i].fixtureA = nullptr;
        if (m_pContacts[i].fixtureB == fixture) m_pContacts[i].fixtureB = nullptr;
    }
    // The record whose events are running: the collision getters then answer
    // none rather than read a destroyed fixture.
    if (m_pCurrentContact) {
        if (m_pCurrentContact->fixtureA == fixture) m_pCurrentContact->fixtureA = nullptr;
        if (m_pCurrentContact->fixtureB == fixture) m_pCurrentContact->fixtureB = nullptr;
    }
}

void CPhysicsWorld::DispatchContacts()
{
    while (PhysicsContact* record = PopContact()) {
        if (!record->fixtureA || !record->fixtureB) continue;
        // The instances are taken before the events run: an event may remove
        // either fixture (the record is then purged) but never deletes an
        // instance.
        CInstance* a = PhysicsBody_Instance(record->fixtureA->GetBody());
        CInstance* b = PhysicsBody_Instance(record->fixtureB->GetBody());
        // Only contacts between two bodies that belong to instances raise events.
        if (!a || !b) continue;
        // The record is copied: the events may not push, but the copy keeps
        // the getters' data in one place that purges reach.
        PhysicsContact current = *record;
        m_pCurrentContact = &current;
        // Each side gets the event once: a with b as the other instance and b's object index as
        // subtype, then the reverse.
        PerformEventForInstance(a, b, EVENT_COLLISION, b->i_objindex);
        PerformEventForInstance(b, a, EVENT_COLLISION, a->i_objindex);
        // Cleared after both events, so the getters answer none outside a collision event.
        m_pCurrentContact = nullptr;
    }
}

const PhysicsContact* CPhysicsWorld::CurrentContactFor(const CInstance* instance) const
{
    const PhysicsContact* c = m_pCurrentContact;
    // A record that lost a fixture during its events is no contact any more.
    if (!c || !instance || !c->fixtureA || !c->fixtureB) return nullptr;
    // The instance may own either fixture's body; both directions return the same record.
    if (PhysicsBody_Instance(c->fixtureA->GetBody()) == instance) return c;
    if (PhysicsBody_Instance(c->fixtureB->GetBody()) == instance) return c;
    return nullptr;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const
{
    const PhysicsContact* c = CurrentContactFor(instance);
    if (!c) return 0;
    int32_t total = 0;
    // Points are summed over every manifold; for example, manifolds of 2 and 1 points give 3.
    for (int32_t i = 0; i < c->manifoldCount; ++i) total += c->manifolds[i].pointCount;
    return total;
}

// Maps the flat point index n across manifolds: with counts 2 and 1, n = 2 gives manifold 1, point
// 0, and n = 3 gives false.
bool CPhysicsWorld::FindPoint(const PhysicsContact* c, int32_t n, int32_t* manifold, int32_t* point) const
{
    if (n < 0) return false;
    int32_t before = 0;
    for (int32_t m = 0; m < c->manifoldCount; ++m) {
        int32_t count = c->manifolds[m].pointCount;
        if (n < before + count) {
            *manifold = m;
            *point = n - before;
            return true;
        }
        before += count;
    }
    return false;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const
{
    const PhysicsContact* c = CurrentContactFor(instance);
    int32_t m, p;
    if (!c || !FindPoint(c, n, &m, &p)) return false;
    // Points go back to room units by dividing by the scale; with scale 0.1 a point at 3.2 m
    // becomes 32.
    float k = 1.0f / m_scale;
    *x = c->worldManifolds[m].points[p].x * k;
    *y = c->worldManifolds[m].points[p].y * k;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const
{
    const PhysicsContact* c = CurrentContactFor(instance);
    int32_t m, p;
    if (!c || !FindPoint(c, n, &m, &p)) return false;
    *x = c->worldManifolds[m].normal.x;
    *y = c->worldManifolds[m].normal.y;
    return true;
}

// --- Categories ---------------------------------------------------------------------------------------

int32_t CPhysicsWorld::PairCount(int32_t objectIndex)
{
    const CollisionPair* pairs = Object_GetCollisionPairs();
    int32_t count = Object_GetCollisionPairCount(), n = 0;
    // A pair naming the object on both sides counts once.
    for (int32_t i = 0; i < count; ++i)
        if (pairs[i].a == objectIndex || pairs[i].b == objectIndex) ++n;
    return n;
}

// Climbs the parent chain while each parent has the same number of collision pairs, so children
// share their parent's slot; with counts 2, 2 and 3 for child, parent and grandparent, the
// parent's index is the key. Only the counts are compared, not the partners.
int32_t CPhysicsWorld::CategoryObject(int32_t objectIndex, int32_t pairCount) const
{
    int32_t key = objectIndex;
    // Parent chains were checked for cycles when the objects were read; the
    // bound keeps a damaged table from looping.
    for (int32_t guard = Object_GetCount(); guard > 0; --guard) {
        CObjectType* type = Object_Get(key);
        if (!type || type->m_parent < 0 || !Object_Exists(type->m_parent)) break;
        if (PairCount(type->m_parent) != pairCount) break;
        key = type->m_parent;
    }
    return key;
}

int32_t CPhysicsWorld::FindCategory(int32_t objectIndex) const
{
    for (int32_t i = 0; i < PHYSICS_CATEGORY_SLOTS; ++i)
        if (m_categories[i].object == objectIndex) return i;
    return -1;
}

int32_t CPhysicsWorld::FindOrAddCategory(int32_t objectIndex)
{
    int32_t slot = FindCategory(objectIndex);
    if (slot >= 0) return slot;
    // The free slots are limited to PHYSICS_CATEGORY_SLOTS; when none is left the error is
    // reported and -1 is returned.
    slot = FindCategory(-1);
    if (slot >= 0) {
        m_categories[slot] = PhysicsCategory{objectIndex, 1u << slot, 0};
        return slot;
    }
    char message[512];
    snprintf(message, sizeof message,
             "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
             "overheads where possible.",
             Object_GetName(objectIndex));
    Error_Report(message, false);
    return -1;
}

int32_t CPhysicsWorld::AssignCategory(int32_t objectIndex)
{
    const CollisionPair* pairs = Object_GetCollisionPairs();
    int32_t count = Object_GetCollisionPairCount();
    std::vector<int32_t> partners;
    // A pair naming the object on both sides adds it once, through the first branch.
    for (int32_t i = 0; i < count; ++i) {
        if (pairs[i].a == objectIndex)
            partners.push_back(pairs[i].b);
        else if (pairs[i].b == objectIndex)
            partners.push_back(pairs[i].a);
    }
    // An object in no collision pair gets no category, and RefreshFilters leaves its fixtures as
    // they are.
    if (partners.empty()) return -1;
    int32_t key = CategoryObject(objectIndex, int32_t(partners.size()));
    int32_t c = FindOrAddCategory(key);
    if (c < 0) return -1;
    // Bits are exchanged with every slot keyed by a partner's own index; for example, slot 0 (bit
    // 1) with a partner in slot 3 (bit 8) gives mask0 |= 8 and mask3 |= 1. Partners with no slot
    // of their own index add nothing here.
    for (int32_t partner : partners) {
        for (int32_t j = 0; j < PHYSICS_CATEGORY_SLOTS; ++j) {
            if (m_categories[j].object != partner) continue;
            m_categories[c].mask |= m_categories[j].category;
            m_categories[j].mask |= m_categories[c].category;
        }
    }
    return c;
}

void CPhysicsWorld::RefreshFilters()
{
    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext()) {
        CInstance* inst = PhysicsBody_Instance(body);
        if (!inst || !inst->i_physics || inst->i_physics->m_category < 0) continue;
        const PhysicsCategory& slot = m_categories[inst->i_physics->m_category];
        // The slot's category and mask are packed into the fixture's user data, where the contact
        // filter reads them back.
        uintptr_t bits = PhysicsFilter_Pack(slot.category, slot.mask);
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            // Fixtures already holding these bits skip Refilter, which would otherwise flag their
            // contacts for filtering again.
            if (f->GetUserData().pointer == bits) continue;
            f->GetUserData().pointer = bits;
            f->Refilter();
        }
    }
}

// --- Gravity, bodies, particle groups, joints ------------------------------------------------------------

void CPhysicsWorld::SetGravity(float x, float y)
{
    // Values rejected by Physics_CheckValues leave the gravity unchanged.
    if (!Physics_CheckValues({x, y})) return;
    m_pWorld->SetGravity(b2Vec2(x, y));
    // With gravity turned off nothing is woken; otherwise every dynamic body wakes so sleeping
    // bodies feel the new gravity.
    if (x == 0.0f && y == 0.0f) return;
    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    if (!object || !object->m_pBody) return;
    b2Body* body = object->m_pBody;
    // Records for this body's fixtures are blanked first, so no pending event reads a destroyed
    // fixture.
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) PurgeFixtureContacts(f);
    // Deleting a record can destroy gear joints elsewhere, so the walk starts
    // again from the body's joint list after each deletion.
    for (b2JointEdge* edge = body->GetJointList(); edge;) {
        CPhysicsJoint* record = PhysicsJoint_FindByJoint(edge->joint);
        if (record && PhysicsJoint_Delete(this, record->m_id)) {
            edge = body->GetJointList();
        } else {
            // A joint with no record, or whose deletion fails, is stepped past and is destroyed
            // with the body.
            edge = edge->next;
        }
    }
    m_pWorld->DestroyBody(body);
    // The object is left without a body or fixtures.
    object->m_pBody = nullptr;
    object->m_fixtures.clear();
}

void CPhysicsWorld::DeleteParticleGroup(int32_t id)
{
    b2ParticleGroup* group = GetParticleGroup(id);
    if (!group) return;
    // The particles are only marked; the group stays in the system until its next step empties it,
    // while the id slot is free at once.
    m_pParticleSystem->DestroyParticlesInGroup(group);
    m_pParticleGroups[id] = nullptr;
}

int32_t CPhysicsWorld::AddParticleGroup(b2ParticleGroup* group)
{
    for (int32_t i = 0; i < m_particleGroupCount; ++i) {
        if (!m_pParticleGroups[i]) {
            m_pParticleGroups[i] = group;
            return i;
        }
    }
    int32_t id = m_particleGroupCount;
    // When no slot is free the table grows to (3n + 3) / 2 slots: 0 to 1, 1 to 3, 3 to 6, with the
    // new slots nulled.
    int32_t grown = (3 * m_particleGroupCount + 3) / 2;
    MEM_RESIZE(&m_pParticleGroups, sizeof(b2ParticleGroup*) * size_t(grown));
    for (int32_t i = id; i < grown; ++i) m_pParticleGroups[i] = nullptr;
    m_particleGroupCount = grown;
    m_pParticleGroups[id] = group;
    return id;
}

b2ParticleGroup* CPhysicsWorld::GetParticleGroup(int32_t id) const
{
    if (id < 0 || id >= m_particleGroupCount) return nullptr;
    return m_pParticleGroups[id];
}

void CPhysicsWorld::ForgetParticleGroup(const b2ParticleGroup* group)
{
    // Every slot holding the group is cleared, so a group stored under two ids leaves no stale
    // pointer.
    for (int32_t i = 0; i < m_particleGroupCount; ++i)
        if (m_pParticleGroups[i] == group) m_pParticleGroups[i] = nullptr;
}

void CPhysicsParticleListener::SayGoodbye(b2ParticleGroup* group) { m_pWorld->ForgetParticleGroup(group); }

void CPhysicsWorld::SetParticleShape(b2Shape* shape, bool polygon)
{
    // The world owns the shape: the previous one is deleted, and the polygon flag can only be true
    // while a shape is held.
    delete m_pParticleShape;
    m_pParticleShape = shape;
    m_particleShapeIsPolygon = shape && polygon;
    m_particleGroupDef.shape = shape;
}

void CPhysicsWorld::StepLibrary(float dt)
{
    // Particles step before bodies, so they meet fixtures at the bodies' places from before this
    // step; the sleep update then reads this step's contacts.
    m_pParticleSystem->Step(dt);
    m_pWorld->Step(dt, m_iterations, m_iterations);
    UpdateStaticSleep();
}

void CPhysicsWorld::UpdateStaticSleep()
{
    // A static body takes the state of the moving bodies it touches or is
    // joined to: awake while one of them is, asleep in the step in which
    // the last of them falls asleep (a static body woken by a script next
    // to sleeping bodies stays awake until they wake and sleep again).
    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() != b2_staticBody) continue;
        CInstance* instance = PhysicsBody_Instance(body);
        if (!instance || !instance->i_physics || instance->i_physics->m_pBody != body) continue;
        bool linked = false, awake = false;
        // Only neighbours that move and are enabled count; static ones never link.
        auto consider = [&](const b2Body* other) {
            if (other->GetType() == b2_staticBody || !other->IsEnabled()) return;
            linked = true;
            awake = awake || other->IsAwake();
        };
        for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
            b2Contact* c = edge->contact;
            // Only touching, enabled, non-sensor contacts link a neighbour; joints link whatever
            // their contacts are.
            if (c->IsTouching() && c->IsEnabled() && !c->GetFixtureA()->IsSensor() && !c->GetFixtureB()->IsSensor())
                consider(edge->other);
        }
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) consider(edge->other);
        CPhysicsObject* object = instance->i_physics;
        if (linked && awake) object->m_staticAwake = true;
        // Sleep comes only in the step right after one with an awake link, which is what keeps a
        // script-woken static body awake among sleeping neighbours.
        if (linked && !awake && object->m_linkedAwake) object->m_staticAwake = false;
        object->m_linkedAwake = linked && awake;
    }
}

void CPhysicsWorld::DeleteJoint(int32_t id) { PhysicsJoint_Delete(this, id); }

bool CPhysicsWorld::TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) const
{
    if (!a || !b || !a->i_physics || !b->i_physics) return false;
    const b2Body* bodyA = a->i_physics->m_pBody;
    const b2Body* bodyB = b->i_physics->m_pBody;
    if (!bodyA || !bodyB || !bodyA->GetFixtureList()) return false;
    // Body a is tested placed at (x, y) turned by angle, and body b at its current transform; the
    // test is true as soon as any pair of fixtures overlaps.
    if (!Physics_Usable(x) || !Physics_Usable(y) || !Physics_Usable(angle)) return false;
    b2Transform xfA(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& xfB = bodyB->GetTransform();
    for (const b2Fixture* fa = bodyA->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = bodyB->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, xfA, xfB)) return true;
    return false;
}

// --- Debug drawing -----------------------------------------------------------------------------------------

void CPhysicsWorld::DrawDebug(uint32_t flags)
{
    // Shapes and joints are drawn here, with the drawer's primitives only
    // (the library would add anchor dots); contact pairs, bounding boxes and
    // centres of mass by the library, in that order after them.
    const uint32_t library = PhysicsDebug_LibraryFlags(flags);
    if (library & b2Draw::e_shapeBit) DrawDebugShapes();
    if (library & b2Draw::e_jointBit) DrawDebugJoints();
    // The shape and joint bits are taken out so the library does not draw them again, and the
    // flags are reset afterwards so no later library drawing uses them.
    m_pDebugRender->SetFlags(library & ~uint32_t(b2Draw::e_shapeBit | b2Draw::e_jointBit));
    m_pWorld->DebugDraw();
    m_pDebugRender->SetFlags(0);
}

void CPhysicsWorld::DrawDebugShapes()
{
    CPhysicsDebugRender& d = *m_pDebugRender;
    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext()) {
        // The colour tells the body's state.
        b2Color colour(0.9f, 0.7f, 0.7f);
        // Disabled wins over type, and the sleep colour applies only to an enabled dynamic body.
        if (!body->IsEnabled())
            colour = b2Color(0.5f, 0.5f, 0.3f);
        else if (body->GetType() == b2_staticBody)
            colour = b2Color(0.5f, 0.9f, 0.5f);
        else if (body->GetType() == b2_kinematicBody)
            colour = b2Color(0.5f, 0.5f, 0.9f);
        else if (!body->IsAwake())
            colour = b2Color(0.6f, 0.6f, 0.6f);
        const b2Transform& xf = body->GetTransform();
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            const b2Shape* shape = fixture->GetShape();
            switch (shape->GetType()) {
                case b2Shape::e_circle: {
                    const auto* circle = static_cast<const b2CircleShape*>(shape);
                    // The axis is the body's rotated x axis, so a spinning circle shows its turn.
                    d.DrawSolidCircle(b2Mul(xf, circle->m_p), circle->m_radius, b2Mul(xf.q, b2Vec2(1.0f, 0.0f)),
                                      colour);
                    break;
                }
                case b2Shape::e_edge: {
                    const auto* edge = static_cast<const b2EdgeShape*>(shape);
                    d.DrawSegment(b2Mul(xf, edge->m_vertex1), b2Mul(xf, edge->m_vertex2), colour);
                    break;
                }
                case b2Shape::e_chain: {
                    const auto* chain = static_cast<const b2ChainShape*>(shape);
                    for (int32 i = 1; i < chain->m_count; ++i)
                        d.DrawSegment(b2Mul(xf, chain->m_vertices[i - 1]), b2Mul(xf, chain->m_vertices[i]), colour);
                    break;
                }
                case b2Shape::e_polygon: {
                    const auto* polygon = static_cast<const b2PolygonShape*>(shape);
                    b2Vec2 v[b2_maxPolygonVertices];
                    // Vertices are moved to world space into a local array sized by
                    // b2_maxPolygonVertices.
                    for (int32 i = 0; i < polygon->m_count; ++i) v[i] = b2Mul(xf, polygon->m_vertices[i]);
                    d.DrawSolidPolygon(v, polygon->m_count, colour);
                    break;
                }
                default:
                    break;
            }
        }
    }
}

void CPhysicsWorld::DrawDebugJoints()
{
    // A distance joint as the line between its anchors; a pulley as its two
    // ropes and the line between its ground anchors; every other kind (a
    // rope too) as the lines from each body to its anchor and between the
    // anchors.
    CPhysicsDebugRender& d = *m_pDebugRender;
    const b2Color colour(0.5f, 0.8f, 0.8f);
    for (b2Joint* joint = m_pWorld->GetJointList(); joint; joint = joint->GetNext()) {
        const CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint);
        // The kind comes from the joint's record when it has one, and otherwise from the library's
        // type compared against the PHYSICS_JOINT_ constants.
        const int32_t kind = record ? record->m_kind : int32_t(joint->GetType());
        const b2Vec2 x1 = joint->GetBodyA()->GetPosition(), x2 = joint->GetBodyB()->GetPosition();
        const b2Vec2 p1 = joint->GetAnchorA(), p2 = joint->GetAnchorB();
        if (kind == PHYSICS_JOINT_DISTANCE) {
            d.DrawSegment(p1, p2, colour);
        } else if (kind == PHYSICS_JOINT_PULLEY) {
            auto* pulley = static_cast<b2PulleyJoint*>(joint);
            const b2Vec2 s1 = pulley->GetGroundAnchorA(), s2 = pulley->GetGroundAnchorB();
            d.DrawSegment(s1, p1, colour);
            d.DrawSegment(s2, p2, colour);
            d.DrawSegment(s1, s2, colour);
        } else if (joint->GetType() != e_mouseJoint) {
            d.DrawSegment(x1, p1, colour);
            d.DrawSegment(p1, p2, colour);
            d.DrawSegment(x2, p2, colour);
        }
    }
}
