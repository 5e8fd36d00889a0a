/*
 * A priority queue kept as two parallel RValue arrays, one of values and one of priorities, each
 * with its own capacity but always grown together. Add appends a pair; RemoveAt fills a gap by
 * moving the last pair into it, so the order of pairs is not kept once anything is removed.
 * Minimum, maximum and value lookups are linear scans through ExtremeIndex and FindValueIndex. The
 * text form is written through CStream as hex and read back through DsTextReader into fresh
 * arrays. Queues live in g_DsPriorityPool, and each built-in resolves argument 0 through
 * Ds_Argument before acting.
 */
#include "Files/Support/DS_Priority.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Slots.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

namespace {

// Version written by WriteToString; ReadFromString also accepts the older 501 and picks its
// reading mode from the version and the legacy flag.
constexpr int32_t kPriorityVersion = 502;
constexpr int32_t kPriorityVersionOld = 501;

}  // namespace

// Starts empty with no arrays; storage is first allocated by Add or ReadFromString.
CDS_Priority::CDS_Priority()
    : m_count(0), m_valueCapacity(0), m_pValues(nullptr), m_priorityCapacity(0), m_pPriorities(nullptr)
{
}

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Clear()
{
    // DsSlots_Free is given each array's own capacity, so every slot up to capacity is handled,
    // not only the first m_count.
    DsSlots_Free(m_pValues, m_valueCapacity);
    DsSlots_Free(m_pPriorities, m_priorityCapacity);
    // The pointers and capacities are zeroed so the next Add grows from nothing instead of reusing
    // freed arrays.
    m_pValues = nullptr;
    m_pPriorities = nullptr;
    m_valueCapacity = 0;
    m_priorityCapacity = 0;
    m_count = 0;
}

