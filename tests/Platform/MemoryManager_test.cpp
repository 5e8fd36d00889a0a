/*
 * Exercises the allocator through its macros and a stats snapshot. Requests of up to 128 bytes
 * come from pooled size classes and are not counted in the byte totals. Larger requests get a
 * 16-byte header just before the returned pointer, and their bytes and block counts are tracked.
 * Mapped requests place that header on a 2 MiB boundary. The allocator's state is shared by the
 * whole process, so each test takes a snapshot before it acts and checks differences rather than
 * absolute values. It also covers growth by realloc, freeing foreign blocks, peak tracking, the
 * record format of the memory log, and threads working at once.
 */
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace {

// Returns a copy of the allocator's counters, so two calls can be compared after the allocator has
// changed in between.
MemoryStats Stats()
{
    MemoryStats s;
    MemoryManager::GetStats(s);
    return s;
}

// Maps a class size to its slot in the classes array. Any other size falls to slot 4, which is
// where the 128-byte class is looked up.
int ClassIndex(uint32_t size)
{
    switch (size) {
    case 8: return 0;
    case 16: return 1;
    case 32: return 2;
    case 64: return 3;
    default: return 4;
    }
}

TEST(MemoryManager, RequestsGoToTheSmallestClassThatHoldsThem)
{
    // Each pair is a request and the class it must land in, taken at both edges of each class: 8
    // stays in 8, 9 moves to 16, 65 moves to 128.
    struct Case { size_t request; size_t cls; } cases[] = {
        {1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {128, 128},
    };
    for (const Case& c : cases) {
        MemoryStats before = Stats();
        void* p = MEM_ALLOC(c.request, false);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(MemoryManager::BlockSize(p), c.cls) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.cls, 0u) << "pooled blocks are aligned to their class";
        // IsAllocated answers true only for headered large blocks, so a pooled block reports
        // false.
        EXPECT_FALSE(MemoryManager::IsAllocated(p)) << c.request;
        MemoryStats after = Stats();
        EXPECT_EQ(after.totalBytes, before.totalBytes) << "pooled blocks are not counted in bytes";
        EXPECT_EQ(after.classes[ClassIndex(uint32_t(c.cls))].handedOut,
                  before.classes[ClassIndex(uint32_t(c.cls))].handedOut + 1);
        MEM_FREE(p);
    }
}

TEST(MemoryManager, LargeBlockCarriesHeaderAndIsCounted)
{
    MemoryStats before = Stats();
    void* p = MEM_ALLOC(129, true);
    ASSERT_NE(p, nullptr);
    // The 16-byte header holds four 32-bit words: the exact requested size, two fixed marker
    // values, and a zero word.
    const uint32_t* hdr = reinterpret_cast<const uint32_t*>(static_cast<char*>(p) - 16);
    EXPECT_EQ(hdr[0], 129u);
    EXPECT_EQ(hdr[1], 0xDEADC0DEu);
    EXPECT_EQ(hdr[2], 0xBAADB00Bu);
    EXPECT_EQ(hdr[3], 0u);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    // The true argument asks for cleared memory, so every requested byte must read as zero.
    for (int i = 0; i < 129; ++i) ASSERT_EQ(static_cast<unsigned char*>(p)[i], 0) << "clear flag";
    MemoryStats mid = Stats();
    // All three byte totals grow by the exact request (129), not by any rounded size.
    EXPECT_EQ(mid.totalBytes, before.totalBytes + 129);
    EXPECT_EQ(mid.totalBytes2, before.totalBytes2 + 129);
    EXPECT_EQ(mid.totalBytes3, before.totalBytes3 + 129);
    EXPECT_EQ(mid.largeBlocks, before.largeBlocks + 1);
    MEM_FREE(p);
    MemoryStats after = Stats();
    EXPECT_EQ(after.totalBytes, before.totalBytes);
    EXPECT_EQ(after.largeBlocks, before.largeBlocks);
}

// The advice flag ("hg") of the mapping that holds `p`, from /proc/self/smaps;
// empty when the mapping is not found.
std::string VmFlagsOf(const void* p)
{
    FILE* f = fopen("/proc/self/smaps", "r");
    if (!f) return {};
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    char line[512];
    bool inside = false;
    std::string flags;
    while (fgets(line, sizeof line, f)) {
        unsigned long from, to;
        char dash;
        // Each header line of smaps starts with a hex range "from-to". It decides whether the
        // VmFlags line that follows belongs to the mapping holding the address.
        if (sscanf(line, "%lx%c%lx", &from, &dash, &to) == 3 && dash == '-') {
            inside = at >= from && at < to;
        } else if (inside && strncmp(line, "VmFlags:", 8) == 0) {
            // The flags are kept with their leading space, which is why the caller searches for "
            // hg".
            flags = line + 8;
            break;
        }
    }
    fclose(f);
    return flags;
}

// Reads the kernel's transparent huge page mode. A missing file, an empty read, or "[never]"
// selected gives false, and the caller then skips the flag check.
bool HugePagesCanBeAdvised()
{
    FILE* f = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f) return false;
    char text[128] = {};
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    return n > 0 && strstr(text, "[never]") == nullptr;
}

