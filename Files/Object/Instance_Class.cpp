/*
 * Implements the game instance: aligned allocation, construction and teardown, binding to an
 * object type, copying, save records and console dump, plus the id map and the pending-change
 * queues. A change of object type happens in two stages. SetObjectIndex switches the type at once
 * and queues the instance. Later, ApplyObjectChange moves it between the types' instance lists and
 * re-sorts it in the room's active list. The destructor takes the instance out of its type list,
 * the object table, the spatial tree and all three queues, so none of these keeps its pointer.
 */
#include "Files/Object/Instance_Class.h"

#include <cstring>

#include "Files/Buffer/Buffer_Record.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Javascript/JS_Main.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Room/Room_RTree.h"
#include "Files/State/Run_Globals.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_List.h"
#include "Platform/MemoryManager.h"

int32_t g_InstanceSlotCount = 0;
// Raised by Instance_ObjectChanged and by the destructor, so a value read earlier differs once any
// instance has changed object or been destroyed.
uint64_t g_InstanceOrderVersion = 1;

void Instance_ObjectChanged(CInstance* instance)
{
    ++g_InstanceOrderVersion;
    RoomDrawLists_Relist(instance);
}
CInstanceIdMap InstanceIdMap;
// Instances whose object change still awaits ApplyObjectChange; Add skips duplicates, so each
// appears at most once.
InstanceQueue PendingObjectChanges;
InstanceQueue PendingDepthChanges;
InstanceQueue PendingActivations;

// --- Allocation -------------------------------------------------------------------
// From the memory manager, like every object, with the block start moved up
// to the alignment; the manager's own block start is kept in the word just
// before it.

void* CInstance::operator new(size_t size, std::align_val_t alignment)
{
    // The alignment is raised to at least a pointer's, so the word stored before the block is
    // aligned too.
    const size_t align = size_t(alignment) < alignof(void*) ? alignof(void*) : size_t(alignment);
    // The extra align + sizeof(void*) bytes cover the largest shift. With 8-byte pointers and
    // align 16, raw at 0x1000 gives first 0x1008, which rounds up to block 0x1010, and raw is
    // stored at 0x1008.
    char* raw = static_cast<char*>(MEM_ALLOC(size + align + sizeof(void*), true));
    // Fails by throwing, as the standard operator new does, rather than returning null.
    if (!raw) throw std::bad_alloc();
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
    char* block = raw + ((first + align - 1) / align * align - reinterpret_cast<uintptr_t>(raw));
    reinterpret_cast<void**>(block)[-1] = raw;
    return block;
}

void CInstance::operator delete(void* block, std::align_val_t)
{
    // What gets freed is the manager's block start, which operator new stored just before the
    // block; a null block is ignored.
    if (block) MEM_FREE(reinterpret_cast<void**>(block)[-1]);
}

// --- Construction -----------------------------------------------------------------

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists)
    : QKObjectBase(g_InstanceSlotCount, int32_t(VALUE_UNSET))
{
    // Every alarm starts at -1, the value GetAlarm also gives for an alarm out of range.
    for (int32_t& t : i_timer) t = -1;
    i_rtree_node.Reset();
    i_dirty_node.Reset();
    i_with_node.Reset();
    // Each intrusive node points back at this instance, so walking any of those lists reaches the
    // instance from its node.
    i_rtree_node.instance = i_dirty_node.instance = i_with_node.instance = this;
    i_creation_stamp = g_PassStamp;
    // The type is bound before position and id are set. TakeTypeDefaults there sets mask, depth,
    // flags and sprite, and addToObjectLists decides whether the type lists the instance.
    BindObject(objectIndex, addToObjectLists);
    i_x = i_xstart = i_xprevious = x;
    i_y = i_ystart = i_yprevious = y;
    i_id = id;
    ObjectTable_Enter(this);
    object_kind = JS_KIND_INSTANCE;
    // In the script object model every per-instance built-in variable is also
    // an accessor property of the instance (the global-variables record,
    // which has no object type, is no game instance).
    if (g_ObjectMode && objectIndex >= 0) JS_Instance_AddAccessors(this);
    unpooled = 1;
}

