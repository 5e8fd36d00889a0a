/*
 * Keeps fixture definitions in a table keyed by id, builds and frees each definition's library
 * shape and point list, and binds a definition to instances. A script makes a definition and gives
 * it a shape with a Set*Shape call, each of which clears the previous shape first. It adds points
 * for polygons and chains and then binds the definition. At every binding FinishShape copies the
 * collected points into the library shape. BindFixture then adds a library fixture to the
 * instance's existing body, or makes a body from the instance's position and angle and the
 * definition's damping and awake flag.
 */
#include "Files/Physics/PhysicsFixture_Class.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Files/Room/Room_Class.h"
#include "Platform/MemoryManager.h"

namespace {
// Owns every definition; entries are deleted only by PhysicsFixture_Delete or
// PhysicsFixture_FreeAll.
std::unordered_map<int32_t, CPhysicsFixture*> g_fixtures;
// Only PhysicsFixture_ResetIds moves this back to 1, so a deleted definition's id is not handed
// out again before a reset.
int32_t g_nextFixtureId = 1;

// The skin radius every shape gets.
constexpr float kSkin = 0.01f;
}  // namespace

// --- Table -------------------------------------------------------------------------------

CPhysicsFixture* PhysicsFixture_Create()
{
    // Post-increment: the first definition gets id 1 and the counter then reads 2.
    CPhysicsFixture* f = new CPhysicsFixture(g_nextFixtureId++);
    g_fixtures[f->m_id] = f;
    return f;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id)
{
    auto it = g_fixtures.find(id);
    // Unknown ids, including deleted ones, give null.
    return it == g_fixtures.end() ? nullptr : it->second;
}

bool PhysicsFixture_Delete(int32_t id)
{
    auto it = g_fixtures.find(id);
    if (it == g_fixtures.end()) return false;
    // The destructor runs ClearShape, so the library shape and the point list go with the
    // definition.
    delete it->second;
    g_fixtures.erase(it);
    return true;
}

void PhysicsFixture_FreeAll()
{
    for (auto& entry : g_fixtures) delete entry.second;
    g_fixtures.clear();
}

void PhysicsFixture_ResetIds() { g_nextFixtureId = 1; }

// --- Definition ----------------------------------------------------------------------------

CPhysicsFixture::CPhysicsFixture(int32_t id) : m_id(id) {}

CPhysicsFixture::~CPhysicsFixture() { ClearShape(); }

void CPhysicsFixture::ClearShape()
{
    // The shape was made with new by a Set*Shape method; deleting null does nothing, so a
    // definition without a shape clears as well.
    delete m_def.shape;
    m_def.shape = nullptr;
    m_shapeKind = PhysicsShapeKind::NONE;
    MEM_FREE(m_pPoints);
    m_pPoints = nullptr;
    m_pointCount = 0;
    m_pointCapacity = 0;
}

void CPhysicsFixture::SetPointCapacity(int32_t n)
{
    // A request of 0 or less still allocates one element, while m_pointCapacity records n itself.
    m_pPoints = static_cast<b2Vec2*>(MEM_REALLOC(m_pPoints, sizeof(b2Vec2) * size_t(n > 0 ? n : 1)));
    m_pointCapacity = n;
    // Shrinking drops the points past the new capacity from the count.
    if (m_pointCount > n) m_pointCount = n;
}