void CDS_Priority::Copy(const CDS_Priority* other)
{
    // Copying a queue onto itself or from null does nothing.
    if (other == this || !other) return;
    // The slots beyond the other queue's capacity are released before the arrays are resized down
    // to that capacity. For example, with 32 slots here and 16 there, slots 16 to 31 are released,
    // then both arrays become 16 long.
    if (m_valueCapacity > other->m_valueCapacity)
        DsSlots_Release(m_pValues, other->m_valueCapacity, m_valueCapacity);
    if (m_priorityCapacity > other->m_priorityCapacity)
        DsSlots_Release(m_pPriorities, other->m_priorityCapacity, m_priorityCapacity);
    m_pValues = DsSlots_Resize(m_pValues, m_valueCapacity, other->m_valueCapacity);
    m_pPriorities = DsSlots_Resize(m_pPriorities, m_priorityCapacity, other->m_priorityCapacity);
    m_valueCapacity = other->m_valueCapacity;
    m_priorityCapacity = other->m_priorityCapacity;
    // Every slot up to capacity is assigned, not just up to the count, so the spare slots mirror
    // the other queue's as well.
    for (int32_t i = 0; i < m_valueCapacity; ++i) RValue_Assign(&m_pValues[i], &other->m_pValues[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i) RValue_Assign(&m_pPriorities[i], &other->m_pPriorities[i]);
    m_count = other->m_count;
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    // Taken first: either may be an entry of this queue.
    RValue v, p;
    RValue_Copy(&v, value);
    RValue_Copy(&p, priority);
    // Both arrays grow when either is full, and both take the same new size: with a count of 16
    // and capacities of 16, both become 32.
    if (m_count >= m_valueCapacity || m_count >= m_priorityCapacity) {
        int32_t grown = m_count + 16;
        m_pValues = DsSlots_Resize(m_pValues, m_valueCapacity, grown);
        m_pPriorities = DsSlots_Resize(m_pPriorities, m_priorityCapacity, grown);
        m_valueCapacity = grown;
        m_priorityCapacity = grown;
    }
    // The target slot is released before the held copy is moved in, so whatever it still held is
    // not leaked.
    RValue_Release(&m_pValues[m_count]);
    RValue_Move(&m_pValues[m_count], &v);
    RValue_Release(&m_pPriorities[m_count]);
    RValue_Move(&m_pPriorities[m_count], &p);
    ++m_count;
}

int CDS_Priority::FindValueIndex(const RValue* value) const
{
    // Linear scan with CompareValues at DsPrecision; the lowest matching index is returned, or -1
    // when none matches.
    for (int32_t i = 0; i < m_count; ++i)
        if (CompareValues(&m_pValues[i], value, DsPrecision) == 0) return i;
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority)
{
    int i = FindValueIndex(value);
    // With no matching value nothing changes; only the first match is updated.
    if (i >= 0) RValue_Assign(&m_pPriorities[i], priority);
}

RValue* CDS_Priority::FindPriority(const RValue* value)
{
    int i = FindValueIndex(value);
    // The pointer points into the priority array, so a later Add that grows the arrays or a
    // removal that moves pairs can change what it points at.
    return i >= 0 ? &m_pPriorities[i] : nullptr;
}

// The caller guarantees that i lies between 0 and m_count - 1. The pair is released, then the last
// pair is moved into the gap: with a count of 5, removing pair 1 moves pair 4 into slot 1 and
// leaves a count of 4. When i is the last pair it is only released.
void CDS_Priority::RemoveAt(int i)
{
    RValue_Release(&m_pValues[i]);
    RValue_Release(&m_pPriorities[i]);
    int32_t last = m_count - 1;
    if (i != last) {
        RValue_Move(&m_pValues[i], &m_pValues[last]);
        RValue_Move(&m_pPriorities[i], &m_pPriorities[last]);
    }
    --m_count;
}

void CDS_Priority::DeleteValue(const RValue* value)
{
    int i = FindValueIndex(value);
    if (i >= 0) RemoveAt(i);
}

int CDS_Priority::ExtremeIndex(int sign) const
{
    if (m_count <= 0) return -1;
    int a = 0;
    for (int32_t i = 1; i < m_count; ++i)
        if (CompareValues(&m_pPriorities[i], &m_pPriorities[a], DsPrecision) == sign) a = i;
    return a;
}

RValue* CDS_Priority::FindMin()
{
    int a = ExtremeIndex(-1);
    // The pointer points into the value array and is valid only until the queue next changes.
    return a >= 0 ? &m_pValues[a] : nullptr;
}

RValue* CDS_Priority::FindMax()
{
    int a = ExtremeIndex(1);
    return a >= 0 ? &m_pValues[a] : nullptr;
}

void CDS_Priority::DeleteMin(RValue* result)
{
    RValue_SetReal(result, 0.0);
    int a = ExtremeIndex(-1);
    if (a < 0) return;
    // The caller's earlier contents, now real 0, are released before the value is moved in over
    // them.
    RValue_Release(result);
    RValue_Move(result, &m_pValues[a]);  // handed over whole, then the pair goes
    // RemoveAt releases slot a, which is why the value has already been moved out of it.
    RemoveAt(a);
}

void CDS_Priority::DeleteMax(RValue* result)
{
    RValue_SetReal(result, 0.0);
    // Mirrors DeleteMin, with sign 1 choosing the greatest priority.
    int a = ExtremeIndex(1);
    if (a < 0) return;
    RValue_Release(result);
    RValue_Move(result, &m_pValues[a]);
    RemoveAt(a);
}

void CDS_Priority::WriteToString(char** text) const
{
    CStream s(0);
    s.WriteInteger(kPriorityVersion);
    s.WriteInteger(m_count);
    // All priorities come first, then all values; with a count of 2 the stream is 502, 2, p0, p1,
    // v0, v1 before the hex conversion.
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&s, &m_pPriorities[i]);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&s, &m_pValues[i]);
    Stream_ToHex(&s, text);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy)
{
    DsTextReader in(text);
    int32_t version = 0, count = 0;
    if (!in.Int(&version) || (version != kPriorityVersion && version != kPriorityVersionOld)) return false;
    // Every pair takes at least two kind words: a count the text cannot hold
    // (or a negative one) is refused before anything is allocated, and the
    // pairs are read into new arrays so that a bad text changes nothing.
    if (!in.Count(&count, 8)) return false;
    // The reading mode depends on whether the version is the older 501 and whether the legacy flag
    // is set.
    int mode = DsText_Mode(version, kPriorityVersionOld, legacy);
    RValue* priorities = nullptr;
    RValue* values = nullptr;
    // Priorities are read before values to match the order in which WriteToString writes them.
    if (!in.Values(count, mode, &priorities)) return false;
    if (!in.Values(count, mode, &values)) {
        // If the values fail to read, the priorities already read are freed, so nothing leaks and
        // the queue stays as it was.
        DsSlots_Free(priorities, count);
        return false;
    }
    // The old contents are dropped only after both arrays have been read; both capacities then
    // equal the count, so the next Add grows the arrays to count + 16.
    Clear();
    m_pPriorities = priorities;
    m_pValues = values;
    m_priorityCapacity = count;
    m_valueCapacity = count;
    m_count = count;
    return true;
}

