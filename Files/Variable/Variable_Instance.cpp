// The getters and setters of the instance built-in variables (ids 0..83).
// Each reads or writes a field of the instance it is given; writes that move,
// reshape or re-time the instance go through the instance's own setters so
// that the bounding box, the speed components and the pending queues follow.
//
// Conversions (Files/Variable/Variable_Convert.h): a float field stores the
// value's real narrowed to float; an "int" is that float rounded to nearest;
// a non-zero flag stores int != 0; a positive flag stores whether the real
// (not narrowed) rounded to nearest is above 0.  Getters give reals; with no
// instance they give no value and setters refuse.

#include "Files/Variable/Variable_Instance.h"

#include <cmath>

#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/State/Run_Globals.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Convert.h"

namespace {

// The alarm an array index selects: 0..11 (taken as unsigned) itself, any
// other index (the absent one included) alarm 0.
inline int AlarmNumber(int32_t index) { return uint32_t(index) < uint32_t(INSTANCE_ALARM_COUNT) ? index : 0; }

inline bool BBoxSide(CInstance* inst, int32_t tagQKRECT::*side, RValue* out)
{
    if (!inst) return false;
    if (inst->i_bbox_dirty) inst->Compute_BoundingBox(true);
    return BuiltinResult_Real(out, double(inst->i_bbox.*side));
}

// The sprite measure times the scale, or 0 when the sprite does not exist.
inline bool SpriteMeasure(CInstance* inst, int32_t CSprite::*measure, float CInstance::*scale, RValue* out)
{
    if (!inst) return false;
    float result = 0.0f;
    if (Sprite_Exists(inst->i_spriteindex)) result = float(Sprite_Get(inst->i_spriteindex)->*measure) * inst->*scale;
    return BuiltinResult_Real(out, double(result));
}

}  // namespace

// The plain fields: a getter that widens the field, a setter that stores it.
#define FLOAT_FIELD_GET(Fn, field)                                  \
    bool GV_##Fn(CInstance* inst, int32_t, RValue* out)             \
    {                                                               \
        return inst ? BuiltinResult_Real(out, double(inst->field)) : false; \
    }
#define FLOAT_FIELD(Fn, field)                                      \
    FLOAT_FIELD_GET(Fn, field)                                      \
    bool SV_##Fn(CInstance* inst, int32_t, RValue* value)           \
    {                                                               \
        if (!inst) return false;                                    \
        inst->field = BuiltinValue_Float(value);                    \
        return true;                                                \
    }
// A float field written through an instance setter.
#define FLOAT_SETTER(Fn, field, Setter)                             \
    FLOAT_FIELD_GET(Fn, field)                                      \
    bool SV_##Fn(CInstance* inst, int32_t, RValue* value)           \
    {                                                               \
        if (!inst) return false;                                    \
        inst->Setter(BuiltinValue_Float(value));                    \
        return true;                                                \
    }
#define BOOL_GET(Fn, field)                                         \
    bool GV_##Fn(CInstance* inst, int32_t, RValue* out)             \
    {                                                               \
        return inst ? BuiltinResult_Bool(out, inst->field) : false; \
    }
#define NONZERO_FLAG(Fn, field)                                     \
    BOOL_GET(Fn, field)                                             \
    bool SV_##Fn(CInstance* inst, int32_t, RValue* value)           \
    {                                                               \
        if (!inst) return false;                                    \
        inst->field = BuiltinValue_FloatInt(value) != 0;            \
        return true;                                                \
    }
#define POSITIVE_FLAG(Fn, field)                                    \
    BOOL_GET(Fn, field)                                             \
    bool SV_##Fn(CInstance* inst, int32_t, RValue* value)           \
    {                                                               \
        if (!inst) return false;                                    \
        inst->field = BuiltinValue_PositiveFlag(value);             \
        return true;                                                \
    }
#define INT_FIELD(Fn, field)                                        \
    FLOAT_FIELD_GET(Fn, field)                                      \
    bool SV_##Fn(CInstance* inst, int32_t, RValue* value)           \
    {                                                               \
        if (!inst) return false;                                    \
        inst->field = BuiltinValue_FloatInt(value);                 \
        return true;                                                \
    }

// --- Motion and position ---------------------------------------------------------

