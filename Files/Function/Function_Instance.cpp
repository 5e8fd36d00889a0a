/*
 * Built-ins for finding, counting, creating, copying, destroying and activating or deactivating
 * instances, and for point and shape collision queries, with results returned as instance ids or,
 * in object mode, as instance objects. Most of them read a target argument: TARGET_SELF and
 * TARGET_OTHER pick the calling pair, TARGET_ALL the room's active list, 0..TARGET_LAST_OBJECT an
 * object with its descendants, and larger values one instance id found in InstanceIdMap.
 * Activation and deactivation only set a flag and queue the instance in PendingActivations, and
 * destruction without the event only marks and counts it, so the room lists the walks follow are
 * not reshaped under them. The twins at the end serve compiled code without the argument wrapping,
 * and Function_Instance_Register enters the built-ins into the function table.
 */
#include "Files/Function/Function_Instance.h"

#include <cmath>
#include <vector>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_RTree.h"
#include "Files/Run/Run_Command.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"

// --- Results -------------------------------------------------------------------------------------

void GameResult_Instance(RValue* result, const CInstance* instance, double none)
{
    // `none` is what a missing instance gives: F_InstanceFind passes -4.0 and the create built-ins
    // -1.0.
    RValue_SetReal(result, instance ? double(instance->i_id) : none);
}

void GameResult_InstanceOrObject(RValue* result, CInstance* instance, double none)
{
    // In object mode the instance pointer itself becomes a VALUE_OBJECT result after the old
    // contents are released, so a null instance yields a null object rather than `none`.
    if (!g_ObjectMode) {
        GameResult_Instance(result, instance, none);
        return;
    }
    RValue_Release(result);
    result->ptr = instance;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

namespace {

// --- Targets -------------------------------------------------------------------------------------

inline bool IsObjectIndex(int32_t target) { return target >= 0 && target <= TARGET_LAST_OBJECT; }

// The instance is of the object or of one of its descendants.
inline bool OfObject(const CInstance* inst, int32_t object)
{
    // An instance without an object type matches only by its own object index.
    return inst->i_objindex == object || (inst->i_object && inst->i_object->IsDescendantOf(object));
}

// The n-th live instance of the target (instance_find).
CInstance* FindNth(int32_t target, int32_t n)
{
    // A negative n matches nothing; for TARGET_ALL only live instances are counted, so n = 2
    // returns the third live one, skipping marked or dead entries.
    if (n < 0) return nullptr;
    if (target == TARGET_ALL) {
        if (!Run_Room) return nullptr;
        for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next)
            if (inst->IsLive() && n-- == 0) return inst;
        return nullptr;
    }
    if (target <= TARGET_LAST_OBJECT) {
        // Every other value up to 99999 (self and other included) is read as
        // an object index.
        CObjectType* type = Object_Get(target);
        if (!type) return nullptr;
        for (ObjectInstanceNode* node = type->m_familyInstances.head; node; node = node->next)
            if (node->instance->IsLive() && n-- == 0) return node->instance;
        return nullptr;
    }
    // An id names a single instance, so only n = 0 can match it.
    if (n != 0) return nullptr;
    CInstance* inst = InstanceIdMap.Find(target);
    return inst && inst->IsLive() ? inst : nullptr;
}

// --- Destruction ---------------------------------------------------------------------------------

void DestroyOne(CInstance* inst, bool withEvent)
{
    // Null, already marked or deactivated instances are skipped, so destroying the same instance
    // twice in a step counts it once.
    if (!inst || inst->i_marked || inst->i_deactivated) return;
    if (withEvent) {
        Command_DestroyInstance(inst);
        return;
    }
    // Without the event the instance is only marked and counted in g_InstancesDestroyed; it stays
    // linked until removed elsewhere.
    inst->i_marked = true;
    ++g_InstancesDestroyed;
}

void DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool withEvent)
{
    if (target == TARGET_SELF) {
        DestroyOne(self, withEvent);
    } else if (target == TARGET_OTHER) {
        DestroyOne(other, withEvent);
    } else if (target > TARGET_LAST_OBJECT) {
        DestroyOne(InstanceIdMap.Find(target), withEvent);
    } else if (target == TARGET_ALL) {
        if (!Run_Room) return;
        // Marked instances stay in the list until the deletion pass, so the
        // next one taken before the Destroy event is still linked after it.
        for (CInstance* inst = Run_Room->m_Active.first; inst;) {
            CInstance* next = inst->i_active_next;
            DestroyOne(inst, withEvent);
            inst = next;
        }
    } else if (target >= 0) {
        CObjectType* type = Object_Get(target);
        if (!type) {
            // An index with no object reports a script error and destroys nothing.
            ScriptError("invalid obj id");
            return;
        }
        // As with the whole-room walk, the next node is taken before the instance is handled.
        for (ObjectInstanceNode* node = type->m_familyInstances.head; node;) {
            ObjectInstanceNode* next = node->next;
            DestroyOne(node->instance, withEvent);
            node = next;
        }
    } else {
        ScriptError("Invalid param for instance_destroy()");
    }
}

