/*
 * Tests a byte ring that keeps one slot of its storage empty, so a ring of size 8 holds 7 bytes.
 * Write and Read return how many bytes moved, clipped to the free or readable space. A second test
 * runs a writer and a reader thread at once and checks that every byte arrives once and in order.
 */
#include "Platform/RingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

TEST(RingBuffer, HoldsOneByteLessThanItsSizeAndWrapsInOrder)
{
    RingBuffer ring(8);
    EXPECT_EQ(ring.WritableBytes(), 7);
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Ten bytes are offered; only the seven free slots take them.
    EXPECT_EQ(ring.Write(bytes, 10), 7) << "bytes beyond the free space are dropped";
    EXPECT_EQ(ring.ReadableBytes(), 7);
    EXPECT_EQ(ring.WritableBytes(), 0);
    uint8_t out[10] = {};
    EXPECT_EQ(ring.Read(out, 5), 5);
    EXPECT_EQ(out[4], 5);
    // Across the end of the storage.
    EXPECT_EQ(ring.Write(bytes + 7, 3), 3);
    EXPECT_EQ(ring.ReadableBytes(), 5);
    EXPECT_EQ(ring.Read(out, 10), 5);
    const uint8_t want[5] = {6, 7, 8, 9, 10};
    EXPECT_EQ(memcmp(out, want, 5), 0);
    EXPECT_EQ(ring.Read(out, 3), 0);
    // A negative count writes nothing.
    EXPECT_EQ(ring.Write(bytes, -1), 0);
}

TEST(RingBuffer, ConcurrentWriterAndReaderSeeEveryByteOnce)
{
    // Storage, write and read sizes of 97, 13 and 31 make wraps fall at shifting offsets. The %
    // 251 pattern does not repeat with the ring's period.
    RingBuffer ring(97);
    constexpr int kTotal = 50000;
    std::thread writer([&] {
        uint8_t chunk[13];
        int next = 0;
        while (next < kTotal) {
            int n = std::min(13, kTotal - next);
            for (int i = 0; i < n; ++i) chunk[i] = uint8_t((next + i) % 251);
            next += ring.Write(chunk, n);
        }
    });
    int seen = 0;
    bool inOrder = true;
    uint8_t buf[31];
    while (seen < kTotal) {
        int n = ring.Read(buf, 31);
        for (int i = 0; i < n; ++i) inOrder = inOrder && buf[i] == uint8_t((seen + i) % 251);
        seen += n;
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.ReadableBytes(), 0);
}

}  // namespace
