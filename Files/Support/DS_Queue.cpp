#include "Files/Support/DS_Queue.h"

#include <cmath>
#include <cstdarg>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Slots.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace {

constexpr int32_t kQueueVersion = 202;
constexpr int32_t kQueueVersionOld = 201;

// Guards the queue pool's slot array: the cross-thread script-call queue
// creates and fills its queue from other threads while the main thread may
// create or destroy queues (which can move the slot array).
Mutex& PoolMutex()
{
    static Mutex mutex("DsQueuePool");
    return mutex;
}

}  // namespace

CDS_Queue::CDS_Queue() : m_tail(0), m_head(0), m_capacity(0), m_pSlots(nullptr), m_allocated(0) {}

CDS_Queue::~CDS_Queue()
{
    Clear();
    MEM_FREE(m_pSlots);
}

void CDS_Queue::Enqueue(const RValue* value)
{
    RValue held;
    RValue_Copy(&held, value);  // taken first: the value may be a slot of this queue
    if (m_tail >= m_capacity) {
        int32_t grown = m_tail + 16;
        if (grown > m_allocated) {
            m_pSlots = DsSlots_Resize(m_pSlots, m_allocated, grown);
            m_allocated = grown;
        }
        m_capacity = grown;
    }
    RValue_Release(&m_pSlots[m_tail]);
    RValue_Move(&m_pSlots[m_tail], &held);
    ++m_tail;
}

RValue* CDS_Queue::Dequeue()
{
    if (m_head == m_tail) return nullptr;
    int32_t h = m_head++;
    if (h > 15 && h >= m_tail / 2) {
        // Compaction: the live values move to the front.  The targets lie
        // below their sources, so copying upward never reads a slot already
        // overwritten, and slot h ends at or beyond the new tail.
        int32_t live = m_tail - (h + 1);
        for (int32_t i = 0; i < live; ++i) RValue_Assign(&m_pSlots[i], &m_pSlots[h + 1 + i]);
        m_tail = live;
        m_head = 0;
    }
    return &m_pSlots[h];
}

RValue* CDS_Queue::Head() { return m_head == m_tail ? nullptr : &m_pSlots[m_head]; }

RValue* CDS_Queue::Tail() { return m_head == m_tail ? nullptr : &m_pSlots[m_tail - 1]; }

void CDS_Queue::Clear()
{
    DsSlots_Release(m_pSlots, 0, m_allocated);
    m_tail = 0;
    m_head = 0;
    m_capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* other)
{
    if (other == this) return;
    if (!other) {
        Clear();
        return;
    }
    DsSlots_Release(m_pSlots, other->m_capacity, m_allocated);
    if (other->m_capacity > m_allocated) {
        m_pSlots = DsSlots_Resize(m_pSlots, m_allocated, other->m_capacity);
        m_allocated = other->m_capacity;
    }
    for (int32_t i = 0; i < other->m_capacity; ++i) RValue_Assign(&m_pSlots[i], &other->m_pSlots[i]);
    m_tail = other->m_tail;
    m_head = other->m_head;
    m_capacity = other->m_capacity;
}

void CDS_Queue::WriteToString(char** text) const
{
    CStream s(0);
    s.WriteInteger(kQueueVersion);
    s.WriteInteger(m_tail);
    s.WriteInteger(m_head);
    s.WriteInteger(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) WriteValue(&s, &m_pSlots[i]);
    Stream_ToHex(&s, text);
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy)
{
    DsTextReader in(text);
    int32_t version = 0, tail = 0, head = 0, count = 0;
    if (!in.Int(&version) || (version != kQueueVersion && version != kQueueVersionOld)) return false;
    if (!in.Int(&tail) || !in.Int(&head) || !in.Int(&count)) return false;
    // Positions outside the slots read would let later operations reach
    // outside the storage: such a text is refused.
    if (head < 0 || head > tail || tail > count) return false;
    RValue* slots = nullptr;
    if (!in.Values(count, DsText_Mode(version, kQueueVersionOld, legacy), &slots)) return false;
    Clear();
    MEM_FREE(m_pSlots);
    m_pSlots = slots;
    m_allocated = count;
    m_capacity = count;
    m_tail = tail;
    m_head = head;
    return true;
}

void CDS_Queue::Mark(uint8_t* buffer, int32_t length)
{
    for (int32_t i = 0; i < m_capacity; ++i) DsValue_Mark(&m_pSlots[i], buffer, length);
}

// --- Pool access --------------------------------------------------------------------------

CDS_Queue* DsQueue_Get(int id) { return g_DsQueuePool.Get(id); }

void DsQueue_FreeAll()
{
    MutexLock lock(PoolMutex());
    for (int32_t id = 0; id < g_DsQueuePool.count; ++id) delete g_DsQueuePool.Take(id);
    g_DsQueuePool.FreeSlots();
}

// --- Built-ins ----------------------------------------------------------------------------
//
// Argument 0 is the queue id (an int32, validated against the pool); value
// results are copies with the whole kind word.

void F_DsQueueCreate(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    int id;
    {
        MutexLock lock(PoolMutex());
        id = g_DsQueuePool.Add(new CDS_Queue());
    }
    RValue_SetReal(result, double(id));
}

void F_DsQueueDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 1, "ds_queue_destroy")) return;
    CDS_Queue* queue;
    {
        MutexLock lock(PoolMutex());
        queue = g_DsQueuePool.Take(Argument_GetInt32(args, 0));
    }
    // An id whose queue was already destroyed is reported as well.
    if (!queue) {
        Ds_ReportBadIndex();
        return;
    }
    delete queue;
}

