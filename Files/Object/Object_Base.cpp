/*
 * Provides the runtime storage behind script objects: a pool of value records carved from linked
 * blocks, a Robin Hood slot map from slot index to pooled record, a global table of live objects,
 * and a free pool of released objects. Alloc takes an object from the free pool or makes a new
 * one, sizes it and enters it in the table; Free takes it out of the table and either deletes it
 * or empties it back into the pool. Variable reads go through GetVarRefDirect to the dense array,
 * else the map, and make a pooled record on a miss. Mark walks reachable objects with an explicit
 * stack and sets bytes of a marks array by table position. The Add setters write named properties
 * after an extensibility check.
 */
#include "Files/Object/Object_Base.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Variable.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Object/Instance_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_List.h"
#include "Platform/MemoryManager.h"

namespace {

// --- Value-record pool ----------------------------------------------------------

struct PoolBlock {
    // Each block begins with a link to the block made before it, so every block can be reached
    // from g_lastBlock.
    PoolBlock* previous;
};
PoolBlock* g_lastBlock = nullptr;
RValue* g_freeRecords = nullptr;  // linked through the first word of each record
// Take moves one record from this count to g_usedCount and Give moves it back; AddBlock adds a
// whole block here.
int64_t g_freeCount = 0;
int64_t g_usedCount = 0;

// A free record's first pointer-sized bytes hold the link to the next free record, so the free
// list needs no storage of its own.
inline RValue*& NextFree(RValue* r) { return *reinterpret_cast<RValue**>(r); }

void AddBlock()
{
    // The link to the previous block, then the records aligned to 16 bytes.
    size_t bytes = 16 + size_t(VALUE_POOL_BLOCK) * sizeof(RValue) + 16;
    uint8_t* raw = static_cast<uint8_t*>(MEM_ALLOC(bytes, true));
    PoolBlock* block = reinterpret_cast<PoolBlock*>(raw);
    block->previous = g_lastBlock;
    g_lastBlock = block;
    // Rounds the address just past the link up to a multiple of 16: with raw at 0x1000 and an
    // 8-byte link, 0x1008 + 15 = 0x1017, masked to 0x1010.
    uintptr_t first = (reinterpret_cast<uintptr_t>(raw) + sizeof(PoolBlock) + 15) & ~uintptr_t(15);
    RValue* records = reinterpret_cast<RValue*>(first);
    // Pushed in reverse so that records are handed out in address order.
    for (int32_t i = VALUE_POOL_BLOCK - 1; i >= 0; --i) {
        NextFree(&records[i]) = g_freeRecords;
        g_freeRecords = &records[i];
    }
    g_freeCount += VALUE_POOL_BLOCK;
}

// --- Global object table --------------------------------------------------------

QKObjectBase** g_table = nullptr;
// Entries are not packed: live objects can sit at any index below the capacity, with nulls between
// them.
int32_t g_tableCapacity = 0;
int32_t g_tableCount = 0;
// Where the next search for an empty entry starts. Enter leaves it on the entry it filled and
// Leave leaves it on the entry it cleared.
int32_t g_tableCursor = 0;

// Makes the table only on first use. After ObjectTable_Free, the next Enter makes it again at
// OBJECT_TABLE_INITIAL entries.
void EnsureTable()
{
    if (g_table) return;
    g_table = static_cast<QKObjectBase**>(MEM_ALLOC(size_t(OBJECT_TABLE_INITIAL) * sizeof(QKObjectBase*), true));
    g_tableCapacity = OBJECT_TABLE_INITIAL;
    g_tableCount = 0;
    g_tableCursor = 0;
}

// --- Object free pool -------------------------------------------------------------

QKObjectBase* g_objectPool = nullptr;

// Only the kind word is written; payloads are left as they are.
void SetKinds(RValue* values, int32_t count, int32_t kind)
{
    for (int32_t i = 0; i < count; ++i) values[i].kind = uint32_t(kind);
}

void ReleaseSlots(RValue* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) RValue_Release(&values[i]);
}

}  // namespace

// Records of a fresh block come out in address order, so consecutive takes return neighbouring
// records.
RValue* ValuePool_Take()
{
    if (!g_freeRecords) AddBlock();
    RValue* r = g_freeRecords;
    g_freeRecords = NextFree(r);
    --g_freeCount;
    ++g_usedCount;
    r->v64 = 0;
    r->flags = 0;
    r->kind = VALUE_UNDEFINED;
    return r;
}