CInstance::~CInstance()
{
    ++g_InstanceOrderVersion;
    // Only a type that still lists the instance is asked to remove it.
    if (i_listed_object) i_listed_object->RemoveInstance(this);
    Physics_DestroyBinding(this);
    delete i_skeleton;
    i_skeleton = nullptr;
    ObjectTable_Leave(this);
    RTree_RemoveInstance(this);
    // Mended: an instance deleted while still queued would leave a dangling
    // pointer for the next UpdateActiveLists.
    PendingObjectChanges.Remove(this);
    PendingDepthChanges.Remove(this);
    PendingActivations.Remove(this);
}

void CInstance::TakeTypeDefaults(const CObjectType* type)
{
    i_maskindex = type->m_maskIndex;
    i_depth = float(type->m_depth);
    i_solid = type->Solid();
    i_visible = type->Visible();
    i_persistent = type->Persistent();
    SetSpriteIndex(type->m_spriteIndex);
}

void CInstance::BindObject(int32_t objectIndex, bool addToObjectLists)
{
    i_objindex = objectIndex;
    // The old type's listing is dropped before the new type is looked up, so a rebind never leaves
    // the instance on two types' lists.
    if (i_object) {
        if (i_listed_object) i_listed_object->RemoveInstance(this);
        i_object = nullptr;
    }
    if (objectIndex == -1) i_objindex = 0;
    CObjectType* type = Object_Get(objectIndex);
    i_object = type;
    Instance_ObjectChanged(this);
    // With no type found, the instance keeps its other fields and is listed nowhere.
    if (!type) return;
    if (addToObjectLists) type->AddInstance(this);
    TakeTypeDefaults(type);
    MarkBBoxDirty();
}

void CInstance::SetObjectIndex(int32_t objectIndex)
{
    // The list moves are deferred: the instance is queued here, and ApplyObjectChange does them
    // later.
    PendingObjectChanges.Add(this);
    i_objindex = objectIndex;
    // This is set only on the first change since the last ApplyObjectChange, which clears it; it
    // tells that call there is a type listing to drop.
    if (!i_previous_object) i_previous_object = i_object;
    CObjectType* type = Object_Get(objectIndex);
    i_object = type;
    Instance_ObjectChanged(this);
    if (!type) return;
    TakeTypeDefaults(type);
    // Depth now comes from the new type, so the instance is also queued for a depth change.
    PendingDepthChanges.Add(this);
    // The physics binding is rebuilt for the new type: the old body goes
    // with its joints' records and its pending contact records.
    Physics_DestroyBinding(this);
    if (type->m_usesPhysics) CreatePhysicsFixture(Run_Room);
    MarkBBoxDirty();
}

void CInstance::ApplyObjectChange()
{
    // The instance is removed from the type that lists it only after a queued change.
    if (i_previous_object) {
        if (i_listed_object) i_listed_object->RemoveInstance(this);
        i_previous_object = nullptr;
    }
    // Mended: a deactivated instance is kept out of the type's lists (the
    // activation change puts it back), so that re-activation cannot list it
    // twice.
    if (i_object && !i_deactivated) i_object->AddInstance(this);
    if (i_deactivated) return;
    // A still-active instance is taken out of the room's active list and re-inserted where its
    // depth places it. One not on that list stays off it.
    if (CRoom* room = Run_Room)
        if (room->UnlinkActive(this)) room->InsertActiveByDepth(this);
}

void CInstance::RebuildPhysicsBody(CRoom* room)
{
    Physics_DestroyBinding(this);
    // The old binding always goes; a new fixture is made only when the current type uses physics.
    if (i_object && i_object->m_usesPhysics) CreatePhysicsFixture(room);
}

int32_t CInstance::GetAlarm(int alarm) const
{
    // An out-of-range alarm reads as -1, the same as an unset one, and SetAlarm ignores it.
    if (alarm < 0 || alarm >= INSTANCE_ALARM_COUNT) return -1;
    return i_timer[alarm];
}

void CInstance::SetAlarm(int alarm, int32_t steps)
{
    if (alarm < 0 || alarm >= INSTANCE_ALARM_COUNT) return;
    i_timer[alarm] = steps;
}