// --- Activation ----------------------------------------------------------------------------------

void Deactivate(CInstance* inst)
{
    // Only the flag changes and the instance is queued; the room lists themselves are not touched
    // here.
    inst->i_deactivated = true;
    PendingActivations.Add(inst);
}

void Activate(CInstance* inst)
{
    inst->i_deactivated = false;
    PendingActivations.Add(inst);
}

// The reusable list the whole-room walks collect into before they change
// anything (an instance is in one room list only, so each is collected once).
std::vector<CInstance*>& Collected()
{
    // The one static vector is cleared on each call but keeps its capacity, so a caller must
    // finish its loop before another collection starts, or the list is wiped under it.
    static std::vector<CInstance*> list;
    list.clear();
    if (list.capacity() < 32) list.reserve(32);
    return list;
}

template <class Keep>
std::vector<CInstance*>& CollectFromRoom(Keep&& keep)
{
    std::vector<CInstance*>& list = Collected();
    if (!Run_Room) return list;
    // Both the active and the deactivated lists are walked, so instances already asleep can be
    // collected too.
    for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next)
        if (keep(inst)) list.push_back(inst);
    for (CInstance* inst = Run_Room->m_Deactive.first; inst; inst = inst->i_active_next)
        if (keep(inst)) list.push_back(inst);
    return list;
}

void DeactivateAll(CInstance* self, bool notMe)
{
    // Every live instance in either list is deactivated, those already asleep being queued again.
    for (CInstance* inst : CollectFromRoom([](CInstance* i) { return i->IsLive(); }))
        if (inst->IsLive()) Deactivate(inst);
    // With notMe the caller is re-activated afterwards, so it ends active but is queued twice.
    if (self && notMe && !self->i_marked) Activate(self);
}

void ActivateAll()
{
    for (CInstance* inst : CollectFromRoom([](CInstance* i) { return i->i_deactivated && !i->i_marked; }))
        if (inst->i_deactivated && !inst->i_marked) Activate(inst);
}

void DeactivateObject(CInstance* self, CInstance* other, int32_t target)
{
    // A null self or other does nothing.
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        if (CInstance* inst = target == TARGET_SELF ? self : other) Deactivate(inst);
    } else if (target == TARGET_ALL) {
        DeactivateAll(self, false);
    } else if (IsObjectIndex(target)) {
        // An object index with no object returns quietly, unlike instance_destroy, which reports
        // an error.
        if (!Object_Exists(target)) return;
        for (CInstance* inst : CollectFromRoom([target](CInstance* i) { return i->IsLive() && OfObject(i, target); }))
            if (inst->IsLive()) Deactivate(inst);
    } else if (target > TARGET_LAST_OBJECT) {
        CInstance* inst = InstanceIdMap.Find(target);
        if (inst && inst->IsLive()) Deactivate(inst);
    }
}

void ActivateObject(CInstance* self, CInstance* other, int32_t target)
{
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* inst = target == TARGET_SELF ? self : other;
        if (inst && !inst->i_marked) Activate(inst);
    } else if (target == TARGET_ALL) {
        ActivateAll();
    } else if (IsObjectIndex(target)) {
        // Only deactivated, unmarked instances of the object or its descendants are woken.
        auto asleep = [target](CInstance* i) { return i->i_deactivated && !i->i_marked && OfObject(i, target); };
        for (CInstance* inst : CollectFromRoom(asleep))
            if (inst->i_deactivated && !inst->i_marked) Activate(inst);
    } else if (target > TARGET_LAST_OBJECT) {
        CInstance* inst = InstanceIdMap.Find(target);
        if (inst && inst->i_deactivated && !inst->i_marked) Activate(inst);
    }
}

struct Region {
    float left, top, right, bottom;
};

