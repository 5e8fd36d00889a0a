// The rigid-body physics built-ins: the current room's world, fixture
// definitions and their binding, the bodies of instances, and joints (the
// soft-body particle ones are in Function_PhysicsParticles).  Every
// message is a non-fatal error report after which the built-in does nothing
// else but store its result.  Positions and lengths arrive in pixels and are
// multiplied by the world's scale; angles arrive in degrees.

#include <cstdio>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/Function_Physics.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"

namespace {

using namespace PhysicsBuiltin;

// Each message below is reported through Report, so each is a non-fatal error and the built-in
// then returns without acting.
const char* const kNoRoom = "No room is available to create a physics world for";
const char* const kNoBody = "The instance does not have an associated physics representation";
const char* const kNoFixture = "The physics fixture does not exist";
const char* const kNoJoint = "A joint does not exist";

// Error_Report is always called with false here, the non-fatal form that every message in this
// file uses.
inline void Report(const char* message) { Error_Report(message, false); }

// The current room's world; reported (room first) when there is none.
CPhysicsWorld* World(const char* noRoom = kNoRoom)
{
    // Without a room only the room message is reported; the world message is not added on top of
    // it.
    if (!Run_Room) {
        Report(noRoom);
        return nullptr;
    }
    // With a room but no world, kNoWorld is reported and the same null pointer is returned below,
    // so callers only need to test the result.
    if (!Run_Room->m_pPhysicsWorld) Report(kNoWorld);
    return Run_Room->m_pPhysicsWorld;
}

// The current room's world; `message` reported when there is none (or no
// room).
CPhysicsWorld* WorldOr(const char* message)
{
    // Unlike World, one message covers both cases, so a built-in can name itself in the text (see
    // physics_pause_enable).
    CPhysicsWorld* w = Run_Room ? Run_Room->m_pPhysicsWorld : nullptr;
    if (!w) Report(message);
    return w;
}

// --- World ---------------------------------------------------------------------------------

void F_WorldCreate(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    if (!Run_Room) {
        Report(kNoRoom);
        return;
    }
    // The scale is read before the existing world is looked up, so a second physics_world_create
    // changes the scale of the world the room already has.
    float scale = F(args, 0);
    // The step speed comes from the room's speed and is not an argument, so calling
    // physics_world_create again also re-reads the room's speed.
    int32_t speed = Physics_RoomSpeed();
    if (CPhysicsWorld* w = Run_Room->m_pPhysicsWorld) {
        // Bodies keep their metre positions; the pixel view of them moves.
        w->m_scale = scale;
        // The world is kept, with its bodies, fixtures and joints; only its two settings change.
        w->m_updateSpeed = speed;
        return;
    }
    // The room holds the only pointer to the new world; every other built-in reaches it through
    // Run_Room->m_pPhysicsWorld.
    Run_Room->m_pPhysicsWorld = new CPhysicsWorld(scale, speed);
}

void F_WorldGravity(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    // Gravity passes to the world as given, with no multiplication by the scale, unlike the
    // positions and lengths below.
    if (CPhysicsWorld* w = World()) w->SetGravity(F(args, 0), F(args, 1));
}

void F_WorldUpdateSpeed(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // Only the stored value changes; it is replaced again when physics_world_create is called on
    // this room.
    if (CPhysicsWorld* w = World()) w->m_updateSpeed = I(args, 0);
}

void F_WorldUpdateIterations(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    if (CPhysicsWorld* w = World()) w->m_iterations = I(args, 0);
}

void F_WorldDrawDebug(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // Argument 0 is read as an unsigned bit mask, so debug-draw flags can be combined with OR.
    if (CPhysicsWorld* w = WorldOr(kNoWorld)) w->DrawDebug(Argument_GetUint32(args, 0));
}

void F_PauseEnable(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // The message names the built-in itself rather than using kNoWorld alone.
    if (CPhysicsWorld* w = WorldOr("physics_pause_enable() The current room does not have a physics world representation"))
        w->m_paused = B(args, 0);
}

// --- Fixture definitions ----------------------------------------------------------------------

// The definition of argument 0; reported when it is not in the table.
CPhysicsFixture* Fixture(const RValue* args)
{
    // Argument 0 is the fixture id that physics_fixture_create returned.
    CPhysicsFixture* f = PhysicsFixture_Find(I(args, 0));
    if (!f) Report(kNoFixture);
    return f;
}

// The scale of the current room's world, for definitions whose lengths are
// converted; reported when there is no world.
bool Scale(float* scale)
{
    // `*scale` is written only when a world exists; callers read it only after a true result,
    // because it is left uninitialised otherwise.
    CPhysicsWorld* w = WorldOr(kNoWorld);
    if (w) *scale = w->m_scale;
    return w != nullptr;
}

void F_FixtureCreate(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // A definition needs no world or room, so physics_fixture_create never reports; the new
    // definition's id is the result.
    SetReal(result, PhysicsFixture_Create()->m_id);
}

void F_FixtureDelete(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // The id goes to the table without any check here, so no message comes from this built-in
    // itself.
    PhysicsFixture_Delete(I(args, 0));
}

void F_FixtureCircle(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    float s;
    // The fixture is checked first, so a missing fixture reports only kNoFixture. For example, a
    // radius of 32 pixels at scale 0.1 is stored as 3.2 metres.
    if (CPhysicsFixture* f = Fixture(args); f && Scale(&s)) f->SetCircleShape(F(args, 1) * s);
}

void F_FixtureBox(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    float s;
    // Both box dimensions are multiplied by the current world's scale when the shape is set.
    // Changing the scale later does not rescale them.
    if (CPhysicsFixture* f = Fixture(args); f && Scale(&s)) f->SetBoxShape(F(args, 1) * s, F(args, 2) * s);
}

void F_FixtureEdge(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<5> args(argc, argv);
    float s;
    // The two end points (x1, y1) and (x2, y2) are each converted to metres.
    if (CPhysicsFixture* f = Fixture(args); f && Scale(&s))
        f->SetEdgeShape(F(args, 1) * s, F(args, 2) * s, F(args, 3) * s, F(args, 4) * s);
}

void F_FixturePolygon(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // No world is needed: the shape only becomes a polygon here, and its points come later through
    // physics_fixture_add_point.
    if (CPhysicsFixture* f = Fixture(args)) f->SetPolygonShape();
}

void F_FixtureChain(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    // As with the polygon, no world is needed; argument 1 is passed on as a bool and the points
    // are added afterwards.
    if (CPhysicsFixture* f = Fixture(args)) f->SetChainShape(B(args, 1));
}

void F_FixtureAddPoint(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    float s;
    CPhysicsFixture* f = Fixture(args);
    // The fixture is checked before the world, so with neither there is one message (kNoFixture),
    // not two.
    if (!f || !Scale(&s)) return;
    // AddPoint returning false is the only failure reported here. The point is converted to metres
    // before the call.
    if (!f->AddPoint(F(args, 1) * s, F(args, 2) * s))
        Report("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

void F_FixtureBind(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    // Argument 0 is the fixture and argument 1 the target; the offset is zero. Whatever
    // PhysicsFixture_BindToTarget returns becomes the result.
    SetReal(result, PhysicsFixture_BindToTarget(I(args, 0), self, 0.0f, 0.0f, I(args, 1)));
}

void F_FixtureBindExt(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    // The offsets (arguments 2 and 3) are passed in pixels, without multiplication by the scale in
    // this file.
    SetReal(result, PhysicsFixture_BindToTarget(I(args, 0), self, F(args, 2), F(args, 3), I(args, 1)));
}

// Each setter checks only that the definition exists. No world is needed, and the value is stored
// as given, with no scale.
#define FIXTURE_SETTER(Name, n, statement)                                \
    void Name(RValue*, CInstance*, CInstance*, int argc, RValue* argv)    \
    {                                                                     \
        GameArgs<n> args(argc, argv);                                     \
        if (CPhysicsFixture* f = Fixture(args)) statement;                \
    }
// The collision group is cut to 16 bits; for example, 65537 becomes 1.
FIXTURE_SETTER(F_FixtureDensity, 2, f->m_def.density = F(args, 1))
FIXTURE_SETTER(F_FixtureRestitution, 2, f->m_def.restitution = F(args, 1))
FIXTURE_SETTER(F_FixtureFriction, 2, f->m_def.friction = F(args, 1))
FIXTURE_SETTER(F_FixtureGroup, 2, f->m_def.filter.groupIndex = int16_t(I(args, 1)))
FIXTURE_SETTER(F_FixtureSensor, 2, f->m_def.isSensor = B(args, 1))
FIXTURE_SETTER(F_FixtureLinearDamping, 2, f->m_linearDamping = F(args, 1))
FIXTURE_SETTER(F_FixtureAngularDamping, 2, f->m_angularDamping = F(args, 1))
FIXTURE_SETTER(F_FixtureAwake, 2, f->m_awake = B(args, 1))
FIXTURE_SETTER(F_FixtureKinematic, 1, f->m_kinematic = true)
#undef FIXTURE_SETTER

// --- Bodies of instances ----------------------------------------------------------------------

// Self's physics object; reported when it has none.
CPhysicsObject* Body(CInstance* self)
{
    // A null self is treated like an instance without a body.
    CPhysicsObject* object = self ? self->i_physics : nullptr;
    if (!object) Report(kNoBody);
    return object;
}

// Self's physics object and the world's scale (rows that need a world).
CPhysicsObject* BodyInWorld(CInstance* self, float* scale)
{
    // The body is checked before the world, so an instance without a body reports kNoBody and the
    // world is never asked for.
    CPhysicsObject* object = Body(self);
    if (!object || !Scale(scale)) return nullptr;
    return object;
}

void F_ApplyForce(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    float s;
    // Only the first pair of arguments (0 and 1) is multiplied by the scale; arguments 2 and 3
    // pass unchanged. The same split holds for the three built-ins below.
    if (CPhysicsObject* o = BodyInWorld(self, &s)) o->ApplyForce(F(args, 0) * s, F(args, 1) * s, F(args, 2), F(args, 3));
}

void F_ApplyImpulse(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    float s;
    if (CPhysicsObject* o = BodyInWorld(self, &s))
        o->ApplyImpulse(F(args, 0) * s, F(args, 1) * s, F(args, 2), F(args, 3));
}

void F_ApplyLocalForce(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    float s;
    if (CPhysicsObject* o = BodyInWorld(self, &s))
        o->ApplyLocalForce(F(args, 0) * s, F(args, 1) * s, F(args, 2), F(args, 3));
}

void F_ApplyLocalImpulse(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    float s;
    if (CPhysicsObject* o = BodyInWorld(self, &s))
        o->ApplyLocalImpulse(F(args, 0) * s, F(args, 1) * s, F(args, 2), F(args, 3));
}

void F_ApplyTorque(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // Torque needs only the body; no world is looked up, so a missing world gives no message here.
    if (CPhysicsObject* o = Body(self)) o->ApplyTorque(F(args, 0));
}

void F_ApplyAngularImpulse(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    float s;
    // A world is required, but its scale is not applied: the angular impulse passes unchanged.
    if (CPhysicsObject* o = BodyInWorld(self, &s)) o->ApplyAngularImpulse(F(args, 0));
}

void F_MassProperties(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    float s;
    // Arguments 1 and 2 are converted to metres; arguments 0 and 3 pass as given.
    if (CPhysicsObject* o = BodyInWorld(self, &s)) o->SetMassData(F(args, 0), F(args, 1) * s, F(args, 2) * s, F(args, 3));
}

// Argument 0 goes to the getter as an integer. An instance without a body gives -1 after the
// kNoBody report.
#define BODY_GETTER(Name, Getter)                                          \
    void Name(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv) \
    {                                                                      \
        GameArgs<1> args(argc, argv);                                      \
        CPhysicsObject* o = Body(self);                                    \
        SetReal(result, o ? double(o->Getter(I(args, 0))) : -1.0);         \
    }
// The result is 0 whether or not the body exists; only the report shows a missing body.
#define BODY_SETTER(Name, Setter)                                          \
    void Name(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv) \
    {                                                                      \
        GameArgs<2> args(argc, argv);                                      \
        SetReal(result, 0.0);                                              \
        if (CPhysicsObject* o = Body(self)) o->Setter(I(args, 0), F(args, 1)); \
    }
BODY_GETTER(F_GetFriction, GetFriction)
BODY_GETTER(F_GetDensity, GetDensity)
BODY_GETTER(F_GetRestitution, GetRestitution)
BODY_SETTER(F_SetFriction, SetFriction)
BODY_SETTER(F_SetDensity, SetDensity)
BODY_SETTER(F_SetRestitution, SetRestitution)
#undef BODY_GETTER
#undef BODY_SETTER

void F_DrawDebug(RValue*, CInstance* self, CInstance*, int, RValue*)
{
    // No message is given for a missing body here. The draw factor is the inverse of the scale: at
    // scale 0.1 it is 10, so metre coordinates are multiplied back to pixels.
    CPhysicsWorld* w = WorldOr(kNoWorld);
    if (w && self && self->i_physics) self->i_physics->DrawDebug(1.0f / w->m_scale);
}

void F_TestOverlap(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    // The result is 0 until an overlap is found, and it stays 0 on every early return.
    SetReal(result, 0.0);
    float s;
    // BodyInWorld succeeding means Run_Room and its world both exist, which makes the dereference
    // on the next line valid.
    if (!BodyInWorld(self, &s)) return;
    CPhysicsWorld* w = Run_Room->m_pPhysicsWorld;
    // The test position is converted to metres and the angle to radians; for example, 90 degrees
    // becomes about 1.5708.
    float x = F(args, 0) * s, y = F(args, 1) * s, angle = F(args, 2) * kDegToRad;
    int32_t target = I(args, 3);
    // A target of -1 becomes self's own id, which is then found through the instance-id branch
    // below.
    if (target == -1) target = self->i_id;
    // For -3, every live active instance is tested. The next pointer is saved before each test,
    // and the walk stops at the first overlap.
    if (target == -3) {
        for (CInstance* inst = Run_Room->m_Active.first; inst;) {
            CInstance* next = inst->i_active_next;
            if (inst->IsLive() && w->TestOverlap(self, inst, x, y, angle)) {
                SetReal(result, 1.0);
                return;
            }
            inst = next;
        }
        return;
    }
    // Any value up to 99999 not handled above is taken as an object index; larger values are
    // instance ids.
    if (target <= 99999) {
        CObjectType* type = Object_Get(target);
        if (!type) return;
        // The object's family list is walked until an overlap is found; a node without an instance
        // ends the walk.
        for (ObjectInstanceNode* node = type->m_familyInstances.head; node; node = node->next) {
            CInstance* inst = node->instance;
            if (!inst) break;
            if (inst->IsLive() && w->TestOverlap(self, inst, x, y, angle)) {
                SetReal(result, 1.0);
                return;
            }
        }
        return;
    }
    // An instance id that is not in the map is reported and leaves the result at 0.
    CInstance* inst = InstanceIdMap.Find(target);
    if (!inst) {
        Report("physics_test_overlap:   is not valid.");
        return;
    }
    // For a single instance, the result is exactly the overlap test's answer.
    SetReal(result, w->TestOverlap(self, inst, x, y, angle) ? 1.0 : 0.0);
}

void F_RemoveFixture(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    // The result is -1 until a body answers. With several targets, it holds the answer of the last
    // instance that had a body.
    SetReal(result, -1.0);
    if (!WorldOr("Cannot bind a fixture if no physics world exists for the current room")) return;
    int32_t target = I(args, 0);
    int32_t fixture = I(args, 1);
    // A null self leaves -1 unchanged, and it then falls into the object-index branch.
    if (self && target == -1) target = self->i_id;
    // Instances without a physics object are passed over and leave the result as it was.
    auto removeFrom = [&](CInstance* inst) {
        if (inst->i_physics) SetReal(result, inst->i_physics->RemoveFixture(fixture) ? 1.0 : 0.0);
    };
    if (target == -3) {
        for (CInstance* inst = Run_Room->m_Active.first; inst;) {
            // The next pointer is taken before any removal, so the walk does not depend on the
            // current node after RemoveFixture.
            CInstance* next = inst->i_active_next;
            if (inst->IsLive()) removeFrom(inst);
            inst = next;
        }
        return;
    }
    if (target <= 99999) {
        CObjectType* type = Object_Get(target);
        if (!type) return;
        for (ObjectInstanceNode* node = type->m_familyInstances.head; node;) {
            // The same pattern is used for the family list: next is saved first, and a node
            // without an instance ends the walk.
            ObjectInstanceNode* next = node->next;
            CInstance* inst = node->instance;
            if (!inst) break;
            if (inst->IsLive()) removeFrom(inst);
            node = next;
        }
        return;
    }
    // An instance id above 99999 that is not in the map is reported, and the result stays -1.
    CInstance* inst = InstanceIdMap.Find(target);
    if (!inst) {
        Report("  is not valid.");
        return;
    }
    removeFrom(inst);
}

// --- Joints ---------------------------------------------------------------------------------------

// The instance a joint argument names: -1 self, -2 other, an object index
// (its first instance, descendants' included), an instance id.
CInstance* JointInstance(CInstance* self, CInstance* other, int32_t value)
{
    // -1 and -2 return self and other as they are, which may be null.
    if (value == -1) return self;
    if (value == -2) return other;
    // An object index gives the instance of the first node in its family list; an unknown object
    // or an empty list gives null.
    if (value <= 99999) {
        CObjectType* type = Object_Get(value);
        if (!type || !type->m_familyInstances.head) return nullptr;
        return type->m_familyInstances.head->instance;
    }
    return InstanceIdMap.Find(value);
}

// The two bodies of a joint creation; null (reported) when either is
// missing.  `kind` names the creation in its message.
bool JointPair(CInstance* self, CInstance* other, const RValue* args, const char* kind, CPhysicsObject** a,
               CPhysicsObject** b, CPhysicsWorld** world)
{
    // Both arguments are resolved before anything else, so the message names the first value that
    // finds no instance.
    for (int i = 0; i < 2; ++i) {
        int32_t value = I(args, i);
        if (!JointInstance(self, other, value)) {
            char message[128];
            snprintf(message, sizeof message, "Unable to find instance: %d", value);
            Report(message);
            return false;
        }
    }
    // Both lookups are repeated here only after the loop above has proved that each one finds an
    // instance.
    CInstance* first = JointInstance(self, other, I(args, 0));
    CInstance* second = JointInstance(self, other, I(args, 1));
    *world = Run_Room ? Run_Room->m_pPhysicsWorld : nullptr;
    // When a body is missing and there is also no world, kNoWorld is reported in place of the
    // per-built-in message.
    if (!first->i_physics || !second->i_physics) {
        if (!*world) {
            Report(kNoWorld);
        } else {
            char message[256];
            snprintf(message, sizeof message, "%s: An instance does not have an associated physics representation",
                     kind);
            Report(message);
        }
        return false;
    }
    // Both instances have bodies but the room has no world; this is reported, and a and b stay
    // unset.
    if (!*world) {
        Report(kNoWorld);
        return false;
    }
    *a = first->i_physics;
    *b = second->i_physics;
    return true;
}

// Each creation starts at -1, and JointPair fills a, b and w. The result is what the world's
// Create call returns, turned into a real.
#define JOINT_CREATE(Name, n, kind, call)                                                  \
    void Name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* argv)    \
    {                                                                                      \
        GameArgs<n> args(argc, argv);                                                      \
        SetReal(result, -1.0);                                                             \
        CPhysicsObject *a, *b;                                                             \
        CPhysicsWorld* w;                                                                  \
        if (!JointPair(self, other, args, kind, &a, &b, &w)) return;                       \
        float s = w->m_scale;                                                              \
        (void)s;                                                                           \
        SetReal(result, double(call));                                                     \
    }

// Arguments 2 to 5 (two anchor points) are converted to metres; argument 6 is a bool.
JOINT_CREATE(F_JointDistance, 7, "physics_joint_distance_create",
             w->CreateDistanceJoint(a, b, F(args, 2) * s, F(args, 3) * s, F(args, 4) * s, F(args, 5) * s,
                                    B(args, 6)))
JOINT_CREATE(F_JointRope, 8, "physics_rope_distance_create",
             w->CreateRopeJoint(a, b, F(args, 2) * s, F(args, 3) * s, F(args, 4) * s, F(args, 5) * s,
                                F(args, 6) * s, B(args, 7)))
JOINT_CREATE(F_JointRevolute, 11, "physics_joint_revolute_create",
             w->CreateRevoluteJoint(a, b, F(args, 2) * s, F(args, 3) * s, F(args, 4), F(args, 5), B(args, 6),
                                    F(args, 7), F(args, 8), B(args, 9), B(args, 10)))
JOINT_CREATE(F_JointPrismatic, 13, "physics_joint_prismatic_create",
             w->CreatePrismaticJoint(a, b, F(args, 2) * s, F(args, 3) * s, F(args, 4), F(args, 5), F(args, 6) * s,
                                     F(args, 7) * s, B(args, 8), F(args, 9), F(args, 10), B(args, 11), B(args, 12)))
JOINT_CREATE(F_JointPulley, 12, "physics_joint_pulley_create",
             w->CreatePulleyJoint(a, b, F(args, 2) * s, F(args, 3) * s, F(args, 4) * s, F(args, 5) * s, F(args, 6),
                                  F(args, 7), F(args, 8), F(args, 9), F(args, 10), B(args, 11)))
JOINT_CREATE(F_JointWheel, 12, "physics_joint_wheel_create",
             w->CreateWheelJoint(a, b, F(args, 2) * s, F(args, 3) * s, F(args, 4), F(args, 5), B(args, 6),
                                 F(args, 7), F(args, 8), F(args, 9), F(args, 10), B(args, 11)))
JOINT_CREATE(F_JointWeld, 8, "physics_joint_weld_create",
             w->CreateWeldJoint(a, b, F(args, 2) * s, F(args, 3) * s, F(args, 4), F(args, 5), F(args, 6),
                                B(args, 7)))
JOINT_CREATE(F_JointFriction, 7, "physics_joint_friction_create",
             w->CreateFrictionJoint(a, b, F(args, 2) * s, F(args, 3) * s, F(args, 4), F(args, 5), B(args, 6)))
#undef JOINT_CREATE

void F_JointGear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* argv)
{
    GameArgs<5> args(argc, argv);
    SetReal(result, -1.0);
    CPhysicsObject *a, *b;
    CPhysicsWorld* w;
    if (!JointPair(self, other, args, "physics_joint_gear_create", &a, &b, &w)) return;
    // A gear joint links two existing joints. Both ids are checked before the world is asked, so a
    // missing one gives kNoJoint and the result stays -1.
    int32_t joint1 = I(args, 2), joint2 = I(args, 3);
    if (!PhysicsJoint_Find(joint1) || !PhysicsJoint_Find(joint2)) {
        Report(kNoJoint);
        return;
    }
    // Argument 4 passes unchanged, and the new joint's value from the world becomes the result.
    SetReal(result, w->CreateGearJoint(a, b, joint1, joint2, F(args, 4)));
}

// The joint of argument 0; reported when it is not in the table.
CPhysicsJoint* Joint(const RValue* args)
{
    // Argument 0 is the joint id returned by a creation built-in.
    CPhysicsJoint* j = PhysicsJoint_Find(I(args, 0));
    if (!j) Report(kNoJoint);
    return j;
}

void F_JointEnableMotor(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    if (CPhysicsJoint* j = Joint(args)) j->EnableMotor(B(args, 1));
}

void F_JointGetValue(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    // When the joint is missing, the result is not written and stays as the caller passed it.
    if (CPhysicsJoint* j = Joint(args)) SetReal(result, j->GetValue(I(args, 1)));
}

void F_JointSetValue(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    // Argument 1 selects the value and argument 2 is stored as a float, with no scale.
    if (CPhysicsJoint* j = Joint(args)) j->SetValue(I(args, 1), F(args, 2));
}

void F_JointDelete(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // The id is handed to the world without the Joint() check, so an unknown id gives no kNoJoint
    // message here.
    if (CPhysicsWorld* w = WorldOr(kNoWorld)) w->DeleteJoint(I(args, 0));
}

}  // namespace

