#pragma once
// The game instance: a script object (its variables live in the slot map of
// QKObjectBase) plus the instance fields named i_<name>, the instance-id map,
// and the three queues of deferred changes (object, depth, activation) that
// UpdateActiveLists applies after every stage of the step.
//
// An instance is made by the room code (CRoom::CreateInstance), which enters
// it in InstanceIdMap and the room's active list; the constructor does
// neither.  Destroying only marks it; the deletion pass removes and deletes
// it.  An object change updates the fields at once and moves the instance
// between instance lists when the queue is applied.

#include <cstddef>
#include <cstdint>
#include <new>

#include "Files/Object/Object_Base.h"
#include "Files/Sprite/Sprite_Types.h"

class CCode;
class CInstance;
class CObjectType;
class CPhysicsObject;
class CSkeletonInstance;
class CRoom;
class IBuffer;
class tagIConsole;
struct RoomInstanceList;

// A membership of an intrusive list: {next, previous, owner list}.  An empty
// node points to itself twice and has no owner.
struct InstanceListNode {
    InstanceListNode* next;
    InstanceListNode* prev;
    void* owner;
    CInstance* instance;

    void Reset()
    {
        next = prev = this;
        owner = nullptr;
    }
    bool Linked() const { return owner != nullptr; }
};

constexpr int INSTANCE_ALARM_COUNT = 12;

class alignas(64) CInstance : public QKObjectBase {
public:
    // Fields at their defaults, bound to the object type (entering its
    // instance lists when `addToObjectLists`), placed at (x, y), entered in
    // the global object table.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
    ~CInstance() override;
    // Instances are aligned to a cache line (see the fields).
    static void* operator new(size_t size, std::align_val_t alignment);
    static void operator delete(void* block, std::align_val_t alignment);

    // --- Record (binding, object change, copy, save) ------------------------
    void BindObject(int32_t objectIndex, bool addToObjectLists);
    void SetObjectIndex(int32_t objectIndex);
    // The mask, depth, flags and sprite of the object type.
    void TakeTypeDefaults(const CObjectType* type);
    void ApplyObjectChange();
    void RebuildPhysicsBody(CRoom* room);
    void CreatePhysicsFixture(CRoom* room);
    int32_t GetAlarm(int alarm) const;
    void SetAlarm(int alarm, int32_t steps);
    void Assign(CInstance* source, bool addToObjectLists);
    void Serialise(IBuffer* buffer);
    // False (with the instance left partly read) for a record that does not
    // read: a truncated or corrupt save.
    bool Deserialise(IBuffer* buffer, bool addToObjectLists);
    void Dump(tagIConsole* console);
    void SetId(int32_t id, bool rehash);