void CInstance::SetId(int32_t id, bool rehash)
{
    if (rehash) {
        // Only the entry mapping the old id to this instance is removed; the new entry is appended
        // even if another instance already holds that id.
        InstanceIdMap.Delete(i_id, this);
        InstanceIdMap.Insert(id, this);
    }
    i_id = id;
}

// --- Copy -----------------------------------------------------------------------------

void CInstance::Assign(CInstance* source, bool addToObjectLists)
{
    if (!source || source == this) return;
    // The instance leaves its listed type first, and is listed again under the copied type only
    // when addToObjectLists is set.
    if (i_listed_object) i_listed_object->RemoveInstance(this);
    i_create_pending = false;
    i_id = source->i_id;
    i_spriteindex = source->i_spriteindex;
    i_imageindex = source->i_imageindex;
    i_imagespeed = source->i_imagespeed;
    i_imagescalex = source->i_imagescalex;
    i_imagescaley = source->i_imagescaley;
    i_imageangle = source->i_imageangle;
    i_imagealpha = source->i_imagealpha;
    i_imageblend = source->i_imageblend;
    i_maskindex = source->i_maskindex;
    i_depth = source->i_depth;
    i_precise = source->i_precise;
    i_x = source->i_x;
    i_y = source->i_y;
    i_xstart = source->i_xstart;
    i_ystart = source->i_ystart;
    i_xprevious = source->i_xprevious;
    i_yprevious = source->i_yprevious;
    i_direction = source->i_direction;
    i_speed = source->i_speed;
    i_friction = source->i_friction;
    i_gravitydir = source->i_gravitydir;
    i_gravity = source->i_gravity;
    i_hspeed = source->i_hspeed;
    i_vspeed = source->i_vspeed;
    i_bbox_dirty = source->i_bbox_dirty;
    // A dirty source box also marks this instance dirty in the spatial tree, so the copied box is
    // recomputed later.
    if (i_bbox_dirty) RTree_MarkInstanceDirty(this);
    i_bbox = source->i_bbox;
    i_visible = source->i_visible;
    i_solid = source->i_solid;
    i_persistent = source->i_persistent;
    i_objindex = source->i_objindex;
    i_object = source->i_object;
    Instance_ObjectChanged(this);
    if (addToObjectLists && i_object) i_object->AddInstance(this);
    for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i) i_timer[i] = source->i_timer[i];
    // Variables are copied only when this instance already has a variable record.
    if (variables) variables->Assign(source->variables);
    // The slot map: new records holding copies of the source's values.
    FreeSlotMap();
    if (SlotMap* map = source->slot_map) {
        for (int32_t i = 0; i < map->capacity; ++i) {
            const SlotMapEntry& e = map->entries[i];
            // Entries with hash 0 are empty slots in the map and are skipped.
            if (e.hash == 0) continue;
            // Each value gets a new record from the pool, so the two instances never share a slot
            // value. The map is created lazily, so a source with only empty entries leaves
            // slot_map null.
            RValue* v = ValuePool_Take();
            RValue_Copy(v, e.value);
            if (!slot_map) slot_map = SlotMap_Create();
            SlotMap_Insert(slot_map, e.key, v);
        }
    }
    i_marked = source->i_marked;
    i_deactivated = source->i_deactivated;
    i_pathindex = source->i_pathindex;
    i_pathposition = source->i_pathposition;
    i_pathpositionprevious = source->i_pathpositionprevious;
    i_pathspeed = source->i_pathspeed;
    i_pathscale = source->i_pathscale;
    i_pathorientation = source->i_pathorientation;
    i_pathend = source->i_pathend;
    i_pathxstart = source->i_pathxstart;
    i_pathystart = source->i_pathystart;
    i_timelineindex = source->i_timelineindex;
    i_timelineprevposition = source->i_timelineprevposition;
    i_timelineposition = source->i_timelineposition;
    i_timelinespeed = source->i_timelinespeed;
    i_timelinerunning = source->i_timelinerunning;
    i_timelineloop = source->i_timelineloop;
    i_creation_code = source->i_creation_code;
    i_outside_room = source->i_outside_room;
    delete i_skeleton;
    i_skeleton = nullptr;
    if (source->i_skeleton) {
        // A source skeleton is deep-copied into a new one, replacing the one deleted above.
        i_skeleton = new CSkeletonInstance(nullptr);
        i_skeleton->CopyFrom(source->i_skeleton);
    }
    i_layer = source->i_layer;
}

