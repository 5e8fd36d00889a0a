#pragma once
// Worker threads.  (The ring buffer that carries captured audio is in
// Platform/RingBuffer.h.)

#include <pthread.h>

#include <cstdint>

#include "Platform/Mutex.h"
#include "Platform/RingBuffer.h"

struct Thread;
typedef void* (*ThreadRoutine)(Thread* thread);

struct Thread {
    pthread_t handle;
    int creationResult;          // 0 on success
    volatile bool running;       // from the start request until the routine returned
    void* userData;
    ThreadRoutine routine;
};

bool Thread_Start(Thread* thread, ThreadRoutine routine, void* userData);
void Thread_Join(Thread* thread);
// Sleeps 0..999 milliseconds; other values return at once.
void Thread_Sleep(int milliseconds);