// The instance lies wholly outside the region (touching edges count as
// inside): by its bounding box when it has a sprite or a mask, else by its
// position.
bool OutsideRegion(CInstance* inst, const Region& r)
{
    // The bounding box is used when either the sprite or the mask exists, recomputed first if it
    // is dirty.
    if (Sprite_Exists(inst->i_spriteindex) || Sprite_Exists(inst->i_maskindex)) {
        if (inst->i_bbox_dirty) inst->Compute_BoundingBox(true);
        const tagQKRECT& b = inst->i_bbox;
        // Only a strict gap counts as outside: a box with right 99 against a region starting at
        // 100 is outside, one with right 100 is inside.
        return float(b.right) < r.left || float(b.left) > r.right || float(b.bottom) < r.top ||
               float(b.top) > r.bottom;
    }
    return inst->i_x < r.left || inst->i_y < r.top || inst->i_x > r.right || inst->i_y > r.bottom;
}

Region ReadRegion(const RValue* args)
{
    float left = Argument_GetFloat(args, 0);
    float top = Argument_GetFloat(args, 1);
    float width = Argument_GetFloat(args, 2);
    float height = Argument_GetFloat(args, 3);
    // The region runs from left to left + width: arguments (10, 20, 30, 40) give x 10..40 and y
    // 20..60.
    return Region{left, top, left + width, top + height};
}

// --- position_meeting through the R-tree ------------------------------------------------------

// A point coordinate truncated to an integer; NaN and values beyond the
// int32 range give the range's ends (never an undefined conversion).
int32_t TruncToInt(float v)
{
    // The negated comparison also catches NaN, for which every comparison is false; 2147483648.0f
    // is exactly 2^31.
    if (!(v > -2147483648.0f)) return INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return int32_t(v);
}

struct PointQuery {
    int32_t target;
    int32_t x, y;
    bool found;
};

bool PointVisit(CInstance* inst, void* context)
{
    PointQuery* q = static_cast<PointQuery*>(context);
    // Returning true keeps the tree search going; dead, pooled or other-room instances are passed
    // over.
    if (!inst->IsLive() || !inst->unpooled || !RTree_InCurrentRoom(inst)) return true;
    // A target above the object range is compared as an id; otherwise the object or any descendant
    // matches.
    bool matches = q->target > TARGET_LAST_OBJECT ? inst->i_id == q->target : OfObject(inst, q->target);
    // Returning false stops the search at the first instance whose collision contains the point.
    if (!matches || !inst->CollisionPoint(float(q->x), float(q->y), true)) return true;
    q->found = true;
    return false;
}

bool PositionMeetingTarget(float x, float y, int32_t target)
{
    CObjectType* type = nullptr;
    // The value returned decides the path: 2 uses the plain search, 1 the R-tree, and any other
    // value gives no meeting.
    switch (Command_PositionMeetingRTree(target, &type)) {
    case 2:
        return Command_PositionMeeting(x, y, target);
    case 1: {
        RTree_UpdateDirtyBounds();
        CInstanceRTree* tree = RTree_Get();
        // Without a tree the plain search is used instead.
        if (!tree) return Command_PositionMeeting(x, y, target);
        // The point is truncated toward zero, so 12.7 becomes 12 and -0.5 becomes 0, and searched
        // as a one-point rectangle.
        PointQuery q{target, TruncToInt(x), TruncToInt(y), false};
        tree->Search(CInstanceRTree::MakeRect(q.x, q.y, q.x, q.y), PointVisit, &q);
        return q.found;
    }
    default:
        return false;
    }
}

// --- Built-ins -----------------------------------------------------------------------------------

void F_CollisionPoint(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    // Arguments are x, y, target and two flags, passed unchanged to Command_CollisionPoint.
    GameArgs<5> args(argc, argv);
    CInstance* hit = Command_CollisionPoint(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                            Argument_GetInt32(args, 2), Argument_GetBool(args, 3),
                                            Argument_GetBool(args, 4));
    GameResult_Instance(result, hit);
}

using ShapeCommand = CInstance* (*)(CInstance*, float, float, float, float, int32_t, bool, bool);

// Shared by the rectangle, ellipse and line queries: four coordinates, then the target and two
// flags.
void ShapeQuery(RValue* result, CInstance* self, int argc, RValue* argv, ShapeCommand command)
{
    GameArgs<7> args(argc, argv);
    CInstance* hit = command(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                             Argument_GetFloat(args, 3), Argument_GetInt32(args, 4), Argument_GetBool(args, 5),
                             Argument_GetBool(args, 6));
    GameResult_Instance(result, hit);
}