// Each registration pairs a script name with its handler and the argument count the handler reads
// through GameArgs.
void InitPhysicsFunctions()
{
    Code_Function_Add("physics_world_create", F_WorldCreate, 1);
    Code_Function_Add("physics_world_gravity", F_WorldGravity, 2);
    Code_Function_Add("physics_world_update_speed", F_WorldUpdateSpeed, 1);
    Code_Function_Add("physics_world_update_iterations", F_WorldUpdateIterations, 1);
    Code_Function_Add("physics_world_draw_debug", F_WorldDrawDebug, 1);
    Code_Function_Add("physics_pause_enable", F_PauseEnable, 1);

    Code_Function_Add("physics_fixture_create", F_FixtureCreate, 0);
    Code_Function_Add("physics_fixture_delete", F_FixtureDelete, 1);
    Code_Function_Add("physics_fixture_set_circle_shape", F_FixtureCircle, 2);
    Code_Function_Add("physics_fixture_set_box_shape", F_FixtureBox, 3);
    Code_Function_Add("physics_fixture_set_edge_shape", F_FixtureEdge, 5);
    Code_Function_Add("physics_fixture_set_polygon_shape", F_FixturePolygon, 1);
    Code_Function_Add("physics_fixture_set_chain_shape", F_FixtureChain, 2);
    Code_Function_Add("physics_fixture_add_point", F_FixtureAddPoint, 3);
    Code_Function_Add("physics_fixture_bind", F_FixtureBind, 2);
    Code_Function_Add("physics_fixture_bind_ext", F_FixtureBindExt, 4);
    Code_Function_Add("physics_fixture_set_density", F_FixtureDensity, 2);
    Code_Function_Add("physics_fixture_set_restitution", F_FixtureRestitution, 2);
    Code_Function_Add("physics_fixture_set_friction", F_FixtureFriction, 2);
    Code_Function_Add("physics_fixture_set_collision_group", F_FixtureGroup, 2);
    Code_Function_Add("physics_fixture_set_sensor", F_FixtureSensor, 2);
    Code_Function_Add("physics_fixture_set_linear_damping", F_FixtureLinearDamping, 2);
    Code_Function_Add("physics_fixture_set_angular_damping", F_FixtureAngularDamping, 2);
    Code_Function_Add("physics_fixture_set_awake", F_FixtureAwake, 2);
    Code_Function_Add("physics_fixture_set_kinematic", F_FixtureKinematic, 1);

    Code_Function_Add("physics_apply_force", F_ApplyForce, 4);
    Code_Function_Add("physics_apply_impulse", F_ApplyImpulse, 4);
    Code_Function_Add("physics_apply_local_force", F_ApplyLocalForce, 4);
    Code_Function_Add("physics_apply_local_impulse", F_ApplyLocalImpulse, 4);
    Code_Function_Add("physics_apply_torque", F_ApplyTorque, 1);
    Code_Function_Add("physics_apply_angular_impulse", F_ApplyAngularImpulse, 1);
    Code_Function_Add("physics_mass_properties", F_MassProperties, 4);
    Code_Function_Add("physics_get_friction", F_GetFriction, 1);
    Code_Function_Add("physics_get_density", F_GetDensity, 1);
    Code_Function_Add("physics_get_restitution", F_GetRestitution, 1);
    Code_Function_Add("physics_set_friction", F_SetFriction, 2);
    Code_Function_Add("physics_set_density", F_SetDensity, 2);
    Code_Function_Add("physics_set_restitution", F_SetRestitution, 2);
    Code_Function_Add("physics_draw_debug", F_DrawDebug, 0);
    Code_Function_Add("physics_test_overlap", F_TestOverlap, 4);
    Code_Function_Add("physics_remove_fixture", F_RemoveFixture, 2);

    Code_Function_Add("physics_joint_distance_create", F_JointDistance, 7);
    Code_Function_Add("physics_joint_rope_create", F_JointRope, 8);
    Code_Function_Add("physics_joint_revolute_create", F_JointRevolute, 11);
    Code_Function_Add("physics_joint_prismatic_create", F_JointPrismatic, 13);
    Code_Function_Add("physics_joint_pulley_create", F_JointPulley, 12);
    Code_Function_Add("physics_joint_wheel_create", F_JointWheel, 12);
    Code_Function_Add("physics_joint_gear_create", F_JointGear, 5);
    Code_Function_Add("physics_joint_weld_create", F_JointWeld, 8);
    Code_Function_Add("physics_joint_friction_create", F_JointFriction, 7);
    Code_Function_Add("physics_joint_enable_motor", F_JointEnableMotor, 2);
    Code_Function_Add("physics_joint_get_value", F_JointGetValue, 2);
    Code_Function_Add("physics_joint_set_value", F_JointSetValue, 3);
    Code_Function_Add("physics_joint_delete", F_JointDelete, 1);

    // The particle built-ins are registered from here, so one call to InitPhysicsFunctions
    // installs both sets.
    InitPhysicsParticleFunctions();
}
