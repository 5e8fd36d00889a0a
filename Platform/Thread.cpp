#include "Platform/Thread.h"

#include <ctime>


static void* ThreadEntry(void* arg)
{
    Thread* t = static_cast<Thread*>(arg);
    void* result = t->routine(t);
    __atomic_store_n(&t->running, false, __ATOMIC_RELEASE);
    return result;
}

bool Thread_Start(Thread* thread, ThreadRoutine routine, void* userData)
{
    thread->userData = userData;
    thread->routine = routine;
    thread->running = true;
    thread->creationResult = pthread_create(&thread->handle, nullptr, ThreadEntry, thread);
    if (thread->creationResult != 0) {
        thread->running = false;
        return false;
    }
    return true;
}

void Thread_Join(Thread* thread) { pthread_join(thread->handle, nullptr); }

void Thread_Sleep(int milliseconds)
{
    // The system call refuses more than 999,999,999 ns or a negative value, as
    // the callers expect (they pass at most 16).
    timespec ts{0, long(milliseconds) * 1000000L};
    nanosleep(&ts, nullptr);
}