// The payload is left as it was; Take zeroes it when the record is handed out again.
void ValuePool_Give(RValue* record)
{
    record->flags = 0;
    record->kind = VALUE_UNDEFINED;
    NextFree(record) = g_freeRecords;
    g_freeRecords = record;
    ++g_freeCount;
    --g_usedCount;
}

int64_t ValuePool_FreeCount() { return g_freeCount; }
int64_t ValuePool_UsedCount() { return g_usedCount; }

// --- Slot map -------------------------------------------------------------------------

namespace {
// Must be a power of two for the mask arithmetic, and Grow keeps it one by doubling.
constexpr int32_t kMapInitialCapacity = 8;

// The threshold is 80% of capacity rounded down. Capacity 8 gives 6, so Insert grows once used
// reaches 7, and a map never fills completely.
void InitEntries(SlotMap* map, int32_t capacity)
{
    map->capacity = capacity;
    map->mask = capacity - 1;
    map->threshold = int32_t(double(capacity) * 0.8);
    map->used = 0;
    map->entries = static_cast<SlotMapEntry*>(MEM_ALLOC(size_t(capacity) * sizeof(SlotMapEntry), true));
}

// Robin Hood insertion of an entry known not to need growth.
void Place(SlotMap* map, SlotMapEntry carried)
{
    const int32_t mask = map->mask;
    // The home position is hash & mask, and distance counts the probes taken from it.
    int32_t pos = carried.hash & mask;
    int32_t distance = 0;
    for (;;) {
        SlotMapEntry& e = map->entries[pos];
        // An empty entry ends the walk. used counts only new keys, never replacements.
        if (e.hash == 0) {
            e = carried;
            ++map->used;
            return;
        }
        // The same key already present gets only its record pointer replaced. Returning the old
        // record to the pool is left to the caller.
        if (e.hash == carried.hash && e.key == carried.key) {
            e.value = carried.value;
            return;
        }
        // How far the resident sits from its own home, wrapped by the mask. With mask 7, an entry
        // whose home is 6, found at position 1, has distance (1 - 6) & 7 = 3.
        int32_t theirs = (pos - (e.hash & mask)) & mask;
        // The Robin Hood rule: a resident nearer its home than the carried entry gives up its
        // place and is carried on instead. This keeps the ordering that lets SlotMap_Find stop
        // early.
        if (theirs < distance) {
            SlotMapEntry swapped = e;
            e = carried;
            carried = swapped;
            distance = theirs;
        }
        pos = (pos + 1) & mask;
        ++distance;
    }
}

// Re-places each live entry by hash into the doubled array. InitEntries resets used to 0, and
// Place counts it back up; the records themselves do not move.
void Grow(SlotMap* map)
{
    SlotMapEntry* old = map->entries;
    int32_t oldCapacity = map->capacity;
    InitEntries(map, oldCapacity * 2);
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Place(map, old[i]);
    MEM_FREE(old);
}
}  // namespace

SlotMap* SlotMap_Create()
{
    SlotMap* map = static_cast<SlotMap*>(MEM_ALLOC(sizeof(SlotMap), true));
    InitEntries(map, kMapInitialCapacity);
    return map;
}

void SlotMap_Destroy(SlotMap* map)
{
    if (!map) return;
    MEM_FREE(map->entries);
    MEM_FREE(map);
}

void SlotMap_Insert(SlotMap* map, int32_t key, RValue* value)
{
    // Growth is checked before placing, so even replacing an existing key can trigger it.
    if (map->used > map->threshold) Grow(map);
    Place(map, SlotMapEntry{key, SlotMap_Hash(key), value});
}

// --- Global object table ------------------------------------------------------------

void ObjectTable_Enter(QKObjectBase* object)
{
    EnsureTable();
    // Grows by half, so 128 entries become 192. The new tail from 128 to 191 is nulled here so the
    // search below sees it as empty.
    if (g_tableCount >= g_tableCapacity) {
        int32_t capacity = g_tableCapacity * 3 / 2;
        MEM_RESIZE(&g_table, size_t(capacity) * sizeof(QKObjectBase*));
        for (int32_t i = g_tableCapacity; i < capacity; ++i) g_table[i] = nullptr;
        g_tableCapacity = capacity;
    }
    // A linear search from the cursor that wraps at the end, taking at most one full pass.
    int32_t index = g_tableCursor;
    for (int32_t probes = 0; probes < g_tableCapacity; ++probes) {
        if (index >= g_tableCapacity) index = 0;
        if (!g_table[index]) break;
        ++index;
    }
    if (index >= g_tableCapacity) index = 0;
    g_table[index] = object;
    g_tableCursor = index;
    object->table_index = index;
    ++g_tableCount;
}