// --- Save record ---------------------------------------------------------------------------

void CInstance::Serialise(IBuffer* b)
{
    BufferRecordWriter w{b};
    // A dirty bounding box is recomputed first so that the saved box matches the saved position.
    if (i_bbox_dirty) Compute_BoundingBox(true);
    // Fields are written in exactly the order Deserialise reads them; adding or moving one here
    // must be mirrored there, or every later field is misread.
    w.S32(i_id);
    w.Bool(i_deactivated);
    w.S32(i_objindex);
    w.S32(i_spriteindex);
    w.F32(i_imageindex);
    w.F32(i_imagespeed);
    w.F32(i_imagescalex);
    w.F32(i_imagescaley);
    w.F32(i_imageangle);
    w.F32(i_imagealpha);
    w.U32(i_imageblend);
    w.S32(i_maskindex);
    w.F32(i_depth);
    w.Bool(i_precise);
    const float motion[] = {i_x,         i_y,     i_xstart,   i_ystart,     i_xprevious, i_yprevious, i_direction,
                            i_speed,     i_friction, i_gravitydir, i_gravity, i_hspeed,    i_vspeed};
    // The 13 motion floats go out in the same order as the pointer array that Deserialise fills.
    for (float f : motion) w.F32(f);
    w.S32(i_bbox.left);
    w.S32(i_bbox.right);
    w.S32(i_bbox.top);
    w.S32(i_bbox.bottom);
    w.Bool(i_visible);
    w.Bool(i_solid);
    w.Bool(i_persistent);
    for (int32_t t : i_timer) w.S32(t);
    w.Bool(i_marked);
    w.S32(i_pathindex);
    w.F32(i_pathposition);
    w.F32(i_pathpositionprevious);
    w.F32(i_pathspeed);
    w.F32(i_pathscale);
    w.F32(i_pathorientation);
    w.S32(i_pathend);
    w.F32(i_pathxstart);
    w.F32(i_pathystart);
    w.S32(i_timelineindex);
    w.F32(i_timelineprevposition);
    w.F32(i_timelineposition);
    w.F32(i_timelinespeed);
    w.Bool(i_timelinerunning);
    w.Bool(i_timelineloop);
    w.Bool(i_outside_room);
    if (variables) variables->Serialise(b);
    // The slot count and values are written only when the instance has slots, and Deserialise
    // reads them under the same test.
    if (slot_count != 0) {
        w.S32(slot_count);
        for (int32_t i = 0; i < slot_count; ++i) RValue_Serialise(GetVarRefDirect(i), b);
    }
}