    // --- Motion, image and path ------------------------------------------------
    void SetPosition(float x, float y);
    void SetSpeed(float speed);
    void SetDirection(float degrees);
    void SetHspeed(float hspeed);
    void SetVspeed(float vspeed);
    void AddMotion(float degrees, float speed);
    void UpdateSpeedDirection();
    void UpdateHVSpeed();
    void ApplyFrictionGravity();
    void SetImageScaleX(float value);
    void SetImageScaleY(float value);
    void SetImageAngle(float value);
    void SetMaskIndex(int32_t mask);
    void SetSpriteIndex(int32_t sprite);
    // The skeleton state of a skeleton sprite, made on first use; null for
    // other sprites.
    CSkeletonInstance* GetSkeletonAnimation();
    int32_t GetImageNumber();
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    void SetPathSpeed(float speed);
    void SetPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction);
    bool AdvancePath();
    // i_bbox_dirty = true and the R-tree told.
    void MarkBBoxDirty();
    // action_wrap: moves an instance that left the room on a side it is moving
    // towards to the opposite side (Files/Run/Run_Command.cpp).
    void Wrap(bool horizontal, bool vertical);

    // --- Bounding box and collision tests --------------------------------------
    void Compute_BoundingBox(bool updateRTree);
    bool CollisionPoint(float x, float y, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool Collision_Instance(CInstance* other, bool precise);
    static bool CollisionSkeleton(CInstance* a, CInstance* b, bool precise);
    // The sprite that gives the box: the mask's when set, else the sprite's.
    int32_t CollisionSpriteIndex() const { return i_maskindex >= 0 ? i_maskindex : i_spriteindex; }

    // A live instance is neither marked nor deactivated.
    bool IsLive() const { return !i_marked && !i_deactivated; }

    // --- Fields ------------------------------------------------------------------
    // What every frame's passes over all the instances of a room read and
    // write lies in two cache lines of their own (the instance is aligned to
    // a line): the movement line, which the previous-position and image pass
    // and the movement pass read alone (they take the list's order from the
    // kept order of Files/Room/Room_ActiveOrder.h, not from the links), and
    // the list line, which the event passes and the sprite draw read with
    // the live flags.  The sprite draw reads both.  Nothing depends on the
    // order of the fields (saves and the debugger go field by field).
    int32_t i_id = 0;
    float i_xstart = 0.0f, i_ystart = 0.0f;
    float i_direction = 0.0f;
    float i_speed = 0.0f;
    float i_gravitydir = 270.0f;
    bool i_solid = false;
    bool i_persistent = false;
    bool i_destroyed = false;
    bool i_create_pending = false;
    bool i_created = false;
    CPhysicsObject* i_physics = nullptr;  // owned; null without a body

    // The list line.
    alignas(64) CInstance* i_active_next = nullptr;
    CInstance* i_active_prev = nullptr;
    CObjectType* i_object = nullptr;
    // The listed event passes (the steps, alarms, ...) read these with the
    // live flags for every instance they visit.
    uint64_t i_creation_stamp = 0;
    int32_t i_objindex = 0;
    float i_imagescalex = 1.0f;
    float i_imagescaley = 1.0f;
    float i_imageangle = 0.0f;
    float i_imagealpha = 1.0f;
    uint32_t i_imageblend = 0xFFFFFF;
    float i_depth = 0.0f;
    bool i_visible = false;
    bool i_marked = false;
    bool i_deactivated = false;

    // The movement line.
    alignas(64) float i_x = 0.0f;
    float i_y = 0.0f;
    float i_xprevious = 0.0f, i_yprevious = 0.0f;
    float i_hspeed = 0.0f, i_vspeed = 0.0f;
    float i_friction = 0.0f;
    float i_gravity = 0.0f;
    int32_t i_pathindex = -1;
    float i_pathposition = 0.0f;
    float i_pathpositionprevious = 0.0f;
    int32_t i_spriteindex = -1;
    float i_imageindex = 0.0f;
    float i_imagespeed = 1.0f;
    bool i_bbox_dirty = false;
    bool i_timelinerunning = false;

    // The collision line: what the collision stage reads and writes of
    // every instance it brings up to date and searches, besides its position
    // and sprite (the movement line) and its live flags (the list line):
    // the box and what it is computed from, the tree's entry, and the
    // stage's own marks.  It fills the line exactly.
    alignas(64) int32_t i_collision_stamp = -1;
    // The instance's place in the collision queue during the collision
    // stage (valid while its stamp is the stage's frame).
    int32_t i_collision_order = 0;
    // The room list (active or deactivated) that holds the instance, or null;
    // kept by the room's list operations.  An instance re-activated in this
    // stage is still on the deactivated list until the activation change is
    // applied, so i_deactivated alone does not say which list holds it.
    RoomInstanceList* i_room_list = nullptr;
    tagQKRECT i_bbox = {0, 0, 0, 0};
    // Whether the instance has an entry in the instance R-tree, the entry's
    // rectangle (the box enlarged, corners ordered), and where the entry lies
    // (its leaf node and index, kept by the tree): moves and removal go
    // straight to that entry instead of searching the tree for it.  They
    // sit beside the box, which every box update and search reads with them.
    void* i_rtree_leaf = nullptr;
    tagQKRECT i_rtree_box = {0, 0, 0, 0};
    int32_t i_maskindex = -1;
    int16_t i_rtree_index = 0;  // under the tree's branches per node
    bool i_in_rtree = false;
    bool i_precise = false;

    // The rest, read by events and functions, and by the stages that find
    // work for a few instances only.
    CSkeletonInstance* i_skeleton = nullptr;  // owned; null without a skeleton sprite
    int32_t i_timer[INSTANCE_ALARM_COUNT];
    float i_pathspeed = 0.0f;
    float i_pathscale = 1.0f;
    float i_pathorientation = 0.0f;
    int32_t i_pathend = 0;
    float i_pathxstart = 0.0f, i_pathystart = 0.0f;
    int32_t i_timelineindex = -1;
    float i_timelineprevposition = 0.0f;
    float i_timelineposition = 0.0f;
    float i_timelinespeed = 1.0f;
    bool i_timelineloop = false;
    bool i_outside_room = false;
    CCode* i_creation_code = nullptr;
    CObjectType* i_previous_object = nullptr;
    int32_t i_mouse_over = 2;
    int32_t i_layer = -1;
    bool i_onlayer = false;
    float i_depth_key = 0.0f;
    // The draw stage's bookkeeping (Files/Room/Room_DrawLists.h): the
    // instance's place in the order of the active list that holds it (a
    // greater label lies further on), and the draw events whose lists of
    // that room hold it (bits of Object_DrawHandlers).
    uint64_t i_order_label = 0;
    uint32_t i_draw_listed = 0;
    // The instance's link in the list a `with` walks (Files/Object/Call_Bridge.cpp).
    InstanceListNode i_with_node;

    // The type whose instance lists hold this instance, or null.  Keeps the
    // lists free of duplicates whatever order binding, object changes and
    // activation changes come in (CObjectType::AddInstance and RemoveInstance
    // keep it).
    CObjectType* i_listed_object = nullptr;

    // Queue links of the instance R-tree: the collision queue and the
    // bounding-box update queue (Files/Room/Room_RTree.h), in one line, which
    // the collision stage's walk of the two queues reads alone.
    alignas(64) InstanceListNode i_rtree_node;
    InstanceListNode i_dirty_node;
};