// Does nothing unless the entry at the object's recorded index is this very object. Leaving twice,
// or leaving with table_index -1, changes nothing.
void ObjectTable_Leave(QKObjectBase* object)
{
    int32_t index = object->table_index;
    if (!g_table || index < 0 || index >= g_tableCapacity || g_table[index] != object) return;
    g_table[index] = nullptr;
    // With the cursor on the freed entry, the next Enter reuses it on its first probe.
    g_tableCursor = index;
    --g_tableCount;
    object->table_index = -1;
}

int32_t ObjectTable_Count() { return g_tableCount; }
int32_t ObjectTable_Capacity() { return g_tableCapacity; }

// Returns null both for out-of-range indexes and for empty entries.
QKObjectBase* ObjectTable_Get(int32_t index)
{
    if (!g_table || index < 0 || index >= g_tableCapacity) return nullptr;
    return g_table[index];
}

// Objects keep their table_index after this. A later Leave on them returns early because g_table
// is null.
void ObjectTable_Free()
{
    MEM_FREE(g_table);
    g_table = nullptr;
    g_tableCapacity = 0;
    g_tableCount = 0;
    g_tableCursor = 0;
}

// --- QKObjectBase ------------------------------------------------------------------------

uint32_t QKObjectBase::s_MarkEpoch = 1;

void* QKObjectBase::operator new(size_t size) { return MEM_ALLOC(size, true); }
void QKObjectBase::operator delete(void* block) { MEM_FREE(block); }

// slots stays null here, since only Alloc makes the dense array. Without g_ObjectMode,
// FindOrAddProperty makes the variable list on demand.
QKObjectBase::QKObjectBase(int32_t slotCount, int32_t newValueKind)
    : slot_count(slotCount), slot_capacity(uint32_t(slotCount)), new_value_kind(newValueKind)
{
    if (g_ObjectMode) variables = new CVariableList();
}

QKObjectBase::~QKObjectBase()
{
    // An object deleted while still entered leaves the table, so that the
    // collector never sees a dangling entry.
    if (table_index >= 0) ObjectTable_Leave(this);
    FreeSlotMap();
    if (slots) {
        // Releases up to slot_capacity, which can exceed slot_count on an object reused from the
        // free pool with fewer slots.
        ReleaseSlots(slots, int32_t(slot_capacity));
        MEM_FREE(slots);
        slots = nullptr;
    }
    delete variables;
    variables = nullptr;
    slot_count = 0;
}

// Release must come before Give, because Give overwrites the record's kind and pushes it onto the
// free list.
void QKObjectBase::FreeSlotMap()
{
    SlotMap* map = slot_map;
    if (!map) return;
    for (int32_t i = 0; i < map->capacity; ++i) {
        SlotMapEntry& e = map->entries[i];
        if (e.hash == 0) continue;
        RValue_Release(e.value);
        ValuePool_Give(e.value);
    }
    SlotMap_Destroy(map);
    slot_map = nullptr;
}

QKObjectBase* QKObjectBase::Alloc(int32_t slotCount, int32_t newValueKind, bool makeSlots)
{
    if (slotCount < 0) slotCount = 0;
    QKObjectBase* o = g_objectPool;
    if (o) {
        g_objectPool = o->pool_next;
        o->pool_next = nullptr;
        // A pooled object keeps a larger array. Asking for 4 slots from one with capacity 10 only
        // sets slot_count to 4.
        if (uint32_t(slotCount) > o->slot_capacity) {
            o->slot_capacity = uint32_t(slotCount);
            // Mended: an existing slot array grows with the capacity even when
            // the caller did not ask for slots, so that slot_count never
            // exceeds the array.
            if (makeSlots || o->slots) MEM_RESIZE(&o->slots, size_t(slotCount) * sizeof(RValue));
        }
        o->slot_count = slotCount;
        o->new_value_kind = newValueKind;
        // Reused slots get the new kind only when it is not undefined; otherwise they keep
        // whatever Free's release left in them.
        if (newValueKind != VALUE_UNDEFINED && o->slots) SetKinds(o->slots, slotCount, newValueKind);
    } else {
        o = new QKObjectBase(slotCount, newValueKind);
    }
    // Reached for a new object, or a pooled one that never had an array. A count of 0 makes no
    // array, so such an object uses the slot map.
    if (makeSlots && !o->slots && slotCount > 0) {
        o->slots = static_cast<RValue*>(MEM_ALLOC(size_t(slotCount) * sizeof(RValue), true));
        if (newValueKind != VALUE_UNDEFINED) SetKinds(o->slots, slotCount, newValueKind);
    }
    ObjectTable_Enter(o);
    return o;
}