void F_CollisionRectangle(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    ShapeQuery(result, self, argc, argv, Command_CollisionRectangle);
}

void F_CollisionEllipse(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    ShapeQuery(result, self, argc, argv, Command_CollisionEllipse);
}

void F_CollisionLine(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    ShapeQuery(result, self, argc, argv, Command_CollisionLine);
}

void F_CollisionCircle(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<6> args(argc, argv);
    float x = Argument_GetFloat(args, 0), y = Argument_GetFloat(args, 1), r = Argument_GetFloat(args, 2);
    // The circle is tested as the ellipse in its bounding square: x 100, y 50, r 10 gives 90, 40
    // to 110, 60.
    CInstance* hit = Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, Argument_GetInt32(args, 3),
                                              Argument_GetBool(args, 4), Argument_GetBool(args, 5));
    GameResult_Instance(result, hit);
}

void F_InstanceFind(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    // -4.0 is returned when no n-th instance exists.
    GameResult_InstanceOrObject(result, FindNth(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1)), -4.0);
}

void F_InstanceExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    RValue_SetReal(result, Instance_Exists(self, other, Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_InstanceNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    RValue_SetReal(result, double(Instance_Number(self, other, Argument_GetInt32(args, 0))));
}

void F_InstancePosition(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    GameResult_Instance(result, Command_InstancePosition(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                                         Argument_GetInt32(args, 2)));
}

void F_InstanceNearest(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    GameResult_Instance(result, Command_InstanceNearest(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                                        Argument_GetInt32(args, 2)));
}

void F_InstanceFurthest(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    GameResult_Instance(result, Command_InstanceFurthest(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                                         Argument_GetInt32(args, 2)));
}

void F_InstancePlace(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    GameResult_Instance(result, Command_InstancePlace(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                                      Argument_GetInt32(args, 2)));
}

void F_InstanceCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    RValue_SetReal(result, -1.0);
    GameArgs<3> args(argc, argv);
    CInstance* inst =
        Command_CreateInstance(Argument_GetInt32(args, 2), Argument_GetFloat(args, 0), Argument_GetFloat(args, 1));
    GameResult_InstanceOrObject(result, inst, -1.0);
}

void F_InstanceCreateDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    RValue_SetReal(result, -1.0);
    GameArgs<4> args(argc, argv);
    CInstance* inst = Command_CreateInstanceDepth(Argument_GetInt32(args, 3), Argument_GetFloat(args, 0),
                                                  Argument_GetFloat(args, 1), Argument_GetFloat(args, 2));
    GameResult_InstanceOrObject(result, inst, -1.0);
}

void F_InstanceCreateLayer(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    RValue_SetReal(result, -1.0);
    GameArgs<4> args(argc, argv);
    int32_t object = Argument_GetInt32(args, 3);
    float x = Argument_GetFloat(args, 0), y = Argument_GetFloat(args, 1);
    CInstance* inst;
    // A string third argument names the layer; any other value is read as a layer id.
    if ((args[2].kind & KIND_MASK) == VALUE_STRING)
        inst = Command_CreateInstanceLayerName(object, x, y, Argument_GetString(args, 2));
    else
        inst = Command_CreateInstanceLayer(object, x, y, Argument_GetInt32(args, 2));
    GameResult_InstanceOrObject(result, inst, -1.0);
}

void F_InstanceCopy(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    RValue_SetReal(result, -1.0);
    GameArgs<1> args(argc, argv);
    bool performEvent = Argument_GetBool(args, 0);
    // Without a caller or a room the result stays -1.
    if (!self || !Run_Room) return;
    CInstance* copy = Run_Room->CreateInstance(self->i_x, self->i_y, self->i_objindex);
    if (!copy) return;
    int32_t id = copy->i_id;
    // Assign carries over the caller's state into the new instance.
    copy->Assign(self, true);
    // Assign takes the source's id; the copy keeps the one it was entered
    // under in the id map.
    copy->SetId(id, false);
    // The copy is queued in PendingDepthChanges to be handled later.
    PendingDepthChanges.Add(copy);
    if (performEvent) {
        // The Create event runs with the copy as both self and other; without performEvent
        // i_created is not set here.
        PerformEventForInstance(copy, copy, EVENT_CREATE, 0);
        copy->i_created = true;
    }
    // The id is returned even in object mode, unlike the create built-ins.
    RValue_SetReal(result, double(id));
}

void F_InstanceChange(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    Command_ChangeInstance(self, Argument_GetInt32(args, 0), Argument_GetBool(args, 1));
}