bool GV_X(CInstance* inst, int32_t, RValue* out) { return inst ? BuiltinResult_Real(out, double(inst->i_x)) : false; }
bool SV_X(CInstance* inst, int32_t, RValue* value)
{
    if (!inst) return false;
    inst->SetPosition(BuiltinValue_Float(value), inst->i_y);
    return true;
}

bool GV_Y(CInstance* inst, int32_t, RValue* out) { return inst ? BuiltinResult_Real(out, double(inst->i_y)) : false; }
bool SV_Y(CInstance* inst, int32_t, RValue* value)
{
    if (!inst) return false;
    inst->SetPosition(inst->i_x, BuiltinValue_Float(value));
    return true;
}

FLOAT_FIELD(XPrevious, i_xprevious)
FLOAT_FIELD(YPrevious, i_yprevious)
FLOAT_FIELD(XStart, i_xstart)
FLOAT_FIELD(YStart, i_ystart)
FLOAT_SETTER(HSpeed, i_hspeed, SetHspeed)
FLOAT_SETTER(VSpeed, i_vspeed, SetVspeed)
FLOAT_SETTER(Direction, i_direction, SetDirection)
FLOAT_SETTER(Speed, i_speed, SetSpeed)
FLOAT_FIELD(Friction, i_friction)
FLOAT_FIELD(Gravity, i_gravity)
FLOAT_FIELD(GravityDirection, i_gravitydir)

// --- Identity, flags, alarms and depth ---------------------------------------------

FLOAT_FIELD_GET(ObjectIndex, i_objindex)
FLOAT_FIELD_GET(Id, i_id)

bool GV_Alarm(CInstance* inst, int32_t index, RValue* out)
{
    return inst ? BuiltinResult_Real(out, double(inst->GetAlarm(AlarmNumber(index)))) : false;
}
bool SV_Alarm(CInstance* inst, int32_t index, RValue* value)
{
    if (!inst) return false;
    inst->SetAlarm(AlarmNumber(index), BuiltinValue_FloatInt(value));
    return true;
}

NONZERO_FLAG(Solid, i_solid)
NONZERO_FLAG(Visible, i_visible)
NONZERO_FLAG(Persistent, i_persistent)

FLOAT_FIELD_GET(Depth, i_depth)
bool SV_Depth(CInstance* inst, int32_t, RValue* value)
{
    if (!inst) return false;
    float depth = BuiltinValue_Float(value);
    if (depth == inst->i_depth) return true;
    inst->i_depth = depth;
    Layer_MoveInstanceToDepth(Run_Room, inst);
    // The instance moves in the active list when the queue is applied; the
    // queue takes it once however often its depth changes meanwhile.
    PendingDepthChanges.Add(inst);
    return true;
}

// --- Bounding box ------------------------------------------------------------------

bool GV_BBoxLeft(CInstance* inst, int32_t, RValue* out) { return BBoxSide(inst, &tagQKRECT::left, out); }
bool GV_BBoxRight(CInstance* inst, int32_t, RValue* out) { return BBoxSide(inst, &tagQKRECT::right, out); }
bool GV_BBoxTop(CInstance* inst, int32_t, RValue* out) { return BBoxSide(inst, &tagQKRECT::top, out); }
bool GV_BBoxBottom(CInstance* inst, int32_t, RValue* out) { return BBoxSide(inst, &tagQKRECT::bottom, out); }

// --- Sprite and image -----------------------------------------------------------------

FLOAT_FIELD_GET(SpriteIndex, i_spriteindex)
bool SV_SpriteIndex(CInstance* inst, int32_t, RValue* value)
{
    if (!inst) return false;
    inst->SetSpriteIndex(RValue_ToInt32(value));
    return true;
}

// No wrapping: the image advance brings the index into range.
FLOAT_FIELD(ImageIndex, i_imageindex)

bool GV_ImageSingle(CInstance* inst, int32_t, RValue* out)
{
    if (!inst) return false;
    return BuiltinResult_Real(out, inst->i_imagespeed != 0.0f ? -1.0 : double(inst->i_imageindex));
}
bool SV_ImageSingle(CInstance* inst, int32_t, RValue* value)
{
    if (!inst) return false;
    float image = BuiltinValue_Float(value);
    if (image >= 0.0f) {
        inst->i_imageindex = image;
        inst->i_imagespeed = 0.0f;
    } else {
        inst->i_imagespeed = 1.0f;
    }
    return true;
}

