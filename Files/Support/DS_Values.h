#pragma once
// What every data structure (ds_map, ds_list, ds_stack, ds_queue, ds_grid,
// ds_priority) shares: the comparison of stored values, the stream form of a
// value, the pools that hand out container ids, the marks that make a list or
// map own the containers whose ids it holds, and the registration of the
// data-structure built-ins.
//
// Storage rule of every container: a slot holds its own copy of a value made
// with RValue_Copy (strings and arrays shared and counted, kind and flags
// words whole, marks included) and is released with RValue_Release before it
// is overwritten or emptied.  Everything here runs on the main thread; there
// are no locks.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

class CStream;
class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;

// --- Comparison --------------------------------------------------------------

// The epsilon of every container comparison (ds_set_precision); 1e-08 at start.
extern double DsPrecision;

// -1, 0 or 1 by the pair of kinds (each kind word masked to its low 24 bits):
// reals and bools by their difference against epsilon; a real against an
// int32 in single precision; integers exactly (int32 with int32 in 32 bits,
// any int64 in 64 bits, a real or bool against an int64 truncated to 64
// bits); strings byte-wise (no record and no text count as ""); pointers
// by address; undefined equals undefined.  Any other pair is never equal:
// -1 when a is a real, else 1 (so an array is not equal even to itself).
int CompareValues(const RValue* a, const RValue* b, double epsilon);

// --- Stream form ---------------------------------------------------------------

// Appends the stream form at the stream's position: the int32 kind word as
// stored (marks included), then by kind: real and bool a float64; string an
// int32 byte length and the bytes; array an int32 row count, then per row an
// int32 item count and the items; pointer an int64; int32 an int32; int64 an
// int64; undefined nothing.  Any other word (vectors, objects, marked values)
// writes the word alone and prints "Attempting to WriteValue for unsupported
// type %d".  An array met again inside itself is written with no rows.
void WriteValue(CStream* stream, const RValue* value);

// Reader modes: the current form, the oldest (kind word, float64 and string
// always present) and the older typed form.
enum DsReadMode : int {
    DS_READ_CURRENT = 0,
    DS_READ_OLDEST = 1,
    DS_READ_TYPED = 2,
};

// Empties the target, then reads one value in that mode.  A kind without a
// stream form prints "Attempting to ReadValue for unsupported type %d" and
// leaves the target undefined (mode 0); the stream stays aligned.  Gives
// false when the data is malformed: a fixed-width field or string cut off by
// the end of the data, a negative count, a count larger than the bytes left
// could hold, or arrays nested deeper than DS_MAX_NESTING.  The target then
// holds what was read so far (valid values only) and the caller decides.
bool ReadValue(RValue* target, CStream* stream, int mode);
constexpr int DS_MAX_NESTING = 1024;

// --- Marks of nested containers ----------------------------------------------

// Bits of a value's kind word: a real holding a list id or a map id.  The
// holder owns the container and destroys it when it is cleared or destroyed.
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_BITS = DS_MARK_LIST | DS_MARK_MAP;

// A marked value also carries, in its flags word, the stamp of the pool slot
// that it named when it was marked (stamps always have this bit set; the
// attribute flags of the script object model never do).  Nested destruction
// skips a mark whose stamp no longer matches its slot, so a container copied
// into two owners is destroyed once, and a newer container that took the
// freed id is never destroyed by the stale mark.
constexpr uint32_t DS_STAMP_BIT = 0x80000000u;

// DS_MARK_MAP or DS_MARK_LIST when the value counts as a nested container
// (kind word at least 0x40000000 with its low 16 bits zero: a marked real;
// bit 31 means a map), else 0.
inline uint32_t DsValue_NestedKind(const RValue* v)
{
    uint32_t k = v->kind;
    if (k < DS_MARK_LIST || (k & 0xFFFFu) != 0) return 0;
    return (k & DS_MARK_MAP) ? DS_MARK_MAP : DS_MARK_LIST;
}