// The number of instance-variable slots of the compiled game, which every new
// instance gets (set when the game is linked).
extern int32_t g_InstanceSlotCount;

// Grows with every change that can change which instances of a room's active
// list a pass visits, or in what order: an instance entering or leaving a
// room's list, an instance's object changing, an instance deleted, and every
// change of the handlers (Object_HandlersChanged).  A pass that walks a kept
// list of some of the instances goes on along the active list itself once
// this changes under it, as a walk of the active list would.
extern uint64_t g_InstanceOrderVersion;
// After i_object changed: the version grows and the instance's draw lists
// follow its new object.
void Instance_ObjectChanged(CInstance* instance);

// --- InstanceIdMap --------------------------------------------------------------------
// Instance id -> instance; 512 buckets (id & 511), new nodes at the bucket's
// tail.  The map owns the instances it holds at program end.

struct InstanceIdNode {
    InstanceIdNode* prev;
    InstanceIdNode* next;
    int32_t key;
    CInstance* instance;
};

constexpr int INSTANCE_ID_BUCKETS = 512;

class CInstanceIdMap {
public:
    InstanceIdNode* m_buckets[INSTANCE_ID_BUCKETS] = {};
    InstanceIdNode* m_tails[INSTANCE_ID_BUCKETS] = {};
    int32_t m_count = 0;

    inline CInstance* Find(int32_t id) const
    {
        for (InstanceIdNode* n = m_buckets[id & (INSTANCE_ID_BUCKETS - 1)]; n; n = n->next)
            if (n->key == id) return n->instance;
        return nullptr;
    }
    void Insert(int32_t id, CInstance* instance);
    // Removes the first node of that id (and instance, when given).
    void Delete(int32_t id, CInstance* instance = nullptr);
};
extern CInstanceIdMap InstanceIdMap;

// Deletes every instance held by InstanceIdMap and empties it.
void Instance_FreeAll();

// --- Pending-change queues ---------------------------------------------------------------

struct InstanceQueue {
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    // Appends unless already there (capacity 32 at first, doubled when full).
    void Add(CInstance* instance);
    bool Contains(const CInstance* instance) const;
    // Removes the instance (order kept); false when it was not there.
    bool Remove(const CInstance* instance);
    void Free();
};
extern InstanceQueue PendingObjectChanges;
extern InstanceQueue PendingDepthChanges;
extern InstanceQueue PendingActivations;

// Applies the three queues in order: object changes, depth changes (every
// listed active instance re-inserted in the current room's active list at its
// depth), activation changes (CRoom::UpdateActivation, only when an
// activation change is queued).  The frame step's bookkeeping
// (Files/Run/Run_Instances.cpp).
void UpdateActiveLists();