void CPhysicsFixture::SetCircleShape(float radius)
{
    ClearShape();
    b2CircleShape* shape = new b2CircleShape;
    // The circle is centred on the body origin; a bind offset moves the body, not the shape.
    shape->m_p.Set(0.0f, 0.0f);
    shape->m_radius = radius;
    m_def.shape = shape;
    m_shapeKind = PhysicsShapeKind::CIRCLE;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    ClearShape();
    b2PolygonShape* shape = new b2PolygonShape;
    shape->SetAsBox(halfWidth, halfHeight);
    // Polygon, edge and chain shapes get the fixed skin kSkin as radius; a circle's radius is its
    // real size.
    shape->m_radius = kSkin;
    m_def.shape = shape;
    m_shapeKind = PhysicsShapeKind::BOX;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    ClearShape();
    b2EdgeShape* shape = new b2EdgeShape;
    shape->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    shape->m_radius = kSkin;
    m_def.shape = shape;
    m_shapeKind = PhysicsShapeKind::EDGE;
    // The end points are also kept in the list, but FinishShape returns true for an edge without
    // reading them.
    SetPointCapacity(2);
    m_pPoints[0].Set(x1, y1);
    m_pPoints[1].Set(x2, y2);
    m_pointCount = 2;
}

void CPhysicsFixture::SetPolygonShape()
{
    ClearShape();
    b2PolygonShape* shape = new b2PolygonShape;
    shape->m_radius = kSkin;
    m_def.shape = shape;
    m_shapeKind = PhysicsShapeKind::POLYGON;
    // Room for the polygon maximum of 8 points, so AddPoint never grows a polygon's list.
    SetPointCapacity(8);
}

void CPhysicsFixture::SetChainShape(bool loop)
{
    ClearShape();
    b2ChainShape* shape = new b2ChainShape;
    shape->m_radius = kSkin;
    m_def.shape = shape;
    m_shapeKind = PhysicsShapeKind::CHAIN;
    m_chainLoop = loop;
    // Chains start with 8 slots and grow in AddPoint.
    SetPointCapacity(8);
}