// Sets a mark bit (DS_MARK_LIST or DS_MARK_MAP) in the value's kind word and
// stamps it with the slot of the container it names when that one is live.
void DsValue_SetMark(RValue* v, uint32_t mark);

// Destroys the container that a marked value names and empties its pool
// slot: only when the id is inside the pool, the slot is live, the stamp
// matches, and the container is not being cleared further up the call chain.
// Gives true when something was destroyed.  Containers met by a destruction
// already under way are deleted in a loop by the outermost one (before it
// returns), so a deep chain of owners never recurses as deep as the chain.
bool DsValue_DestroyNested(const RValue* v);

// Result copy of the lookups that hand out stored values: dest is released
// and becomes a copy of src with the kind word masked to its low 24 bits
// (and a mark's stamp dropped).
inline void DsValue_CopyUnmarked(RValue* dest, const RValue* src)
{
    RValue_Release(dest);
    RValue_Copy(dest, src);
    if (dest->kind & ~KIND_MASK) {
        dest->kind &= KIND_MASK;
        if (dest->flags & DS_STAMP_BIT) dest->flags = 0;
    }
}

// Every Clear of a container that destroys nested ones holds one of these for
// the container while it walks its values: a mark that names a container on
// this chain (a container that holds itself, directly or through others) is
// skipped instead of destroying the container being walked.
class DsClearGuard {
public:
    explicit DsClearGuard(const void* container) : m_container(container), m_up(s_top) { s_top = this; }
    ~DsClearGuard() { s_top = m_up; }
    DsClearGuard(const DsClearGuard&) = delete;
    DsClearGuard& operator=(const DsClearGuard&) = delete;

    static bool Holds(const void* container)
    {
        for (const DsClearGuard* g = s_top; g; g = g->m_up)
            if (g->m_container == container) return true;
        return false;
    }

private:
    const void* m_container;
    DsClearGuard* m_up;
    static inline DsClearGuard* s_top = nullptr;
};

// For the collector: marks the script object behind a stored value.
void DsValue_Mark(RValue* v, uint8_t* buffer, int32_t length);

// Grid arithmetic: 1 copy, 2 add (strings joined, at most 1023 bytes), 3
// multiply; any other operation does nothing.
void DsValue_Combine(int operation, RValue* target, const RValue* operand);

// --- Pools ---------------------------------------------------------------------

// A new slot stamp (bit 31 set, never repeated until 2^31 allocations).
uint32_t DsPool_NextStamp();

// One pool per kind of container: a container's id is its slot index.  The
// count is the number of slots ever handed out; a destroyed container leaves
// a null slot that the next allocation reuses (the lowest empty one, so ids
// come out as they always have: a game may count on getting a destroyed
// container's id back).  The empty slots below the count are kept in a
// min-heap, so an allocation finds the lowest one without walking the slots
// before it; the slot array grows by doubling (from 16) and never shrinks.
template <class T>
struct DsPool {
    int32_t capacity;
    T** slots;
    int32_t count;
    uint32_t* stamps;  // stamp of the container made in each slot
    // Ids below the count whose slots were emptied, as a min-heap.  An entry
    // may be stale (its slot was filled since); stale entries are dropped
    // when they reach the top.
    std::vector<int32_t> emptied;
    // The id the last allocation reserved (-1: none): until a container is
    // stored there, the next allocation may hand it out again.
    int32_t reserved = -1;