void QKObjectBase::Free(QKObjectBase* object)
{
    if (!object) return;
    ObjectTable_Leave(object);
    if (object->unpooled) {
        delete object;
        return;
    }
    // Only the first slot_count slots are released; the array and its capacity stay with the
    // object for the next Alloc.
    if (object->slots) ReleaseSlots(object->slots, object->slot_count);
    object->FreeSlotMap();
    // The list is cleared, not deleted, so a reused object keeps it.
    if (object->variables && object->variables->Count() > 0) object->variables->Clear();
    object->pool_aux = 0;
    object->object_kind = 0;
    object->pool_next = g_objectPool;
    g_objectPool = object;
}

// Deleting runs the destructor, which releases and frees each object's array, map and list. Free
// has already taken these objects out of the table.
void QKObjectBase::FreePool()
{
    while (QKObjectBase* o = g_objectPool) {
        g_objectPool = o->pool_next;
        delete o;
    }
}

// The virtual entry for callers holding a base pointer; the base version is just the inline fast
// path.
RValue* QKObjectBase::GetVarRef(int32_t index) { return GetVarRefDirect(index); }

// Called only after a miss, so the insert never replaces an entry. The map is made on the first
// miss of an object without slots.
RValue* QKObjectBase::GetVarRefSlow(int32_t index)
{
    if (!slot_map) slot_map = SlotMap_Create();
    RValue* v = ValuePool_Take();
    v->kind = uint32_t(new_value_kind);
    SlotMap_Insert(slot_map, index, v);
    return v;
}

// Any index of a slotted object counts as existing, so it never gets null here.
RValue* QKObjectBase::FindVarRef(int32_t index) const
{
    if (slots) return const_cast<RValue*>(&slots[index]);
    return slot_map ? SlotMap_Find(slot_map, index) : nullptr;
}

void QKObjectBase::MarkValue(const RValue* value, uint8_t* marks, int32_t length)
{
    if (QKObjectBase* o = RValue_GetObject(value)) Mark(o, marks, length);
}

void QKObjectBase::Mark(QKObjectBase* object, uint8_t* marks, int32_t length)
{
    // Stamps from earlier collections are below s_MarkEpoch and count as unmarked, so no
    // per-object reset is needed between collections.
    if (!object || object->mark_epoch >= s_MarkEpoch) return;
    // The objects still to visit wait on a list of their own: a long chain
    // of objects must not nest calls as deep as the chain.  An object is
    // stamped when it is queued, so it is queued once per collection.
    static std::vector<QKObjectBase*> pending;
    // With base, a nested Mark drains only the entries it pushed. Being static, pending keeps its
    // capacity between calls.
    const size_t base = pending.size();
    object->mark_epoch = s_MarkEpoch;
    pending.push_back(object);
    auto queue = [](const RValue* value) {
        QKObjectBase* o = RValue_GetObject(value);
        if (!o || o->mark_epoch >= s_MarkEpoch) return;
        o->mark_epoch = s_MarkEpoch;
        pending.push_back(o);
    };
    while (pending.size() > base) {
        QKObjectBase* o = pending.back();
        pending.pop_back();
        // marks is indexed by table position. Objects outside the table (table_index -1) or at or
        // beyond length are traversed but set no byte.
        if (o->table_index >= 0 && o->table_index < length) marks[o->table_index] = 1;
        if (SlotMap* map = o->slot_map)
            for (int32_t i = 0; i < map->capacity; ++i)
                if (map->entries[i].hash != 0) queue(map->entries[i].value);
        // An empty variable list is passed over without reading its buckets.
        if (CVariableList* list = o->variables; list && list->m_count > 0)
            for (RVariable* head : list->m_buckets)
                for (RVariable* r = head; r; r = r->m_pNext) queue(&r->m_value);
        if (o->slots)
            for (int32_t i = 0; i < o->slot_count; ++i) queue(&o->slots[i]);
    }
}

void QKObjectBase::MarkAll(QKObjectBase* const* objects, size_t count, uint8_t* marks, int32_t length)
{
    // Two stages ahead: the object itself eight visits early, then the
    // variable list its visit reads four visits early (by then the object's
    // own line has arrived).
    constexpr size_t kObjectAhead = 8, kListAhead = 4;
    for (size_t i = 0; i < count; ++i) {
        if (i + kObjectAhead < count && objects[i + kObjectAhead]) __builtin_prefetch(objects[i + kObjectAhead]);
        if (i + kListAhead < count)
            if (QKObjectBase* ahead = objects[i + kListAhead]; ahead && ahead->variables)
                __builtin_prefetch(&ahead->variables->m_count);
        Mark(objects[i], marks, length);
    }
}

