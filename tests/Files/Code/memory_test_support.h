#pragma once
// Counting the memory manager's blocks: a leak shows as more blocks handed
// out, a double free as fewer.  Pooled blocks are invisible to
// AddressSanitizer and LeakSanitizer, so tests that must show that nothing is
// lost compare two snapshots.

#include <gtest/gtest.h>

#include <cstdint>

#include "Platform/MemoryManager.h"

struct MemorySnapshot {
    int64_t handedOut[5];
    int64_t largeBlocks;
};

inline MemorySnapshot TakeMemorySnapshot()
{
    MemoryStats s;
    MemoryManager::GetStats(s);
    MemorySnapshot m;
    for (int i = 0; i < 5; ++i) m.handedOut[i] = s.classes[i].handedOut;
    m.largeBlocks = s.largeBlocks;
    return m;
}

// Expects as many blocks of every size as `before` had.
inline void ExpectSameBlocks(const MemorySnapshot& before, const MemorySnapshot& after)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(after.handedOut[i], before.handedOut[i]) << "blocks of size class " << (8 << i);
    EXPECT_EQ(after.largeBlocks, before.largeBlocks) << "large blocks";
}