TEST(MemoryManager, AMappedBlockIsALargeBlockOnHugePageBoundaries)
{
    MemoryStats before = Stats();
    // Slightly more than one and a half 2 MiB pages, and not a multiple of the page size, so it
    // cannot fill whole pages exactly.
    const size_t size = 3 * 1024 * 1024 + 5;
    char* p = static_cast<char*>(MEM_ALLOC_MAPPED(size));
    ASSERT_NE(p, nullptr);
    const uint32_t* hdr = reinterpret_cast<const uint32_t*>(p - 16);
    EXPECT_EQ(hdr[0], uint32_t(size));
    EXPECT_EQ(hdr[1], 0xDEADC0DEu);
    EXPECT_EQ(hdr[2], 0xBAADB00Bu);
    EXPECT_EQ(hdr[3], 0u);
    // 2u << 20 is 2 MiB. The header, not the returned pointer, sits on the boundary, so p lies 16
    // bytes past it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p - 16) % (2u << 20), 0u) << "the header starts a huge page";
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    EXPECT_EQ(MemoryManager::BlockSize(p), size);
    MemoryStats mid = Stats();
    EXPECT_EQ(mid.totalBytes, before.totalBytes + int64_t(size));
    EXPECT_EQ(mid.totalBytes3, before.totalBytes3 + int64_t(size));
    EXPECT_EQ(mid.largeBlocks, before.largeBlocks + 1);
    if (HugePagesCanBeAdvised()) {
        EXPECT_NE(VmFlagsOf(p).find(" hg"), std::string::npos) << VmFlagsOf(p);
    }

    // i * 7 truncated to a char varies from byte to byte, so a copy shifted by any offset would
    // fail the comparison below.
    for (size_t i = 0; i < size; ++i) p[i] = char(i * 7);
    // Growing moves it into an ordinary block with every byte kept.
    char* q = static_cast<char*>(MEM_REALLOC(p, size + 100));
    ASSERT_NE(q, p);
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(q[i], char(i * 7)) << i;
    for (size_t i = size; i < size + 100; ++i) ASSERT_EQ(q[i], 0) << i;
    // The block moved by the realloc is still one large block, so the count stays one above its
    // starting value until it is freed.
    EXPECT_EQ(Stats().largeBlocks, before.largeBlocks + 1);
    MEM_FREE(q);
    MemoryStats after = Stats();
    EXPECT_EQ(after.totalBytes, before.totalBytes);
    EXPECT_EQ(after.largeBlocks, before.largeBlocks);

    // Freed mappings are given back, so a second round reuses nothing stale.
    for (int round = 0; round < 3; ++round) {
        // Each round allocates and frees, touching the first and last byte. The total returning to
        // its starting value shows each free gave back exactly its size.
        char* r = static_cast<char*>(MEM_ALLOC_MAPPED(size));
        ASSERT_NE(r, nullptr);
        r[0] = 1;
        r[size - 1] = 2;
        EXPECT_EQ(MemoryManager::BlockSize(r), size);
        MEM_FREE(r);
    }
    EXPECT_EQ(Stats().totalBytes, before.totalBytes);
}