bool GV_ImageNumber(CInstance* inst, int32_t, RValue* out)
{
    return inst ? BuiltinResult_Real(out, double(inst->GetImageNumber())) : false;
}

bool GV_SpriteWidth(CInstance* inst, int32_t, RValue* out)
{
    return SpriteMeasure(inst, &CSprite::m_width, &CInstance::i_imagescalex, out);
}
bool GV_SpriteHeight(CInstance* inst, int32_t, RValue* out)
{
    return SpriteMeasure(inst, &CSprite::m_height, &CInstance::i_imagescaley, out);
}
bool GV_SpriteXOffset(CInstance* inst, int32_t, RValue* out)
{
    return SpriteMeasure(inst, &CSprite::m_xorigin, &CInstance::i_imagescalex, out);
}
bool GV_SpriteYOffset(CInstance* inst, int32_t, RValue* out)
{
    return SpriteMeasure(inst, &CSprite::m_yorigin, &CInstance::i_imagescaley, out);
}

FLOAT_SETTER(ImageXScale, i_imagescalex, SetImageScaleX)
FLOAT_SETTER(ImageYScale, i_imagescaley, SetImageScaleY)
FLOAT_SETTER(ImageAngle, i_imageangle, SetImageAngle)
FLOAT_FIELD(ImageAlpha, i_imagealpha)

FLOAT_FIELD_GET(ImageBlend, i_imageblend)  // unsigned 32-bit
bool SV_ImageBlend(CInstance* inst, int32_t, RValue* value)
{
    if (!inst) return false;
    inst->i_imageblend = uint32_t(BuiltinValue_FloatInt(value));
    return true;
}

FLOAT_FIELD(ImageSpeed, i_imagespeed)

FLOAT_FIELD_GET(MaskIndex, i_maskindex)
bool SV_MaskIndex(CInstance* inst, int32_t, RValue* value)
{
    if (!inst) return false;
    inst->SetMaskIndex(BuiltinValue_FloatInt(value));
    return true;
}

// --- Paths and timelines ------------------------------------------------------------

FLOAT_FIELD_GET(PathIndex, i_pathindex)
FLOAT_SETTER(PathPosition, i_pathposition, SetPathPosition)
FLOAT_SETTER(PathPositionPrevious, i_pathpositionprevious, SetPathPositionPrevious)
FLOAT_SETTER(PathSpeed, i_pathspeed, SetPathSpeed)
FLOAT_FIELD(PathScale, i_pathscale)
FLOAT_FIELD(PathOrientation, i_pathorientation)
INT_FIELD(PathEndAction, i_pathend)
INT_FIELD(TimelineIndex, i_timelineindex)
FLOAT_FIELD(TimelinePosition, i_timelineposition)
FLOAT_FIELD(TimelineSpeed, i_timelinespeed)
POSITIVE_FLAG(TimelineRunning, i_timelinerunning)
POSITIVE_FLAG(TimelineLoop, i_timelineloop)

// --- Runner state seen from an instance --------------------------------------------

bool GV_AsyncLoad(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, double(g_AsyncLoad)); }
// No part of the system sets the display's anti-aliasing on this platform.
bool GV_DisplayAA(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool GV_DeltaTime(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, double(g_StepDeltaTime)); }
bool GV_WebGLEnabled(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 1.0); }

// --- Physics ------------------------------------------------------------------------
//
// The physics variables read and write the instance's rigid body through its
// physics object, in pixels (the world's scale converts to metres) and
// degrees.  A variable has no value for an instance without a physics object,
// and those that convert by the scale none in a room without a physics world;
// their setters then refuse.  The five collision variables need only the
// world.