void CDS_Priority::Mark(uint8_t* buffer, int32_t length)
{
    // The walk runs to each capacity, not to the count, so values left in spare slots are marked
    // as well.
    for (int32_t i = 0; i < m_valueCapacity; ++i) DsValue_Mark(&m_pValues[i], buffer, length);
    for (int32_t i = 0; i < m_priorityCapacity; ++i) DsValue_Mark(&m_pPriorities[i], buffer, length);
}

// --- Pool access --------------------------------------------------------------------------

CDS_Priority* DsPriority_Get(int id) { return g_DsPriorityPool.Get(id); }

void DsPriority_FreeAll()
{
    // Each id is taken out of the pool and its queue deleted before the slot array itself is
    // freed.
    for (int32_t id = 0; id < g_DsPriorityPool.count; ++id) delete g_DsPriorityPool.Take(id);
    g_DsPriorityPool.FreeSlots();
}

namespace {


void ReturnCopy(RValue* result, const RValue* value)
{
    // A found entry is copied with RValue_Assign; a null pointer, for an empty queue or an unknown
    // value, gives undefined.
    if (value)
        RValue_Assign(result, value);
    else
        RValue_SetUndefined(result);
}

}  // namespace

// --- Built-ins ----------------------------------------------------------------------------
//
// Argument 0 is the queue id (an int32, validated against the pool); on a bad
// id nothing changes and the result is undefined.

void F_DsPriorityCreate(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The new queue's pool id is the result, as a real.
    RValue_SetReal(result, double(g_DsPriorityPool.Add(new CDS_Priority())));
}

void F_DsPriorityDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    Ds_DestroyArgument(g_DsPriorityPool, argc, args, "ds_priority_destroy");
}

void F_DsPriorityClear(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 1, args, "ds_priority_clear")) queue->Clear();
}

void F_DsPriorityCopy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    Ds_CopyArgument(g_DsPriorityPool, argc, args, "ds_priority_copy");
}

void F_DsPrioritySize(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 1, args, "ds_priority_size"))
        RValue_SetReal(result, double(queue->Size()));
}

void F_DsPriorityEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 1, args, "ds_priority_empty"))
        RValue_SetReal(result, queue->Empty() ? 1.0 : 0.0);
}

void F_DsPriorityAdd(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // Argument 1 is the value and argument 2 is its priority.
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 3, args, "ds_priority_add"))
        queue->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 3, args, "ds_priority_change_priority"))
        queue->ChangePriority(&args[1], &args[2]);
}

void F_DsPriorityFindPriority(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 2, args, "ds_priority_find_priority"))
        ReturnCopy(result, queue->FindPriority(&args[1]));
}

void F_DsPriorityDeleteValue(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 2, args, "ds_priority_delete_value"))
        queue->DeleteValue(&args[1]);
}

void F_DsPriorityDeleteMin(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // DeleteMin fills the result itself: real 0 for an empty queue, otherwise the removed value.
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 1, args, "ds_priority_delete_min"))
        queue->DeleteMin(result);
}

void F_DsPriorityFindMin(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 1, args, "ds_priority_find_min"))
        ReturnCopy(result, queue->FindMin());
}

void F_DsPriorityDeleteMax(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 1, args, "ds_priority_delete_max"))
        queue->DeleteMax(result);
}

void F_DsPriorityFindMax(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 1, args, "ds_priority_find_max"))
        ReturnCopy(result, queue->FindMax());
}

void F_DsPriorityWrite(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 1, args, "ds_priority_write"))
        Ds_WriteResult(queue, result);
}

void F_DsPriorityRead(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Priority* queue = Ds_Argument(g_DsPriorityPool, argc, 2, args, "ds_priority_read");
    if (!queue) return;
    const char* text = DsText_Argument(args, 1);
    // A missing text argument leaves the queue unchanged.
    if (!text) return;
    // The legacy flag of this reader is a boolean (a real counts above 0.5).
    bool legacy = argc > 2 && Argument_GetBool(args, 2);
    queue->ReadFromString(text, legacy);
}