TEST(MemoryManager, SmallRequestsForAMappedBlockGetAnOrdinaryOne)
{
    // 0 gives null; 100 fits a pooled class; 129 and one byte under 2 MiB become ordinary headered
    // blocks.
    struct Case { size_t size; bool pooled; } cases[] = {{0, false}, {100, true}, {129, false}, {(2u << 20) - 1, false}};
    for (const Case& c : cases) {
        MemoryStats before = Stats();
        void* p = MEM_ALLOC_MAPPED(c.size);
        if (c.size == 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(MemoryManager::IsAllocated(p), !c.pooled) << c.size;
        if (!c.pooled) {
            EXPECT_EQ(MemoryManager::BlockSize(p), c.size);
        }
        MEM_FREE(p);
        // After each free, both the byte total and the large-block count are back where they
        // started, whichever kind of block was handed out.
        EXPECT_EQ(Stats().totalBytes, before.totalBytes) << c.size;
        EXPECT_EQ(Stats().largeBlocks, before.largeBlocks) << c.size;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The game data lies in a mapped block: a reader that runs past the file's
// end must still be caught by the address checker, as in an ordinary block.
TEST(MemoryManagerDeathTest, AReadPastAMappedBlockIsReported)
{
    // 3 MiB plus 3 bytes. The read 8 bytes past the end must end the process with a sanitizer
    // report.
    const size_t size = (3u << 20) + 3;
    EXPECT_DEATH(
        {
            volatile char* p = static_cast<char*>(MEM_ALLOC_MAPPED(size));
            p[size - 1] = 1;
            char past = p[size + 8];
            (void)past;
        },
        "AddressSanitizer");
}
#endif

TEST(MemoryManager, RefusedRequestsGiveNull)
{
    // A zero size and a size near 4 GiB are both refused with null, and freeing null is ignored.
    EXPECT_EQ(MEM_ALLOC(0, false), nullptr);
    EXPECT_EQ(MEM_ALLOC(0xFFFFFFF0u, false), nullptr);
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
    MEM_FREE(nullptr);  // ignored
}

TEST(MemoryManager, FreshPageHandsOutDownwardsAndFreedBlockIsReusedFirst)
{
    // Drain class 8 so that the next request makes a fresh page.
    std::vector<void*> drained;
    while (Stats().classes[0].freeBlocks > 0) drained.push_back(MEM_ALLOC(8, false));
    // Once class 8 has no free blocks, the next request must add exactly one page.
    int64_t pages = Stats().classes[0].pages;

    char* a = static_cast<char*>(MEM_ALLOC(8, false));
    char* b = static_cast<char*>(MEM_ALLOC(1, false));
    EXPECT_EQ(Stats().classes[0].pages, pages + 1);
    // A fresh page hands out blocks from its top downward, so the second 8-byte block lies just
    // below the first.
    EXPECT_EQ(b, a - 8) << "the second block lies 8 bytes below the first";

    MEM_FREE(a);
    // A freed block is reused before any other. A 5-byte request fits class 8, so it gets a back.
    EXPECT_EQ(MEM_ALLOC(5, false), a) << "last freed, first reused";
    MEM_FREE(a);
    MEM_FREE(b);
    // Returning the drained blocks restores the class's free count for later tests.
    for (void* p : drained) MEM_FREE(p);
}

TEST(MemoryManager, ReallocNeverShrinksAndGrowsIntoClearedBlocks)
{
    char* p = static_cast<char*>(MEM_ALLOC(20, false));
    // All 32 bytes are written, because a 20-byte request is given the whole class-32 block.
    memset(p, 'x', 32);
    // A size of 0, a smaller size, or a size still within the current class returns the same
    // pointer, and the contents are kept.
    EXPECT_EQ(MEM_REALLOC(p, 10), p);
    EXPECT_EQ(MEM_REALLOC(p, 0), p);
    EXPECT_EQ(MEM_REALLOC(p, 32), p) << "a 20-byte block lives in class 32";
    EXPECT_EQ(p[0], 'x');

    // 33 exceeds class 32, so the data moves to a class-64 block: the first 32 bytes are copied
    // and the rest are zero.
    char* q = static_cast<char*>(MEM_REALLOC(p, 33));
    ASSERT_NE(q, p);
    EXPECT_EQ(MemoryManager::BlockSize(q), 64u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(q[i], 'x') << i;
    for (int i = 32; i < 64; ++i) EXPECT_EQ(q[i], 0) << i;

    // 1000 exceeds the pooled range, so a headered block is made; bytes past the old 64 read zero.
    char* big = static_cast<char*>(MEM_REALLOC(q, 1000));
    EXPECT_TRUE(MemoryManager::IsAllocated(big));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(big[i], i < 32 ? 'x' : 0) << i;
    for (int i = 64; i < 1000; ++i) ASSERT_EQ(big[i], 0) << i;
    // Shrinking a large block keeps it in place.
    EXPECT_EQ(MEM_REALLOC(big, 500), big);
    MEM_FREE(big);

    // With null, realloc of size 0 gives null, and any other size acts as a cleared allocation.
    EXPECT_EQ(MEM_REALLOC(nullptr, 0), nullptr);
    char* fresh = static_cast<char*>(MEM_REALLOC(nullptr, 300));
    ASSERT_NE(fresh, nullptr);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(fresh[i], 0);
    MEM_FREE(fresh);

    int* table = nullptr;
    // MEM_RESIZE takes the address of the pointer, stores the new block through it, and returns
    // that same block. Starting from null, it gives a zeroed table of 40 ints.
    int* grown = MEM_RESIZE(&table, 40 * sizeof(int));
    EXPECT_EQ(grown, table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[39], 0);
    MEM_FREE(table);
}

TEST(MemoryManager, DumpMemoryPrintsLargeByteTotal)
{
    // DumpMemory prints a single line: totalBytes in decimal, then its low 32 bits as 8 hex
    // digits.
    MemoryStats s = Stats();
    testing::internal::CaptureStdout();
    MemoryManager::DumpMemory();
    std::string before = testing::internal::GetCapturedStdout();
    char expected[128];
    snprintf(expected, sizeof expected, "Total memory used = %d(0x%08lx) bytes\n", int(s.totalBytes),
             static_cast<unsigned long>(uint32_t(s.totalBytes)));
    EXPECT_EQ(before, expected);

    void* p = MEM_ALLOC(1000, false);
    // The 100-byte pooled block leaves the printed total unchanged; only the 1000-byte block adds
    // to it.
    void* small = MEM_ALLOC(100, false);
    testing::internal::CaptureStdout();
    MemoryManager::DumpMemory();
    std::string during = testing::internal::GetCapturedStdout();
    snprintf(expected, sizeof expected, "Total memory used = %d(0x%08lx) bytes\n", int(s.totalBytes + 1000),
             static_cast<unsigned long>(uint32_t(s.totalBytes + 1000)));
    EXPECT_EQ(during, expected);
    MEM_FREE(p);
    MEM_FREE(small);
    testing::internal::CaptureStdout();
    MemoryManager::DumpMemory();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), before);
}

TEST(MemoryManager, ForeignBlocksAreHandedToTheSystem)
{
    // A calloc block is unknown to the allocator, so IsAllocated is false, BlockSize is 0, and
    // MEM_FREE passes it to the system's free.
    void* foreign = calloc(1, 64);
    EXPECT_FALSE(MemoryManager::IsAllocated(foreign));
    EXPECT_EQ(MemoryManager::BlockSize(foreign), 0u);
    MEM_FREE(foreign);  // released with free(), no leak, no crash
}

TEST(MemoryManagerDeathTest, ReallocOfForeignBlockAborts)
{
    // dup2 sends standard output into standard error, so the abort message reaches the stream the
    // death check matches.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            void* foreign = calloc(1, 64);
            MEM_REALLOC(foreign, 128);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
}

TEST(MemoryManager, ConcurrentAllocationLeavesStatisticsConsistent)
{
    MemoryStats before = Stats();
    auto worker = [](int seed) {
        std::vector<void*> live;
        // The seed is spread by a multiplier, then stepped as a linear congruential sequence.
        // Sizes of 1 to 400 fall in both pooled and large classes, and bit 2 picks cleared memory.
        unsigned state = unsigned(seed) * 2654435761u + 1;
        for (int i = 0; i < 20000; ++i) {
            state = state * 1103515245u + 12345u;
            size_t size = 1 + (state >> 8) % 400;  // pooled and large
            // Below 64 live blocks a thread always allocates. Above that, the low bit chooses
            // between allocating and reallocating or freeing a random live block.
            if (live.size() < 64 || (state & 1)) {
                char* p = static_cast<char*>(MEM_ALLOC(size, (state & 2) != 0));
                p[0] = char(i);
                live.push_back(p);
            } else {
                size_t k = (state >> 3) % live.size();
                if (state & 4) {
                    live[k] = MEM_REALLOC(live[k], size + 50);
                } else {
                    MEM_FREE(live[k]);
                    // The last block is moved into the freed slot, so removal is constant-time;
                    // order does not matter.
                    live[k] = live.back();
                    live.pop_back();
                }
            }
        }
        for (void* p : live) MEM_FREE(p);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t);
    for (auto& t : threads) t.join();

    MemoryStats after = Stats();
    EXPECT_EQ(after.totalBytes, before.totalBytes);
    EXPECT_EQ(after.largeBlocks, before.largeBlocks);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(after.classes[c].handedOut, before.classes[c].handedOut) << c;
        // Every block of every page is either handed out or free.
        uint64_t perPage = (c == 0 ? 131072 : c < 3 ? 262144 : 524288) / after.classes[c].blockSize - 1;
        EXPECT_EQ(uint64_t(after.classes[c].handedOut + after.classes[c].freeBlocks),
                  perPage * uint64_t(after.classes[c].pages))
            << c;
    }
}

TEST(MemoryManager, TickAdvancesFrameCounter)
{
    int64_t f = Stats().frame;
    // Each tick raises the frame counter in the stats by one.
    MemoryManager_Tick();
    MemoryManager_Tick();
    EXPECT_EQ(Stats().frame, f + 2);
    MemoryManager_CreateMutex();  // a second call does nothing
}

}  // namespace