// --- Named properties of the script object model ----------------------------------------

bool QKObjectBase::IsExtensible()
{
    if (!variables) return true;  // no property at all, and none inherited
    RValue v = RValue_MakeUndefined();
    JS_GetProperty(this, &v, "[[Extensible]]");
    bool extensible = true;
    if (!JS_IsUnset(&v)) {
        double d = RValue_ToReal(&v);
        // A stored 0 or NaN gives false, and any other number, such as -1 or 0.5, gives true. An
        // unset property keeps the default, true.
        extensible = !(d == 0.0 || std::isnan(d));
    }
    RValue_Release(&v);
    return extensible;
}

RValue* QKObjectBase::FindOrAddProperty(const char* name)
{
    // The global object looks names up among globals unless g_ObjectMode is set; in that mode it
    // uses instance indexes like any other object.
    bool isGlobal = g_pGlobal && static_cast<QKObjectBase*>(g_pGlobal) == this;
    int index = (isGlobal && !g_ObjectMode) ? Code_Variable_FindGlobal(name) : Code_Variable_FindInstance(name);
    // A name whose index is below slot_count resolves to that slot. Anything else, including an
    // index past slot_count, becomes a named entry in the variable list.
    if (index >= 0 && index < slot_count) return GetVarRefDirect(index);
    if (!variables) variables = new CVariableList();
    RVariable* r = variables->Find(name);
    if (!r) {
        r = Variable_NewByName(name);
        variables->Add(r);
    }
    return &r->m_value;
}

namespace {
// Releases the old value before the caller writes the new one. AddString and AddValue write flags
// again after their call, so flags end up as given whatever RValue_InitString or RValue_Copy does
// to them.
RValue* PrepareProperty(QKObjectBase* o, const char* name, int32_t flags)
{
    if (!o->IsExtensible()) return nullptr;
    RValue* v = o->FindOrAddProperty(name);
    RValue_Release(v);
    v->flags = uint32_t(flags);
    return v;
}
}  // namespace

// Stores the bare pointer. The object stays reachable because Mark queues every value in the
// variable list and the slots.
void QKObjectBase::AddObject(const char* name, QKObjectBase* object, int32_t flags)
{
    if (RValue* v = PrepareProperty(this, name, flags)) {
        v->ptr = object;
        v->kind = VALUE_OBJECT;
    }
}

// Booleans are stored as the reals 1.0 and 0.0.
void QKObjectBase::AddBool(const char* name, bool value, int32_t flags)
{
    if (RValue* v = PrepareProperty(this, name, flags)) {
        v->val = value ? 1.0 : 0.0;
        v->kind = VALUE_REAL;
    }
}

void QKObjectBase::AddInt(const char* name, int32_t value, int32_t flags)
{
    if (RValue* v = PrepareProperty(this, name, flags)) {
        v->val = double(value);
        v->kind = VALUE_REAL;
    }
}

void QKObjectBase::AddReal(const char* name, double value, int32_t flags)
{
    if (RValue* v = PrepareProperty(this, name, flags)) {
        v->val = value;
        v->kind = VALUE_REAL;
    }
}

void QKObjectBase::AddInt64(const char* name, int64_t value, int32_t flags)
{
    if (RValue* v = PrepareProperty(this, name, flags)) {
        v->v64 = value;
        v->kind = VALUE_INT64;
    }
}

void QKObjectBase::AddString(const char* name, const char* text, int32_t flags)
{
    if (RValue* v = PrepareProperty(this, name, flags)) {
        RValue_InitString(v, text);
        v->flags = uint32_t(flags);
    }
}

void QKObjectBase::AddPointer(const char* name, void* pointer, int32_t flags)
{
    if (RValue* v = PrepareProperty(this, name, flags)) {
        v->ptr = pointer;
        v->kind = VALUE_PTR;
    }
}

void QKObjectBase::AddValue(const char* name, const RValue* value, int32_t flags)
{
    if (RValue* v = PrepareProperty(this, name, flags)) {
        RValue_Copy(v, value);
        v->flags = uint32_t(flags);
    }
}

void QKObjectBase::AddNull(const char* name, int32_t flags)
{
    if (RValue* v = PrepareProperty(this, name, flags)) v->kind = VALUE_NULL;
}