bool CInstance::Deserialise(IBuffer* b, bool addToObjectLists)
{
    BufferRecordReader r{b};
    i_id = r.S32();
    i_deactivated = r.Bool();
    int32_t objectIndex = r.S32();
    // The object index is checked before BindObject, so a truncated record binds nothing.
    if (!r.ok) return false;
    // A deactivated instance is bound without joining its type's lists.
    BindObject(objectIndex, addToObjectLists && !i_deactivated);
    i_spriteindex = r.S32();
    i_imageindex = r.F32();
    i_imagespeed = r.F32();
    i_imagescalex = r.F32();
    i_imagescaley = r.F32();
    i_imageangle = r.F32();
    i_imagealpha = r.F32();
    i_imageblend = r.U32();
    i_maskindex = r.S32();
    i_depth = r.F32();
    i_precise = r.Bool();
    float* motion[] = {&i_x,     &i_y,        &i_xstart,     &i_ystart,  &i_xprevious, &i_yprevious, &i_direction,
                       &i_speed, &i_friction, &i_gravitydir, &i_gravity, &i_hspeed,    &i_vspeed};
    for (float* f : motion) *f = r.F32();
    i_bbox.left = r.S32();
    i_bbox.right = r.S32();
    i_bbox.top = r.S32();
    i_bbox.bottom = r.S32();
    i_visible = r.Bool();
    i_solid = r.Bool();
    i_persistent = r.Bool();
    for (int32_t& t : i_timer) t = r.S32();
    i_marked = r.Bool();
    i_pathindex = r.S32();
    i_pathposition = r.F32();
    i_pathpositionprevious = r.F32();
    i_pathspeed = r.F32();
    i_pathscale = r.F32();
    i_pathorientation = r.F32();
    i_pathend = r.S32();
    i_pathxstart = r.F32();
    i_pathystart = r.F32();
    i_timelineindex = r.S32();
    i_timelineprevposition = r.F32();
    i_timelineposition = r.F32();
    i_timelinespeed = r.F32();
    i_timelinerunning = r.Bool();
    i_timelineloop = r.Bool();
    i_outside_room = r.Bool();
    if (!r.ok) return false;
    // The variable record follows directly in the buffer and reads itself from it.
    if (variables && !variables->Load(b)) return false;
    if (slot_count != 0) {
        int32_t stored = r.S32();
        if (!r.ok) return false;
        // Mended: the stored count was looped on unchecked; every value takes
        // at least its kind word.
        int64_t left = int64_t(b->m_Size) - b->m_Position;
        // Each value takes at least 4 bytes, so a count needing more than what is left fails at
        // once. For example, 1000 values with 100 bytes left is rejected before any read.
        if (stored < 0 || int64_t(stored) * 4 > left) return false;
        // A count different from slot_count only warns, and the stored count is what gets loaded.
        if (stored != slot_count)
            gMainConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
        for (int32_t i = 0; i < stored; ++i) {
            // Each value is read into a scratch value first, so a failed read leaves the slot as
            // it was. On success, the slot's old value is released and the new one moved in.
            RValue scratch = RValue_MakeUndefined();
            if (!RValue_Deserialise(&scratch, b)) return false;
            RValue* slot = GetVarRefDirect(i);
            RValue_Release(slot);
            RValue_Move(slot, &scratch);
        }
    }
    return true;
}

// --- Dump ------------------------------------------------------------------------------------

void CInstance::Dump(tagIConsole* c)
{
    // Prints one line per field; the f and d helpers pad each name to 23 columns.
    c->Output("i_id                   = %d\n", i_id);
    c->Output("i_spriteindex          = %d(%s)\n", i_spriteindex, Sprite_GetName(i_spriteindex));
    auto f = [c](const char* name, float v) { c->Output("%-23s= %f\n", name, double(v)); };
    auto d = [c](const char* name, int32_t v) { c->Output("%-23s= %d\n", name, v); };
    f("i_imageindex", i_imageindex);
    f("i_imagespeed", i_imagespeed);
    f("i_imagescalex", i_imagescalex);
    f("i_imagescaley", i_imagescaley);
    f("i_imageangle", i_imageangle);
    f("i_imagealpha", i_imagealpha);
    d("i_imageblend", int32_t(i_imageblend));
    d("i_maskindex", i_maskindex);
    f("i_depth", i_depth);
    d("i_precise", i_precise);
    f("i_x", i_x);
    f("i_y", i_y);
    f("i_xstart", i_xstart);
    f("i_ystart", i_ystart);
    f("i_xprevious", i_xprevious);
    f("i_yprevious", i_yprevious);
    f("i_direction", i_direction);
    f("i_speed", i_speed);
    f("i_friction", i_friction);
    f("i_gravitydir", i_gravitydir);
    f("i_gravity", i_gravity);
    f("i_hspeed", i_hspeed);
    f("i_vspeed", i_vspeed);
    d("i_bbox.left", i_bbox.left);
    d("i_bbox.right", i_bbox.right);
    d("i_bbox.top", i_bbox.top);
    d("i_bbox.bottom", i_bbox.bottom);
    d("i_visible", i_visible);
    d("i_solid", i_solid);
    d("i_persistent", i_persistent);
    d("i_objindex", i_objindex);
    for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i) c->Output("i_timer[%d]           = %d\n", i, i_timer[i]);
    d("i_marked", i_marked);
    d("i_deactivated", i_deactivated);
    d("i_pathindex", i_pathindex);
    f("i_pathposition", i_pathposition);
    f("i_pathpositionprevious", i_pathpositionprevious);
    f("i_pathspeed", i_pathspeed);
    f("i_pathscale", i_pathscale);
    f("i_pathorientation", i_pathorientation);
    d("i_pathend", i_pathend);
    f("i_pathxstart", i_pathxstart);
    f("i_pathystart", i_pathystart);
    d("i_timelineindex", i_timelineindex);
    f("i_timelineposition", i_timelineposition);
    f("i_timelinespeed", i_timelinespeed);
    c->Output("i_timelinerunning\t     = %d\n", int(i_timelinerunning));
    d("i_timelineloop", i_timelineloop);
    if (variables) variables->Dump(c);
}

