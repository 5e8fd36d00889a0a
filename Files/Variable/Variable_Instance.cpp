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

#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Globals.h"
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
// binding, in pixels (the world's scale converts to metres) and degrees.  A
// variable has no value for an instance without a binding, and those that
// convert by the scale none in a room without a physics world; their setters
// then refuse.  The five collision variables need only the world.
//
// Stand-in until the physics layer lands: no instance gets a binding and no
// room a world, so each variable stops at its check; the layer adds the body
// reads and writes behind the checks.

namespace {
inline bool PhysicsBody(CInstance* inst) { return inst && inst->i_physics; }
inline bool PhysicsWorld() { return Run_Room && Run_Room->m_pPhysicsWorld; }
// A binding and the world that gives its scale.
inline bool PhysicsBodyInWorld(CInstance* inst) { return PhysicsBody(inst) && PhysicsWorld(); }
// Past the checks: nothing reaches the body until the physics layer exists.
constexpr bool kPhysicsLayer = false;
}  // namespace

#define PHYSICS_GET(Fn, check) \
    bool GV_##Fn(CInstance* inst, int32_t, RValue*) { return check && kPhysicsLayer; }
#define PHYSICS_SET(Fn, check) \
    bool SV_##Fn(CInstance* inst, int32_t, RValue*) { return check && kPhysicsLayer; }
#define PHYSICS_RW(Fn, check) PHYSICS_GET(Fn, check) PHYSICS_SET(Fn, check)

PHYSICS_RW(PhyRotation, PhysicsBody(inst))
PHYSICS_RW(PhyPositionX, PhysicsBodyInWorld(inst))
PHYSICS_RW(PhyPositionY, PhysicsBodyInWorld(inst))
PHYSICS_RW(PhyAngularVelocity, PhysicsBody(inst))
PHYSICS_RW(PhyLinearVelocityX, PhysicsBodyInWorld(inst))
PHYSICS_RW(PhyLinearVelocityY, PhysicsBodyInWorld(inst))
PHYSICS_RW(PhySpeedX, PhysicsBodyInWorld(inst))
PHYSICS_RW(PhySpeedY, PhysicsBodyInWorld(inst))
PHYSICS_RW(PhyAngularDamping, PhysicsBody(inst))
PHYSICS_RW(PhyLinearDamping, PhysicsBody(inst))
PHYSICS_RW(PhyBullet, PhysicsBody(inst))
PHYSICS_RW(PhyFixedRotation, PhysicsBody(inst))
PHYSICS_RW(PhyActive, PhysicsBody(inst))
PHYSICS_GET(PhyMass, PhysicsBody(inst))
PHYSICS_GET(PhyInertia, PhysicsBody(inst))
PHYSICS_GET(PhyComX, PhysicsBodyInWorld(inst))
PHYSICS_GET(PhyComY, PhysicsBodyInWorld(inst))
PHYSICS_GET(PhySpeed, PhysicsBodyInWorld(inst))
PHYSICS_GET(PhyDynamic, PhysicsBody(inst))
PHYSICS_GET(PhyKinematic, PhysicsBody(inst))
PHYSICS_GET(PhySleeping, PhysicsBody(inst))
PHYSICS_GET(PhyPositionXPrevious, PhysicsBodyInWorld(inst))
PHYSICS_GET(PhyPositionYPrevious, PhysicsBodyInWorld(inst))
PHYSICS_GET(PhyCollisionPoints, ((void)inst, PhysicsWorld()))
PHYSICS_GET(PhyCollisionX, ((void)inst, PhysicsWorld()))
PHYSICS_GET(PhyCollisionY, ((void)inst, PhysicsWorld()))
PHYSICS_GET(PhyColNormalX, ((void)inst, PhysicsWorld()))
PHYSICS_GET(PhyColNormalY, ((void)inst, PhysicsWorld()))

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