    // Reserves an id: the lowest empty slot, else a new one.  The caller
    // stores its container there (Store) before the next allocation.
    int32_t AllocIndex()
    {
        if (reserved >= 0 && reserved < count && !slots[reserved]) PushEmptied(reserved);
        reserved = -1;
        int32_t id = -1;
        while (!emptied.empty()) {
            int32_t top = emptied.front();
            PopEmptied();
            if (top < count && !slots[top]) {
                id = top;
                break;
            }
        }
        if (id < 0) {
            if (count >= capacity) {
                int32_t grown = capacity < 16 ? 16 : (capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2);
                MEM_RESIZE(&slots, size_t(grown) * sizeof(T*));
                MEM_RESIZE(&stamps, size_t(grown) * sizeof(uint32_t));
                for (int32_t i = capacity; i < grown; ++i) {
                    slots[i] = nullptr;
                    stamps[i] = 0;
                }
                capacity = grown;
            }
            id = count++;
        }
        // The same id may sit in the heap more than once; the copies left go
        // now, so that the heap never holds more entries than empty slots
        // plus one per emptying since the last allocation.
        while (!emptied.empty() && emptied.front() == id) PopEmptied();
        reserved = id;
        stamps[id] = DsPool_NextStamp();
        return id;
    }
    int32_t Add(T* container)
    {
        int32_t id = AllocIndex();
        slots[id] = container;
        return id;
    }
    void Store(int32_t id, T* container)
    {
        if (id < 0 || id >= count) return;
        if (slots[id] && !container) PushEmptied(id);
        slots[id] = container;
    }
    // The live container of an id, or null.
    T* Get(int32_t id) const { return (id >= 0 && id < count) ? slots[id] : nullptr; }
    bool InRange(int32_t id) const { return id >= 0 && id < count; }
    // Empties the slot and hands its container over (null when empty).
    T* Take(int32_t id)
    {
        T* c = Get(id);
        if (c) {
            slots[id] = nullptr;
            PushEmptied(id);
        }
        return c;
    }
    // Frees the slot arrays (the caller has destroyed the containers).
    void FreeSlots()
    {
        MEM_FREE(slots);
        MEM_FREE(stamps);
        slots = nullptr;
        stamps = nullptr;
        capacity = 0;
        count = 0;
        std::vector<int32_t>().swap(emptied);
        reserved = -1;
    }

private:
    void PushEmptied(int32_t id)
    {
        emptied.push_back(id);
        std::push_heap(emptied.begin(), emptied.end(), std::greater<int32_t>());
    }
    void PopEmptied()
    {
        std::pop_heap(emptied.begin(), emptied.end(), std::greater<int32_t>());
        emptied.pop_back();
    }
};

extern DsPool<CDS_Map> g_DsMapPool;
extern DsPool<CDS_List> g_DsListPool;
extern DsPool<CDS_Stack> g_DsStackPool;
extern DsPool<CDS_Queue> g_DsQueuePool;
extern DsPool<CDS_Grid> g_DsGridPool;
extern DsPool<CDS_Priority> g_DsPriorityPool;

// Kind codes (ds_exists, ds_type_map ... ds_type_priority).
enum DsKind : int {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};
// True when the id names a live container of that kind.
bool Ds_Exists(int32_t id, int kind);

int32_t DsMap_AllocIndex();
int32_t DsList_AllocIndex();
// The slot arrays and their counts, for the collector and the debugger.
CDS_Stack** DsStack_GetPool(int* count);
CDS_Queue** DsQueue_GetPool(int* count);
CDS_Priority** DsPriority_GetPool(int* count);

// "Data structure with index does not exist." as a non-fatal error.
void Ds_ReportBadIndex();

// The live container of an id, or null after the bad-id report.
template <class T>
T* Ds_Checked(const DsPool<T>& pool, int32_t id)
{
    T* c = pool.Get(id);
    if (!c) Ds_ReportBadIndex();
    return c;
}

// Destroys every container of every kind and frees the pools (the end of a
// test; the game itself never does).  Each kind's file supplies its part.
void Ds_FreeAll();
void DsMap_FreeAll();
void DsList_FreeAll();
void DsStack_FreeAll();
void DsQueue_FreeAll();
void DsGrid_FreeAll();
void DsPriority_FreeAll();

// --- Registration ----------------------------------------------------------------

// Registers the 130 data-structure built-ins in their fixed order.
void InitDSFunctions();
// Binds ds_grid_set and ds_grid_get to the bounds-checked routines (true) or
// the unchecked ones (false); the release-mode switch calls it.
void DsGrid_SelectAccessors(bool checked);
