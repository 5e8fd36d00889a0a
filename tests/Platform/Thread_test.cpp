#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/Mutex.h"
#include "Platform/Thread.h"

namespace {

TEST(Mutex, RecursiveLockBlocksOthersUntilLastUnlock)
{
    Mutex m("test");
    ASSERT_TRUE(m.Lock());
    ASSERT_TRUE(m.Lock());
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        m.Lock();
        acquired = true;
        m.Unlock();
    });
    m.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(acquired) << "one unlock of two leaves the mutex held";
    m.Unlock();
    other.join();
    EXPECT_TRUE(acquired);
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