bool CPhysicsFixture::TestConvexClockwise(int32_t count) const
{
    // For each edge p to q (the last wraps to point 0), every other point must give a cross
    // product of at least about 0; with screen y pointing down that is the inside of a clockwise
    // convex polygon. Example: (0,0),(1,0),(1,1): edge (0,0) to (1,0) and point (1,1) give 1*1 -
    // 0*1 = 1, accepted.
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2& p = m_pPoints[i];
        const b2Vec2& q = m_pPoints[i + 1 < count ? i + 1 : 0];
        float ex = q.x - p.x, ey = q.y - p.y;
        for (int32_t j = 0; j < count; ++j) {
            if (j == i || j == (i + 1 < count ? i + 1 : 0)) continue;
            float dx = m_pPoints[j].x - p.x, dy = m_pPoints[j].y - p.y;
            float cross = ex * dy - ey * dx;
            // Written as a negated comparison so a NaN cross product also fails; the small
            // tolerance lets collinear points through.
            if (!(cross > -0.00001f)) {
                ScriptError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", m_id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::AddPoint(float x, float y)
{
    // Only polygons and chains collect points; a box (a polygon without a
    // point list), a circle, an edge or a definition without a shape refuses
    // the point instead of writing through a list it does not have.
    if (m_shapeKind == PhysicsShapeKind::CHAIN) {
        // Grows by half when full: 8, then 12, then 18.
        if (m_pointCount == m_pointCapacity) SetPointCapacity(m_pointCount * 3 / 2);
        m_pPoints[m_pointCount++].Set(x, y);
        return true;
    }
    if (m_shapeKind != PhysicsShapeKind::POLYGON) return false;
    // A ninth point is refused before it is written, with no error.
    if (m_pointCount >= 8) return false;
    m_pPoints[m_pointCount++].Set(x, y);
    // The whole list is retested from the third point on, so the first bad point raises the error;
    // that point stays in the list.
    if (m_pointCount >= 3) return TestConvexClockwise(m_pointCount);
    return true;
}

bool CPhysicsFixture::IsConvexClockwise() const { return m_pointCount < 3 || TestConvexClockwise(m_pointCount); }

bool CPhysicsFixture::FinishShape(CInstance* instance)
{
    // Circles and boxes have no point list and need no finishing.
    if (!m_pPoints) return true;
    const char* object = instance ? Object_GetName(instance->i_objindex) : "<undefined>";
    if (m_shapeKind == PhysicsShapeKind::CHAIN) {
        // The library definition holds the shape as const; it is owned here, so the cast lets it
        // be rebuilt.
        b2ChainShape* chain = static_cast<b2ChainShape*>(const_cast<b2Shape*>(m_def.shape));
        // The library makes a chain's vertices once; binding the definition
        // again rebuilds the chain from the current points.
        chain->Clear();
        // A loop needs 3 points and an open chain 2; the chain stays cleared when this fails.
        // Error_Report gets false here and true in the polygon case below.
        if (m_pointCount < (m_chainLoop ? 3 : 2)) {
            char message[512];
            snprintf(message, sizeof message, "Too few vertices in chain shape fixture for %s", object);
            Error_Report(message, false);
            return false;
        }
        if (!Physics_CheckChain(m_pPoints, m_pointCount, m_chainLoop)) return false;
        if (m_chainLoop) {
            chain->CreateLoop(m_pPoints, m_pointCount);
        } else {
            // The ghost vertices continue the first and the last edge, so that
            // the ends collide as the middle does.
            const b2Vec2* v = m_pPoints;
            int32_t n = m_pointCount;
            // Example: points (0,0),(1,0),(2,0) give ghost vertices (-1,0) before and (3,0) after;
            // with two points v[n-2] is v[0].
            chain->CreateChain(v, n, v[0] + (v[0] - v[1]), v[n - 1] + (v[n - 1] - v[n - 2]));
        }
        chain->m_radius = kSkin;
        return true;
    }
    if (m_shapeKind == PhysicsShapeKind::POLYGON) {
        if (m_pointCount < 3) {
            char message[512];
            snprintf(message, sizeof message, "Too few vertices in polygon shape fixture for %s", object);
            Error_Report(message, true);
            return false;
        }
        if (!Physics_CheckPolygon(m_pPoints, m_pointCount)) return false;
        b2PolygonShape* polygon = static_cast<b2PolygonShape*>(const_cast<b2Shape*>(m_def.shape));
        // The library polygon is recomputed from the points at each binding, so points added since
        // an earlier binding are taken in.
        polygon->Set(m_pPoints, m_pointCount);
        polygon->m_radius = kSkin;
    }
    return true;
}

// --- Binding ---------------------------------------------------------------------------------

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* definition, CInstance* instance, float ox, float oy)
{
    // Each failure returns -1 with nothing created; FinishShape reports its own failures.
    if (!definition || !instance) return -1;
    if (!definition->FinishShape(instance)) return -1;
    if (!definition->m_def.shape) {
        char message[512];
        snprintf(message, sizeof message, "No fixture shape data present for %s\n",
                 Object_GetName(instance->i_objindex));
        Error_Show(message, true);
        return -1;
    }

    // The object's category gives the collision bits; without one (c below 0) both become 0.
    int32_t c = AssignCategory(instance->i_objindex);
    definition->m_categoryBits = c >= 0 ? m_categories[c].category : 0;
    definition->m_maskBits = c >= 0 ? m_categories[c].mask : 0;
    // A copy, so the packed filter written into its user data stays out of the stored definition.
    b2FixtureDef def = definition->m_def;
    def.userData.pointer = PhysicsFilter_Pack(definition->m_categoryBits, definition->m_maskBits);
    if (!Physics_CheckShapeDensity(def.shape, def.density)) return -1;

    // An instance with a physics object only gains a fixture on its existing body; body type,
    // position and damping stay as they are.
    if (CPhysicsObject* object = instance->i_physics) {
        b2Body* body = object->m_pBody;
        if (!body) return -1;
        // The mass check runs only for a fixture that adds mass.
        if (def.density > 0.0f && !Physics_CheckBodyMass(body, nullptr, nullptr, 0.0f, def.shape, def.density,
                                                         body->IsFixedRotation()))
            return -1;
        return object->AddFixture(body->CreateFixture(&def));
    }

    b2BodyDef bodyDef;
    // Positive density makes the body dynamic; otherwise the kinematic flag picks kinematic over
    // static.
    if (def.density > 0.0f)
        bodyDef.type = b2_dynamicBody;
    else if (definition->m_kinematic)
        bodyDef.type = b2_kinematicBody;
    else
        bodyDef.type = b2_staticBody;
    // Degrees to radians with the sign flipped. The offset is rotated with the instance and
    // subtracted: at 90 degrees a is -pi/2, so an offset (16, 0) becomes (0, -16) and the body
    // sits 16 pixels below the instance. Multiplying by m_scale turns pixels into metres.
    float a = instance->i_imageangle * -0.017453292f;
    float rx = ox, ry = oy;
    if (ox != 0.0f || oy != 0.0f) {
        rx = std::cos(a) * ox - std::sin(a) * oy;
        ry = std::sin(a) * ox + std::cos(a) * oy;
    }
    bodyDef.angle = a;
    bodyDef.position.Set((instance->i_x - rx) * m_scale, (instance->i_y - ry) * m_scale);
    bodyDef.linearDamping = definition->m_linearDamping;
    bodyDef.angularDamping = definition->m_angularDamping;
    bodyDef.awake = definition->m_awake;
    // The body points back to its instance.
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    if (!Physics_CheckBodyDef(bodyDef)) return -1;
    PhysicsMassPart part{def.shape, def.density};
    // Only a dynamic body gets the mass check.
    if (bodyDef.type == b2_dynamicBody && !Physics_CheckMassParts(&part, 1, false)) return -1;

    b2Body* body = m_pWorld->CreateBody(&bodyDef);
    b2Fixture* fixture = body->CreateFixture(&def);
    CPhysicsObject* object = new CPhysicsObject(this, body, ox, oy, c, definition->m_awake);
    instance->i_physics = object;
    int32_t id = object->AddFixture(fixture);
    // Filters are refreshed only here, after a new body is made.
    RefreshFilters();
    return id;
}

namespace {

// Binds to one instance in the current room's world.
int32_t BindOne(CPhysicsFixture* definition, CInstance* instance, float ox, float oy)
{
    // The caller has already checked that the room and its world exist.
    return Run_Room->m_pPhysicsWorld->BindFixture(definition, instance, ox, oy);
}

}  // namespace

int32_t PhysicsFixture_BindToTarget(int32_t fixtureId, CInstance* self, float ox, float oy, int32_t target)
{
    CPhysicsFixture* definition = PhysicsFixture_Find(fixtureId);
    if (!definition) {
        Error_Report("The physics fixture does not exist", false);
        return -1;
    }
    if (!Run_Room || !Run_Room->m_pPhysicsWorld) {
        Error_Report("Cannot bind a fixture if no physics world exists for the current room", false);
        return -1;
    }
    // -1 means the calling instance; without a caller it stays -1 and goes down the object-index
    // branch.
    if (self && target == -1) target = self->i_id;
    int32_t result = -1;
    if (target == -3) {
        // -3: every live instance in the room's active list; the next link is read before the
        // binding.
        for (CInstance* inst = Run_Room->m_Active.first; inst;) {
            CInstance* next = inst->i_active_next;
            if (inst->IsLive()) result = BindOne(definition, inst, ox, oy);
            inst = next;
        }
        // The result of the last live instance bound, or -1 when none was.
        return result;
    }
    // Values up to 99999 are object indices: every live instance in the family list, stopping at
    // the first node without an instance.
    if (target <= 99999) {
        CObjectType* type = Object_Get(target);
        if (!type) return -1;
        for (ObjectInstanceNode* node = type->m_familyInstances.head; node; node = node->next) {
            CInstance* inst = node->instance;
            if (!inst) break;
            if (inst->IsLive()) result = BindOne(definition, inst, ox, oy);
        }
        return result;
    }
    // Larger values are instance ids.
    CInstance* inst = InstanceIdMap.Find(target);
    if (!inst) {
        Error_Report("  is not valid.", false);
        return -1;
    }
    return BindOne(definition, inst, ox, oy);
}
