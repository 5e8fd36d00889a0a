#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "support/Wait.h"

namespace {

TEST(Mutex, RecursiveLockBlocksOthersUntilLastUnlock)
{
    Mutex m("test");
    ASSERT_TRUE(m.Lock());
    ASSERT_TRUE(m.Lock());
    m.Unlock();
    // Another thread asks for the mutex after one unlock of two: it must go
    // to sleep in Lock (a thread merely not scheduled yet is runnable, not
    // asleep), and only the last unlock lets it through.
    std::atomic<int> tid{0};
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        tid = int(gettid());
        m.Lock();
        acquired = true;
        m.Unlock();
    });
    ASSERT_TRUE(RunnerTest::WaitUntil([&] { return tid != 0 && (RunnerTest::ThreadIsBlocked(tid) || acquired); }))
        << "the other thread neither blocked nor took the mutex";
    EXPECT_FALSE(acquired) << "one unlock of two leaves the mutex held";
    m.Unlock();
    ASSERT_TRUE(RunnerTest::WaitUntil([&] { return acquired.load(); })) << "the last unlock lets the other thread in";
    other.join();
}

TEST(Thread, StartRunsRoutineOnceWithItsRecord)
{
    static std::atomic<int> calls;
    static Thread* seen;
    calls = 0;
    Thread t{};
    int data = 42;
    ASSERT_TRUE(Thread_Start(&t, [](Thread* self) -> void* {
        seen = self;
        calls++;
        return self->userData;
    }, &data));
    EXPECT_EQ(t.creationResult, 0);
    Thread_Join(&t);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &t);
    EXPECT_EQ(t.userData, &data);
    EXPECT_FALSE(t.running);
}

TEST(Thread, SleepRangeAndRingBufferSetUp)
{
    auto start = std::chrono::steady_clock::now();
    Thread_Sleep(0);
    Thread_Sleep(1000);  // out of range: refused, returns at once
    Thread_Sleep(-5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    start = std::chrono::steady_clock::now();
    Thread_Sleep(16);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));

    RingBuffer ring;
    RingBuffer_Init(&ring, 4096);
    EXPECT_EQ(ring.capacity, 4096);
    EXPECT_EQ(ring.readPos, 0);
    EXPECT_EQ(ring.writePos, 0);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(ring.data[i], 0);
    ASSERT_TRUE(ring.lock->Lock());
    ring.lock->Unlock();
    RingBuffer_Free(&ring);
    EXPECT_EQ(ring.data, nullptr);
}

}  // namespace