namespace {

inline b2Body* PhysicsBody(CInstance* inst)
{
    return inst && inst->i_physics ? inst->i_physics->m_pBody : nullptr;
}
inline CPhysicsWorld* PhysicsWorld() { return Run_Room ? Run_Room->m_pPhysicsWorld : nullptr; }
// The body of an instance and the scale of the world that converts it.
inline b2Body* PhysicsBodyInWorld(CInstance* inst, float* scale)
{
    b2Body* body = PhysicsBody(inst);
    CPhysicsWorld* world = PhysicsWorld();
    if (!body || !world) return nullptr;
    *scale = world->m_scale;
    return body;
}
inline bool Above(const RValue* value, double limit) { return RValue_ToReal(value) > limit; }
// The length of (phy_speed_x, phy_speed_y), in single precision.
inline float PhysicsSpeed(const b2Body* body, float scale)
{
    float speed = float(Physics_RoomSpeed());
    float sx = body->GetLinearVelocity().x / scale / speed;
    float sy = body->GetLinearVelocity().y / (scale * speed);
    return std::sqrt(sx * sx + sy * sy);
}

}  // namespace

// A body variable: `read` is the result expression, `write` the statement
// that stores `v` (the value as float); both see `inst`, `body` and `scale`.
#define PHYSICS_GET(Fn, needsWorld, read)                                          \
    bool GV_##Fn(CInstance* inst, int32_t, RValue* out)                            \
    {                                                                              \
        float scale = 1.0f;                                                        \
        b2Body* body = needsWorld ? PhysicsBodyInWorld(inst, &scale) : PhysicsBody(inst); \
        if (!body) return false;                                                   \
        (void)scale;                                                               \
        return BuiltinResult_Real(out, double(read));                              \
    }
#define PHYSICS_SET(Fn, needsWorld, write)                                         \
    bool SV_##Fn(CInstance* inst, int32_t, RValue* value)                          \
    {                                                                              \
        float scale = 1.0f;                                                        \
        b2Body* body = needsWorld ? PhysicsBodyInWorld(inst, &scale) : PhysicsBody(inst); \
        if (!body) return false;                                                   \
        float v = BuiltinValue_Float(value);                                       \
        (void)scale;                                                               \
        (void)v;                                                                   \
        write;                                                                     \
        return true;                                                               \
    }

PHYSICS_GET(PhyRotation, false, body->GetAngle() * 57.295776f)
PHYSICS_SET(PhyRotation, false, inst->i_physics->SetRotation(v))
PHYSICS_GET(PhyPositionX, true, body->GetPosition().x / scale)
PHYSICS_SET(PhyPositionX, true, inst->i_physics->SetPosition(v * scale, body->GetPosition().y))
PHYSICS_GET(PhyPositionY, true, body->GetPosition().y / scale)
PHYSICS_SET(PhyPositionY, true, inst->i_physics->SetPosition(body->GetPosition().x, v * scale))
PHYSICS_GET(PhyAngularVelocity, false, body->GetAngularVelocity() * 57.295776f)
PHYSICS_SET(PhyAngularVelocity, false, inst->i_physics->SetAngularVelocity(v))
PHYSICS_GET(PhyLinearVelocityX, true, body->GetLinearVelocity().x / scale)
PHYSICS_SET(PhyLinearVelocityX, true, inst->i_physics->SetLinearVelocity(v * scale, body->GetLinearVelocity().y))
PHYSICS_GET(PhyLinearVelocityY, true, body->GetLinearVelocity().y / scale)
PHYSICS_SET(PhyLinearVelocityY, true, inst->i_physics->SetLinearVelocity(body->GetLinearVelocity().x, v * scale))
PHYSICS_GET(PhySpeedX, true, body->GetLinearVelocity().x / scale / float(Physics_RoomSpeed()))
PHYSICS_SET(PhySpeedX, true,
            inst->i_physics->SetLinearVelocity(v * scale * float(Physics_RoomSpeed()), body->GetLinearVelocity().y))
PHYSICS_GET(PhySpeedY, true, body->GetLinearVelocity().y / (scale * float(Physics_RoomSpeed())))
PHYSICS_SET(PhySpeedY, true,
            inst->i_physics->SetLinearVelocity(body->GetLinearVelocity().x, v * scale * float(Physics_RoomSpeed())))