void F_InstanceDestroy(RValue*, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Any number of arguments: only those given are read.
    if (argc <= 0) {
        // No arguments destroys the caller with its Destroy event.
        DestroyOne(self, true);
        return;
    }
    int32_t target = Argument_GetInt32(args, 0);
    // The second argument, when given, chooses whether the event runs; it defaults to true.
    bool withEvent = argc > 1 ? Argument_GetBool(args, 1) : true;
    DestroyTarget(self, other, target, withEvent);
}

void F_InstanceSprite(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    Command_SetSprite(self, Argument_GetInt32(args, 0));
}

void F_PositionEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    bool met = Command_PositionMeeting(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), TARGET_ALL);
    // 1 when no instance of any object is at the point, 0 otherwise.
    RValue_SetReal(result, met ? 0.0 : 1.0);
}

void F_PositionMeeting(RValue* result, CInstance* self, CInstance* other, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    bool met = Position_Meeting(self, other, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                Argument_GetInt32(args, 2));
    RValue_SetBool(result, met);
}

void F_PositionDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    Command_PositionDestroy(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1));
}

void F_PositionChange(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    Command_PositionChange(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), Argument_GetInt32(args, 2),
                           Argument_GetBool(args, 3));
}

void F_InstanceIdGet(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    int32_t index = Argument_GetInt32(args, 0);
    double id = -4.0;
    // The index counts every entry of the active list, live or not, from 0; out of range gives -4.
    if (Run_Room && index >= 0 && index < Run_Room->m_Active.count) {
        CInstance* inst = Run_Room->m_Active.first;
        for (int32_t i = 0; i < index && inst; ++i) inst = inst->i_active_next;
        if (inst) id = double(inst->i_id);
    }
    RValue_SetReal(result, id);
}

void F_InstanceDeactivateAll(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    DeactivateAll(self, Argument_GetBool(args, 0));
}

void F_InstanceDeactivateObject(RValue*, CInstance* self, CInstance* other, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    DeactivateObject(self, other, Argument_GetInt32(args, 0));
}

void F_InstanceDeactivateRegion(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<6> args(argc, argv);
    Region region = ReadRegion(args);
    // With inside true, instances touching the region are deactivated; with false, those wholly
    // outside it.
    bool inside = Argument_GetBool(args, 4);
    bool notMe = Argument_GetBool(args, 5);
    if (Run_Room) {
        // Setting the flag moves nothing, so both lists can be walked as they
        // are.
        for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next)
            if (inst->IsLive() && OutsideRegion(inst, region) != inside) Deactivate(inst);
        for (CInstance* inst = Run_Room->m_Deactive.first; inst; inst = inst->i_active_next)
            if (inst->IsLive() && OutsideRegion(inst, region) != inside) Deactivate(inst);
    }
    // With notMe the caller is woken again if it is deactivated and not marked.
    if (self && notMe && self->i_deactivated && !self->i_marked) Activate(self);
}

void F_InstanceActivateAll(RValue*, CInstance*, CInstance*, int, RValue*) { ActivateAll(); }

void F_InstanceActivateObject(RValue*, CInstance* self, CInstance* other, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    ActivateObject(self, other, Argument_GetInt32(args, 0));
}

void F_InstanceActivateRegion(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<5> args(argc, argv);
    Region region = ReadRegion(args);
    bool inside = Argument_GetBool(args, 4);
    if (!Run_Room) return;
    for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next)
        if (inst->i_deactivated && !inst->i_marked && OutsideRegion(inst, region) != inside) Activate(inst);
    for (CInstance* inst = Run_Room->m_Deactive.first; inst; inst = inst->i_active_next)
        if (inst->i_deactivated && !inst->i_marked && OutsideRegion(inst, region) != inside) Activate(inst);
}

}  // namespace

// --- Twins ---------------------------------------------------------------------------------------

int32_t Instance_Create(float x, float y, int32_t objectIndex)
{
    CInstance* inst = Command_CreateInstance(objectIndex, x, y);
    // -1 when no instance was created.
    return inst ? inst->i_id : -1;
}

void Instance_Destroy(CInstance* self, CInstance* other, int argc, RValue* args)
{
    // A null argument array is treated as no arguments.
    if (argc <= 0 || !args) {
        DestroyOne(self, true);
        return;
    }
    // Raw RValue conversions stand in for the argument helpers, with the same defaults as
    // F_InstanceDestroy.
    int32_t target = RValue_ToInt32(&args[0]);
    bool withEvent = argc > 1 ? RValue_ToBool(&args[1]) : true;
    DestroyTarget(self, other, target, withEvent);
}

