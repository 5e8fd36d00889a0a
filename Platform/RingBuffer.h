#pragma once
// A byte ring buffer with its own lock: one thread writes (the audio input
// callback), another reads (the audio tick).  It holds at most capacity - 1
// bytes, so that equal positions always mean empty.

#include <cstddef>
#include <cstdint>

#include "Platform/Mutex.h"

struct RingBuffer {
    Mutex* lock = nullptr;  // "QKRingBufferMutex"
    uint8_t* data = nullptr;
    int capacity = 0;
    int writePos = 0;
    int readPos = 0;

    RingBuffer() = default;
    explicit RingBuffer(int size);
    ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Bytes waiting to be read.
    int ReadableBytes();
    // Bytes that a write can take now.
    int WritableBytes();
    // Copies up to `length` bytes in (bytes beyond the free space are
    // dropped); the number copied.
    int Write(const void* source, int length);
    // Copies up to `length` waiting bytes out; the number copied.
    int Read(void* destination, int length);
};

// Allocates `capacity` zeroed bytes and the lock; both positions 0.
void RingBuffer_Init(RingBuffer* ring, int capacity);
// Frees the bytes and the lock (safe to call twice).
void RingBuffer_Free(RingBuffer* ring);