void F_DsQueueClear(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Queue* queue = Ds_Argument(g_DsQueuePool, argc, 1, args, "ds_queue_clear")) queue->Clear();
}

void F_DsQueueCopy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    Ds_CopyArgument(g_DsQueuePool, argc, args, "ds_queue_copy");
}

void F_DsQueueSize(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Queue* queue = Ds_Argument(g_DsQueuePool, argc, 1, args, "ds_queue_size"))
        RValue_SetReal(result, double(queue->Size()));
}

void F_DsQueueEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Queue* queue = Ds_Argument(g_DsQueuePool, argc, 1, args, "ds_queue_empty"))
        RValue_SetReal(result, queue->Empty() ? 1.0 : 0.0);
}

void F_DsQueueEnqueue(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // With the id alone nothing happens and nothing is reported.
    if (argc < 2) return;
    CDS_Queue* queue = Ds_Checked(g_DsQueuePool, Argument_GetInt32(args, 0));
    if (!queue) return;
    for (int i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}

namespace {

// ds_queue_dequeue, ds_queue_head and ds_queue_tail: a copy of the slot the
// queue gives, or undefined for an empty queue.
void GiveSlot(RValue* (CDS_Queue::*take)(), RValue* result, int argc, RValue* args, const char* name)
{
    CDS_Queue* queue = Ds_Argument(g_DsQueuePool, argc, 1, args, name);
    if (!queue) return;
    if (RValue* slot = (queue->*take)())
        RValue_Assign(result, slot);
    else
        RValue_SetUndefined(result);
}

}  // namespace

void F_DsQueueDequeue(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    GiveSlot(&CDS_Queue::Dequeue, result, argc, args, "ds_queue_dequeue");
}

void F_DsQueueHead(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    GiveSlot(&CDS_Queue::Head, result, argc, args, "ds_queue_head");
}

void F_DsQueueTail(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    GiveSlot(&CDS_Queue::Tail, result, argc, args, "ds_queue_tail");
}

void F_DsQueueWrite(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Queue* queue = Ds_Argument(g_DsQueuePool, argc, 1, args, "ds_queue_write")) Ds_WriteResult(queue, result);
}

void F_DsQueueRead(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Queue* queue = Ds_Argument(g_DsQueuePool, argc, 2, args, "ds_queue_read"))
        Ds_ReadArgument(queue, argc, args);
}

// --- C functions of the cross-thread script-call queue -------------------------------------

int DsQueue_Create()
{
    RValue result = RValue_MakeUndefined();
    F_DsQueueCreate(&result, nullptr, nullptr, 0, nullptr);
    return int(result.val);
}

namespace {

// Enqueues one value through the built-in under the pool's lock.
void EnqueueLocked(int id, RValue* value)
{
    RValue args[2];
    args[0] = RValue_MakeReal(double(id));
    RValue_Move(&args[1], value);
    RValue unused = RValue_MakeUndefined();
    F_DsQueueEnqueue(&unused, nullptr, nullptr, 2, args);
    RValue_Release(&args[1]);
}

// An entry of the script-call queue: a string when it has a text, else the
// real.
RValue EntryValue(double real, const char* text)
{
    RValue v = RValue_MakeReal(real);
    if (text) RValue_SetString(&v, text);
    return v;
}

// A pointer entry: the pointer when there is one, else the real.
RValue PointerEntryValue(double real, void* pointer)
{
    return pointer ? RValue_MakePtr(pointer) : RValue_MakeReal(real);
}

// Enqueues `count` values, value(i) each, under the pool's lock; a negative
// id does nothing.
template <class Value>
void EnqueueEach(int id, int count, Value value)
{
    if (id < 0) return;
    MutexLock lock(PoolMutex());
    for (int i = 0; i < count; ++i) {
        RValue v = value(i);
        EnqueueLocked(id, &v);
    }
}

}  // namespace

void DsQueue_EnqueueEntryArray(int id, int count, const DsQueueEntry* entries)
{
    EnqueueEach(id, entries ? count : 0, [&](int i) { return EntryValue(entries[i].real, entries[i].text); });
}

void DsQueue_EnqueuePointerEntryArray(int id, int count, const DsQueuePointerEntry* entries)
{
    EnqueueEach(id, entries ? count : 0, [&](int i) { return PointerEntryValue(entries[i].real, entries[i].pointer); });
}

void DsQueue_EnqueueEntries(int id, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    EnqueueEach(id, count, [&](int) {
        double real = va_arg(ap, double);
        return EntryValue(real, va_arg(ap, const char*));
    });
    va_end(ap);
}

void DsQueue_EnqueuePointerEntries(int id, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    EnqueueEach(id, count, [&](int) {
        double real = va_arg(ap, double);
        return PointerEntryValue(real, va_arg(ap, void*));
    });
    va_end(ap);
}

void DsQueue_Dequeue(int id, RValue* out)
{
    if (id < 0) return;
    MutexLock lock(PoolMutex());
    RValue arg = RValue_MakeReal(double(id));
    F_DsQueueDequeue(out, nullptr, nullptr, 1, &arg);
}

int DsQueue_Size(int id)
{
    if (id < 0) return 0;
    MutexLock lock(PoolMutex());
    RValue arg = RValue_MakeReal(double(id));
    RValue result = RValue_MakeReal(0.0);
    F_DsQueueSize(&result, nullptr, nullptr, 1, &arg);
    return Real_TruncInt32(std::nearbyint(result.val));
}

void DsQueue_Clear(int id)
{
    if (id < 0) return;
    MutexLock lock(PoolMutex());
    RValue arg = RValue_MakeReal(double(id));
    RValue unused = RValue_MakeUndefined();
    F_DsQueueClear(&unused, nullptr, nullptr, 1, &arg);
}