// The peak of large-block bytes holds the most in use at once since the
// last reset, whatever was freed since.
TEST(MemoryManager, PeakHoldsTheMostInUseSinceItsReset)
{
    // A reset sets the peak to the bytes in use now.
    MemoryManager::ResetPeak();
    const MemoryStats start = Stats();
    EXPECT_EQ(start.peakBytes, start.totalBytes);
    void* a = MEM_ALLOC(100000, false);
    void* b = MEM_ALLOC(50000, false);
    MEM_FREE(a);
    void* c = MEM_ALLOC(20000, false);
    const MemoryStats mid = Stats();
    // a and b were held together (150000), which stays as the peak. After a is freed and c is
    // allocated, 70000 bytes are in use.
    EXPECT_EQ(mid.peakBytes - start.totalBytes, 150000);
    EXPECT_EQ(mid.totalBytes - start.totalBytes, 70000);
    MEM_FREE(b);
    MEM_FREE(c);
    MemoryManager::ResetPeak();
    EXPECT_EQ(Stats().peakBytes, start.totalBytes) << "a reset starts over at what is in use";
}

namespace {

// The records of a memory log file: (tag, text) in file order.
std::vector<std::pair<std::string, std::string>> LogRecords(const std::string& path)
{
    // Each record is an 8-byte head, a 4-byte tag and a little-endian 32-bit length, followed by
    // that many text bytes. A short read ends the list.
    std::vector<std::pair<std::string, std::string>> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char head[8];
    while (fread(head, 1, 8, f) == 8) {
        const uint32_t n = head[4] | head[5] << 8 | head[6] << 16 | uint32_t(head[7]) << 24;
        std::string text(n, '\0');
        if (n && fread(text.data(), 1, n, f) != n) break;
        out.emplace_back(std::string(reinterpret_cast<char*>(head), 4), text);
    }
    fclose(f);
    return out;
}

TEST(MemoryManager, TheMemoryLogKeepsEventRecordsOnlyWhileOpen)
{
    char dir[] = "/tmp/memlogXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/memory.log";
    // With no log open, the event is dropped.
    MemoryManager::LogEvent("before %d", 1);  // no log: dropped
    ASSERT_TRUE(MemoryManager::OpenLog(path.c_str()));
    MemoryManager::LogEvent("SwitchRoom to %s", "rm_menu");
    // The 600-byte text comes back cut to 512 bytes.
    MemoryManager::LogEvent("%s", std::string(600, 'x').c_str());
    MemoryManager::LogEvent("%s", "");
    // Records are written as they come: a reader sees them before the close.
    auto records = LogRecords(path);
    ASSERT_EQ(records.size(), 3u);
    MemoryManager::CloseLog();
    // After the close, this event is dropped and never appears in the file.
    MemoryManager::LogEvent("after");
    // Opening again appends.
    ASSERT_TRUE(MemoryManager::OpenLog(path.c_str()));
    MemoryManager::LogEvent("again");
    MemoryManager::CloseLog();
    // An open that fails returns false and leaves no log open, so "nowhere" is dropped.
    EXPECT_FALSE(MemoryManager::OpenLog("/nonexistent-dir/memory.log"));
    MemoryManager::LogEvent("nowhere");

    records = LogRecords(path);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], std::make_pair(std::string("EVNT"), std::string("SwitchRoom to rm_menu")));
    EXPECT_EQ(records[1].second, std::string(512, 'x')) << "a text is cut at 512 bytes";
    EXPECT_EQ(records[2].second, "");
    EXPECT_EQ(records[3].second, "again");
    remove(path.c_str());
    rmdir(dir);
}

}  // namespace
