/*
 * Write and Read each take the ring's mutex and clamp the length to the free or waiting bytes.
 * They then pass the copy to Copy, which splits it at the end of the storage and advances the
 * matching position.
 */
#include "Platform/RingBuffer.h"

#include <algorithm>
#include <cstring>

#include "Platform/MemoryManager.h"

RingBuffer::RingBuffer(int size) { RingBuffer_Init(this, size); }

RingBuffer::~RingBuffer() { RingBuffer_Free(this); }

void RingBuffer_Init(RingBuffer* ring, int capacity)
{
    ring->data = static_cast<uint8_t*>(MEM_ALLOC(size_t(capacity), true));
    // A failed or zero-size allocation leaves capacity 0, so both counts are 0 and Copy is never
    // reached.
    ring->capacity = ring->data ? capacity : 0;
    ring->writePos = 0;
    ring->readPos = 0;
    ring->lock = new Mutex("QKRingBufferMutex");
}

void RingBuffer_Free(RingBuffer* ring)
{
    MEM_FREE(ring->data);
    ring->data = nullptr;
    ring->capacity = 0;
    ring->writePos = ring->readPos = 0;
    delete ring->lock;
    ring->lock = nullptr;
}

namespace {

// Both counts are 0 for a ring without bytes (capacity 0).
int Readable(const RingBuffer* r) { return r->capacity > 0 ? (r->writePos + r->capacity - r->readPos) % r->capacity : 0; }
// Capacity 8, read at 2, write at 6: (2 + 8 - 6 - 1) % 8 = 3 free bytes, which keeps one gap
// before the read position.
int Writable(const RingBuffer* r) { return r->capacity > 0 ? (r->readPos + r->capacity - r->writePos - 1) % r->capacity : 0; }

// Copies n bytes between the ring at *pos and flat memory, continuing at the
// start of the ring when its end is reached; moves *pos on.
void Copy(RingBuffer* r, int* pos, uint8_t* flat, int n, bool intoRing)
{
    // Capacity 8, position 6, five bytes: two go at 6 and 7, three at 0, and the position ends at
    // 3.
    int first = std::min(n, r->capacity - *pos);
    if (intoRing) {
        memcpy(r->data + *pos, flat, size_t(first));
        memcpy(r->data, flat + first, size_t(n - first));
    } else {
        memcpy(flat, r->data + *pos, size_t(first));
        memcpy(flat + first, r->data, size_t(n - first));
    }
    *pos = (*pos + n) % r->capacity;
}

}  // namespace

int RingBuffer::ReadableBytes()
{
    MutexLock held(*lock);
    return Readable(this);
}

int RingBuffer::WritableBytes()
{
    MutexLock held(*lock);
    return Writable(this);
}

int RingBuffer::Write(const void* source, int length)
{
    MutexLock held(*lock);
    // A negative length counts as 0.
    int n = std::min(std::max(length, 0), Writable(this));
    if (n > 0) Copy(this, &writePos, static_cast<uint8_t*>(const_cast<void*>(source)), n, true);
    return n;
}

int RingBuffer::Read(void* destination, int length)
{
    MutexLock held(*lock);
    int n = std::min(std::max(length, 0), Readable(this));
    if (n > 0) Copy(this, &readPos, static_cast<uint8_t*>(destination), n, false);
    return n;
}