int32_t Instance_Number(CInstance* self, CInstance* other, int32_t target)
{
    // Self and other count as 1 or 0 by whether they are live; every other target goes to
    // Command_InstanceNumber.
    if (target == TARGET_SELF) return self && self->IsLive() ? 1 : 0;
    if (target == TARGET_OTHER) return other && other->IsLive() ? 1 : 0;
    return Command_InstanceNumber(target);
}

bool Instance_Exists(CInstance* self, CInstance* other, int32_t target)
{
    if (target == TARGET_SELF) return self && self->IsLive();
    if (target == TARGET_OTHER) return other && other->IsLive();
    if (target == TARGET_ALL) {
        if (!Run_Room) return false;
        for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next)
            if (inst->IsLive()) return true;
        return false;
    }
    if (target > TARGET_LAST_OBJECT) {
        CInstance* inst = InstanceIdMap.Find(target);
        return inst && inst->IsLive();
    }
    // Any other negative target does not exist.
    if (target < 0) return false;
    CObjectType* type = Object_Get(target);
    if (!type) return false;
    for (ObjectInstanceNode* node = type->m_familyInstances.head; node; node = node->next)
        if (node->instance->IsLive()) return true;
    // Instances activated since the lists were last updated are not in the
    // type's lists yet.
    for (int32_t i = 0; i < PendingActivations.count; ++i) {
        CInstance* inst = PendingActivations.items[i];
        if (inst->IsLive() && OfObject(inst, target)) return true;
    }
    return false;
}

bool Position_Meeting(CInstance* self, CInstance* other, float x, float y, int32_t target)
{
    // Self and other become their ids so the search compares a single instance; a null pair leaves
    // the target as it was.
    if (target == TARGET_SELF)
        target = self ? self->i_id : target;
    else if (target == TARGET_OTHER)
        target = other ? other->i_id : target;
    return PositionMeetingTarget(x, y, target);
}

// --- Registration ------------------------------------------------------------------------------

void Function_Instance_Register(bool layerMode)
{
    // The registered counts are the built-ins' argument counts; instance_destroy's -1 matches its
    // variable argument count.
    Code_Function_Add("collision_point", F_CollisionPoint, 5);
    Code_Function_Add("collision_rectangle", F_CollisionRectangle, 7);
    Code_Function_Add("collision_circle", F_CollisionCircle, 6);
    Code_Function_Add("collision_ellipse", F_CollisionEllipse, 7);
    Code_Function_Add("collision_line", F_CollisionLine, 7);
    Code_Function_Add("instance_find", F_InstanceFind, 2);
    Code_Function_Add("instance_exists", F_InstanceExists, 1);
    Code_Function_Add("instance_number", F_InstanceNumber, 1);
    Code_Function_Add("instance_position", F_InstancePosition, 3);
    Code_Function_Add("instance_nearest", F_InstanceNearest, 3);
    Code_Function_Add("instance_furthest", F_InstanceFurthest, 3);
    Code_Function_Add("instance_place", F_InstancePlace, 3);
    // In layer mode instances are made on a layer or at a depth only.
    if (!layerMode) Code_Function_Add("instance_create", F_InstanceCreate, 3);
    Code_Function_Add("instance_create_depth", F_InstanceCreateDepth, 4);
    Code_Function_Add("instance_create_layer", F_InstanceCreateLayer, 4);
    Code_Function_Add("instance_copy", F_InstanceCopy, 1);
    Code_Function_Add("instance_change", F_InstanceChange, 2);
    Code_Function_Add("instance_destroy", F_InstanceDestroy, -1);
    Code_Function_Add("instance_sprite", F_InstanceSprite, 1);
    Code_Function_Add("position_empty", F_PositionEmpty, 2);
    Code_Function_Add("position_meeting", F_PositionMeeting, 3);
    Code_Function_Add("position_destroy", F_PositionDestroy, 2);
    Code_Function_Add("position_change", F_PositionChange, 4);
    Code_Function_Add("instance_id_get", F_InstanceIdGet, 1);
    Code_Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1);
    Code_Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1);
    Code_Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6);
    Code_Function_Add("instance_activate_all", F_InstanceActivateAll, 0);
    Code_Function_Add("instance_activate_object", F_InstanceActivateObject, 1);
    Code_Function_Add("instance_activate_region", F_InstanceActivateRegion, 5);
}
