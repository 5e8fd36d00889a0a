#pragma once
// ds_queue: a first-in, first-out list of values in slots head to tail - 1
// of a block of `capacity` slots.  Slots before the head keep the values
// already dequeued until a compaction or an enqueue overwrites them; slots
// from the tail on are spare.  0 <= head <= tail <= capacity always holds.
//
// The cross-thread script-call queue keeps its calls in one queue through
// the C functions below, which hold the queue pool's lock; so do creating
// and destroying queues.  Every other queue operation runs on the main
// thread without locks.

#include <cstdint>

#include "Files/Code/RValue.h"

class CDS_Queue {
public:
    CDS_Queue();
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    // Stores a copy at the tail (the capacity becomes tail + 16 when full).
    void Enqueue(const RValue* value);
    // Null when empty.  Else the head moves on; after at least 16 dequeues,
    // once the head has passed half the tail, the remaining values are
    // copied down to the start of the block.  Gives the dequeued slot, which
    // lies outside the live values and keeps the value until overwritten.
    RValue* Dequeue();
    // The oldest and the newest value; null when empty.
    RValue* Head();
    RValue* Tail();
    bool Empty() const { return m_head == m_tail; }
    int Size() const { return m_tail - m_head; }
    // Head and tail 0, every slot released and left undefined, capacity 0;
    // the block stays and is reused by the next enqueue.
    void Clear();
    // Tail, head, capacity and every slot become the other's; a null other
    // clears this queue, the queue itself changes nothing.
    void Copy(const CDS_Queue* other);

    // The hex text form of the whole storage: int32 202, int32 tail, int32
    // head, int32 capacity, then every slot 0 to capacity - 1.
    void WriteToString(char** text) const;
    // Reads a text of version 202 (current form), 201 (older typed form) or,
    // with the legacy flag, either in the oldest form: the queue then has the
    // text's tail, head, capacity and slots.  False, with the queue
    // unchanged, for another version, malformed text or positions that do
    // not satisfy 0 <= head <= tail <= slot count.
    bool ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* buffer, int32_t length);

    int32_t m_tail;
    int32_t m_head;
    int32_t m_capacity;
    RValue* m_pSlots;

private:
    // Slots the block holds (at least the capacity; a clear keeps them).
    int32_t m_allocated;
};

// The live queue of an id, or null.
CDS_Queue* DsQueue_Get(int id);

// C functions of the cross-thread script-call queue.  Each works as the
// built-in it names (a bad id is reported as there); a negative id does
// nothing.
int DsQueue_Create();  // ds_queue_create
struct DsQueueEntry {
    double real;
    const char* text;  // enqueued as a string when not null, else the real
};
struct DsQueuePointerEntry {
    double real;
    void* pointer;  // enqueued as a pointer when not null, else the real
};
void DsQueue_EnqueueEntryArray(int id, int count, const DsQueueEntry* entries);
void DsQueue_EnqueuePointerEntryArray(int id, int count, const DsQueuePointerEntry* entries);
// The same with the entries as arguments: per entry a double and a const
// char* (or a void*), exactly these types.
void DsQueue_EnqueueEntries(int id, int count, ...);
void DsQueue_EnqueuePointerEntries(int id, int count, ...);
// ds_queue_dequeue into `out` (released first; undefined when empty).
void DsQueue_Dequeue(int id, RValue* out);
// ds_queue_size as an integer (0 for a negative id).
int DsQueue_Size(int id);
void DsQueue_Clear(int id);  // ds_queue_clear
