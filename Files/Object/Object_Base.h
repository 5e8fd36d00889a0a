#pragma once
// The script object that stores variable values: the base of every game
// instance, the global-variables object, each local-variable scope of the
// bytecode engine and, in the script object model, every script-level object.
//
// An object keeps its values either in a dense slot array (`slots`) or, when
// it has none, in a slot map: an open-addressing map with Robin Hood insertion
// from slot index to a 16-byte value record.  Value records come from a
// runner-wide pool (blocks of 65,535, never freed), so the address of a value
// stays valid while the map grows and creating a variable allocates nothing.
//
// Every object made by QKObjectBase::Alloc and every instance is entered in
// the global object table, which the collector walks.  Released pooled
// objects wait in a free pool, with their slot arrays and variable lists, for
// the next Alloc.  Main thread only.

#include <cstddef>
#include <cstdint>

#include "Files/Code/RValue.h"

class CVariableList;

// The abstract root of the instance hierarchy.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
};

struct SlotMapEntry {
    int32_t key;     // slot index
    int32_t hash;    // (key + 1) & 0x7FFFFFFF; 0 marks an empty entry
    RValue* value;   // record from the value-record pool
};

struct SlotMap {
    int32_t capacity;   // a power of two
    int32_t used;
    int32_t mask;       // capacity - 1
    int32_t threshold;  // grow before an insertion when used exceeds it
    SlotMapEntry* entries;
};

class QKObjectBase : public CInstanceBase {
public:
    // Not entered in the global object table; no slot array.
    QKObjectBase(int32_t slotCount, int32_t newValueKind);
    ~QKObjectBase() override;
    QKObjectBase(const QKObjectBase&) = delete;
    QKObjectBase& operator=(const QKObjectBase&) = delete;

    // Objects come from the memory manager like the runner's other records.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // An object from the free pool, else a new one, sized to `slotCount` and
    // entered in the global object table.  With `makeSlots` the values live in
    // a dense array of that many slots, every slot given `newValueKind` (kind
    // 5, undefined, leaves them zero).
    static QKObjectBase* Alloc(int32_t slotCount, int32_t newValueKind, bool makeSlots);
    // Leaves the table; an unpooled object (an instance) is deleted, any other
    // is emptied and kept in the free pool.
    static void Free(QKObjectBase* object);
    // Deletes every object of the free pool (runner shutdown).
    static void FreePool();

    // The address of slot `index`'s value: an element of `slots`, or the
    // map's record, made (kind `new_value_kind`, payload 0) on a miss.  No
    // range check.
    virtual RValue* GetVarRef(int32_t index);
    inline RValue* GetVarRefDirect(int32_t index);
    // The record of slot `index` when it exists; null otherwise (nothing made).
    RValue* FindVarRef(int32_t index) const;

    // The collector's visit (epoch kept by the collector).
    static void Mark(QKObjectBase* object, uint8_t* marks, int32_t length);
    static void MarkValue(const RValue* value, uint8_t* marks, int32_t length);
    static uint32_t s_MarkEpoch;

    // Script object model: the named-property setters.  Each does nothing when
    // the object is not extensible; otherwise it releases the old value of
    // FindOrAddProperty and stores the new one with `flags`.  An object is
    // extensible unless its "[[Extensible]]" property (read along the
    // prototype chain) is 0 or NaN.
    bool IsExtensible();
    RValue* FindOrAddProperty(const char* name);
    void AddObject(const char* name, QKObjectBase* object, int32_t flags);
    void AddBool(const char* name, bool value, int32_t flags);
    void AddInt(const char* name, int32_t value, int32_t flags);
    void AddReal(const char* name, double value, int32_t flags);
    void AddInt64(const char* name, int64_t value, int32_t flags);
    void AddString(const char* name, const char* text, int32_t flags);
    void AddPointer(const char* name, void* pointer, int32_t flags);
    void AddValue(const char* name, const RValue* value, int32_t flags);
    void AddNull(const char* name, int32_t flags);

    // Every value of the slot map: released, reset and returned to the pool;
    // the map is freed.
    void FreeSlotMap();

    RValue* slots = nullptr;
    QKObjectBase* pool_next = nullptr;
    uintptr_t pool_aux = 0;
    int32_t slot_count;
    uint32_t slot_capacity;
    CVariableList* variables = nullptr;
    uint32_t mark_epoch = 0;
    int32_t table_index = -1;
    int32_t unpooled = 0;
    int32_t new_value_kind;
    SlotMap* slot_map = nullptr;
    // Script object model: 0 ordinary object, 1 game instance, 2 accessor pair.
    int32_t object_kind = 0;

protected:
    RValue* GetVarRefSlow(int32_t index);
};

// --- Value-record pool --------------------------------------------------------

constexpr int32_t VALUE_POOL_BLOCK = 65535;

// A record reset to undefined; a new block is made when the pool is empty.
RValue* ValuePool_Take();
// The record is reset to undefined (not released: the caller releases) and
// pushed back.
void ValuePool_Give(RValue* record);
int64_t ValuePool_FreeCount();
int64_t ValuePool_UsedCount();

// --- Slot map -----------------------------------------------------------------

SlotMap* SlotMap_Create();
void SlotMap_Destroy(SlotMap* map);
inline int32_t SlotMap_Hash(int32_t key)
{
    int32_t h = (key + 1) & 0x7FFFFFFF;
    return h ? h : 0x7FFFFFFF;  // key -1 must not look like an empty entry
}
// The record of `key`, or null.
inline RValue* SlotMap_Find(const SlotMap* map, int32_t key)
{
    const int32_t hash = SlotMap_Hash(key);
    const int32_t mask = map->mask;
    int32_t pos = hash & mask;
    // Slot indexes are small consecutive integers with homes of their own, so
    // the first probe is almost always the answer.  The probe stops at an
    // empty entry or at an entry closer to its home than the probe has come.
    for (int32_t probe = 0; probe <= mask; ++probe) {
        const SlotMapEntry& e = map->entries[pos];
        if (e.hash == 0) return nullptr;
        if (e.hash == hash && e.key == key) return e.value;
        if (probe > ((pos - (e.hash & mask)) & mask)) return nullptr;
        pos = (pos + 1) & mask;
    }
    return nullptr;
}
// Inserts (or replaces) the record of `key`; grows first when needed.
void SlotMap_Insert(SlotMap* map, int32_t key, RValue* value);

inline RValue* QKObjectBase::GetVarRefDirect(int32_t index)
{
    if (slots) return &slots[index];
    if (slot_map)
        if (RValue* v = SlotMap_Find(slot_map, index)) return v;
    return GetVarRefSlow(index);
}

// --- Global object table ------------------------------------------------------

constexpr int32_t OBJECT_TABLE_INITIAL = 128;

// Enters the object (first empty entry from the round-robin cursor; the table
// grows by half when full) and sets its `table_index`.
void ObjectTable_Enter(QKObjectBase* object);
// Clears the object's entry; the cursor moves there, so it is reused next.
void ObjectTable_Leave(QKObjectBase* object);
int32_t ObjectTable_Count();
int32_t ObjectTable_Capacity();
QKObjectBase* ObjectTable_Get(int32_t index);
// Frees the table (program end).
void ObjectTable_Free();

// The object behind an object (kind 6) or accessor (kind 11) value, or null.
inline QKObjectBase* RValue_GetObject(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    return (k == VALUE_OBJECT || k == VALUE_ACCESSOR) ? static_cast<QKObjectBase*>(v->ptr) : nullptr;
}