PHYSICS_GET(PhyAngularDamping, false, body->GetAngularDamping())
PHYSICS_SET(PhyAngularDamping, false, if (Physics_CheckValues({v})) body->SetAngularDamping(v))
PHYSICS_GET(PhyLinearDamping, false, body->GetLinearDamping())
PHYSICS_SET(PhyLinearDamping, false, if (Physics_CheckValues({v})) body->SetLinearDamping(v))
PHYSICS_GET(PhyBullet, false, body->IsBullet() ? 1.0f : 0.0f)
PHYSICS_SET(PhyBullet, false, body->SetBullet(Above(value, 0.5)))
PHYSICS_GET(PhyFixedRotation, false, body->IsFixedRotation() ? 1.0f : 0.0f)
PHYSICS_SET(PhyFixedRotation, false, inst->i_physics->SetFixedRotation(Above(value, 0.5)))
PHYSICS_GET(PhyActive, false, body->IsEnabled() ? 1.0f : 0.0f)
PHYSICS_SET(PhyActive, false, body->SetEnabled(Above(value, 0.5)))
PHYSICS_GET(PhyMass, false, body->GetMass())
PHYSICS_GET(PhyInertia, false, body->GetInertia())
PHYSICS_GET(PhyComX, true, body->GetWorldCenter().x / scale)
PHYSICS_GET(PhyComY, true, body->GetWorldCenter().y / scale)
PHYSICS_GET(PhySpeed, true, PhysicsSpeed(body, scale))
PHYSICS_GET(PhyDynamic, false, body->GetType() == b2_dynamicBody ? 1.0f : 0.0f)
PHYSICS_GET(PhyKinematic, false, body->GetType() == b2_kinematicBody ? 1.0f : 0.0f)
// A static body's awake state is kept by its physics object (the library keeps
// every static body asleep), so scripts see it fall asleep and wake.
PHYSICS_GET(PhySleeping, false, inst->i_physics->IsAwake() ? 0.0f : 1.0f)
PHYSICS_GET(PhyPositionXPrevious, true, inst->i_physics->m_previousX / scale)
PHYSICS_GET(PhyPositionYPrevious, true, inst->i_physics->m_previousY / scale)
#undef PHYSICS_GET
#undef PHYSICS_SET

bool GV_PhyCollisionPoints(CInstance* inst, int32_t, RValue* out)
{
    CPhysicsWorld* world = PhysicsWorld();
    if (!world) return false;
    return BuiltinResult_Real(out, double(world->GetCollisionPointCount(inst)));
}

namespace {
// A coordinate of contact point `index` (or of its manifold's normal).
bool CollisionValue(CInstance* inst, int32_t index, bool normal, bool yAxis, RValue* out)
{
    CPhysicsWorld* world = PhysicsWorld();
    float x, y;
    if (!world) return false;
    if (!(normal ? world->GetCollisionNormal(inst, index, &x, &y) : world->GetCollisionPoint(inst, index, &x, &y)))
        return false;
    return BuiltinResult_Real(out, double(yAxis ? y : x));
}
}  // namespace

bool GV_PhyCollisionX(CInstance* inst, int32_t index, RValue* out) { return CollisionValue(inst, index, false, false, out); }
bool GV_PhyCollisionY(CInstance* inst, int32_t index, RValue* out) { return CollisionValue(inst, index, false, true, out); }
bool GV_PhyColNormalX(CInstance* inst, int32_t index, RValue* out) { return CollisionValue(inst, index, true, false, out); }
bool GV_PhyColNormalY(CInstance* inst, int32_t index, RValue* out) { return CollisionValue(inst, index, true, true, out); }

// --- Layer ------------------------------------------------------------------------------

bool GV_Layer(CInstance* inst, int32_t, RValue* out)
{
    if (!inst) return false;
    double id = -1.0;
    if (inst->i_onlayer) {
        // An automatic layer (made for a depth) is no layer the game named.
        CLayer* layer = Layer_FindById(Run_Room, inst->i_layer);
        if (layer && !layer->m_dynamic) id = layer->m_id;
    }
    return BuiltinResult_Real(out, id);
}
bool SV_Layer(CInstance* inst, int32_t, RValue* value)
{
    if (!inst) return false;
    Layer_RemoveInstance(Run_Room, inst);
    inst->i_layer = RValue_ToInt32(value);
    // A value naming no layer leaves the instance on none, holding the value.
    if (CLayer* layer = Layer_FindById(Run_Room, inst->i_layer)) Layer_AddInstanceElement(Run_Room, layer, inst);
    return true;
}