// --- InstanceIdMap -----------------------------------------------------------------------------

void CInstanceIdMap::Insert(int32_t id, CInstance* instance)
{
    InstanceIdNode* n = static_cast<InstanceIdNode*>(MEM_ALLOC(sizeof(InstanceIdNode), false));
    // The bucket is the id masked with INSTANCE_ID_BUCKETS - 1, which is its low bits when the
    // bucket count is a power of two.
    int b = id & (INSTANCE_ID_BUCKETS - 1);
    n->key = id;
    n->instance = instance;
    n->next = nullptr;
    // Nodes are appended at the tail with no check for an existing key, so one id can map to
    // several nodes.
    n->prev = m_tails[b];
    if (m_tails[b])
        m_tails[b]->next = n;
    else
        m_buckets[b] = n;
    m_tails[b] = n;
    ++m_count;
}

void CInstanceIdMap::Delete(int32_t id, CInstance* instance)
{
    int b = id & (INSTANCE_ID_BUCKETS - 1);
    for (InstanceIdNode* n = m_buckets[b]; n; n = n->next) {
        // A null instance matches any node with the key; otherwise both key and instance must
        // match. Only the first match from the head is removed.
        if (n->key != id || (instance && n->instance != instance)) continue;
        if (n->prev)
            n->prev->next = n->next;
        else
            m_buckets[b] = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            m_tails[b] = n->prev;
        MEM_FREE(n);
        --m_count;
        return;
    }
}

void Instance_FreeAll()
{
    // Each bucket is detached before its nodes are walked, so a lookup made while an instance is
    // being deleted finds no entry. Every listed instance is deleted along with its node.
    for (int b = 0; b < INSTANCE_ID_BUCKETS; ++b) {
        InstanceIdNode* n = InstanceIdMap.m_buckets[b];
        InstanceIdMap.m_buckets[b] = nullptr;
        InstanceIdMap.m_tails[b] = nullptr;
        while (n) {
            InstanceIdNode* next = n->next;
            delete n->instance;
            MEM_FREE(n);
            n = next;
        }
    }
    InstanceIdMap.m_count = 0;
}

// --- Pending-change queues ----------------------------------------------------------------------

void InstanceQueue::Add(CInstance* instance)
{
    // An instance already queued is not added again; each call costs a linear search.
    if (Contains(instance)) return;
    if (count >= capacity) {
        // Capacity starts at 32 and then doubles: 32, 64, 128.
        int32_t grown = capacity ? capacity * 2 : 32;
        MEM_RESIZE(&items, size_t(grown) * sizeof(CInstance*));
        capacity = grown;
    }
    items[count++] = instance;
}

bool InstanceQueue::Contains(const CInstance* instance) const
{
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == instance) return true;
    return false;
}

bool InstanceQueue::Remove(const CInstance* instance)
{
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] != instance) continue;
        // Later entries shift down one place, so the queue keeps its order.
        memmove(&items[i], &items[i + 1], size_t(count - i - 1) * sizeof(CInstance*));
        --count;
        return true;
    }
    return false;
}

void InstanceQueue::Free()
{
    // Returns the queue to its empty state, so a later Add grows it again from 32.
    MEM_FREE(items);
    items = nullptr;
    count = 0;
    capacity = 0;
}
