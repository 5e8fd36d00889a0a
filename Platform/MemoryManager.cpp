#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Files/Code/Console.h"
#include "Platform/Mutex.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RUNNER_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define RUNNER_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define RUNNER_POISON(p, n) ((void)(p), (void)(n))
#define RUNNER_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

struct SizeClass {
    uint32_t blockSize;
    size_t range;        // bytes of the page that belong to it (after the link word)
    void* pageHead;      // newest page first; each page starts with a link word
    void* freeHead;      // free blocks, linked through their first word
    int64_t handedOut;
    int64_t freeCount;
    int64_t pages;
};

struct PageRange {
    uintptr_t start;  // first byte after the link word
    uintptr_t end;    // start + range
    int cls;
};

SizeClass g_classes[5] = {
    {8, 131072, nullptr, nullptr, 0, 0, 0},
    {16, 262144, nullptr, nullptr, 0, 0, 0},
    {32, 262144, nullptr, nullptr, 0, 0, 0},
    {64, 524288, nullptr, nullptr, 0, 0, 0},
    {128, 524288, nullptr, nullptr, 0, 0, 0},
};

// Pages sorted by address, so that finding a block's class is a binary search
// rather than a walk over every page of every class.
std::vector<PageRange>* g_pages;
// The large blocks in use.  Looking a block up here (rather than reading the
// 16 bytes before a foreign pointer) keeps Free and IsAllocated safe for blocks
// of other allocators.
std::unordered_set<const void*>* g_large;
// The large blocks that have a mapping of their own (AllocMapped), with the
// mapping's length; the mapping starts at the block's header.
std::unordered_map<const void*, size_t>* g_mapped;
constexpr size_t kHugePage = size_t(2) << 20;

int64_t g_total1, g_total2, g_total3, g_largeCount, g_frame, g_peak;

Mutex* g_mutex;
std::once_flag g_mutexOnce;

Mutex& Lock()
{
    std::call_once(g_mutexOnce, [] {
        g_mutex = new Mutex("MemoryManagerMutex");
        g_pages = new std::vector<PageRange>();
        g_large = new std::unordered_set<const void*>();
        g_mapped = new std::unordered_map<const void*, size_t>();
    });
    return *g_mutex;
}

int ClassFor(size_t size)
{
    if (size <= 8) return 0;
    if (size <= 16) return 1;
    if (size <= 32) return 2;
    if (size <= 64) return 3;
    return 4;
}

[[noreturn]] void OutOfMemory(size_t size, const char* file, int line)
{
    if (gMainConsole)
        gMainConsole->Output("MemoryManager: out of memory allocating %zu bytes (%s:%d)\n", size,
                             file ? file : "?", line);
    fprintf(stderr, "MemoryManager: out of memory allocating %zu bytes (%s:%d)\n", size,
            file ? file : "?", line);
    fflush(nullptr);
    _exit(1);
}

void MakePage(int c)
{
    SizeClass& sc = g_classes[c];
    size_t dataArea = sc.range + sc.blockSize;
    char* page = static_cast<char*>(malloc(sizeof(void*) + dataArea));
    if (!page) OutOfMemory(sizeof(void*) + dataArea, __FILE__, __LINE__);
    memset(page + sizeof(void*), 0x78, dataArea);
    *reinterpret_cast<void**>(page) = sc.pageHead;
    sc.pageHead = page;
    sc.pages++;

    uintptr_t start = reinterpret_cast<uintptr_t>(page) + sizeof(void*);
    uintptr_t first = (start + sc.blockSize - 1) & ~uintptr_t(sc.blockSize - 1);
    size_t count = sc.range / sc.blockSize - 1;
    // Link from the bottom up so that the highest block is the head and each
    // block links to the one below it.
    void* prev = sc.freeHead;
    for (size_t i = 0; i < count; ++i) {
        void* blk = reinterpret_cast<void*>(first + i * sc.blockSize);
        *static_cast<void**>(blk) = prev;
        prev = blk;
    }
    sc.freeHead = prev;
    sc.freeCount += int64_t(count);

    PageRange r{start, start + sc.range, c};
    auto it = std::upper_bound(g_pages->begin(), g_pages->end(), r,
                               [](const PageRange& a, const PageRange& b) { return a.start < b.start; });
    g_pages->insert(it, r);
}

// The class of the page that holds the block, or -1.
int FindClass(const void* block)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(block);
    auto it = std::upper_bound(g_pages->begin(), g_pages->end(), p,
                               [](uintptr_t v, const PageRange& r) { return v < r.start; });
    if (it == g_pages->begin()) return -1;
    --it;
    return (p >= it->start && p < it->end) ? it->cls : -1;
}

// Counts a new large block whose header starts at `raw` and hands out the
// address after the header.
void* AdoptLarge(char* raw, size_t size)
{
    uint32_t* hdr = reinterpret_cast<uint32_t*>(raw);
    hdr[0] = uint32_t(size);
    hdr[1] = MemoryManager::kLargeMagic1;
    hdr[2] = MemoryManager::kLargeMagic2;
    hdr[3] = 0;
    g_total1 += int64_t(size);
    g_total2 += int64_t(size);
    g_total3 += int64_t(size);
    if (g_total1 > g_peak) g_peak = g_total1;
    g_largeCount++;
    void* user = raw + MemoryManager::kHeaderSize;
    g_large->insert(user);
    return user;
}

// A mapping aligned to a huge page, its length a whole number of them, with
// huge pages advised before anything touches it; null when it is refused.
char* MapHuge(size_t length)
{
    size_t reserve = length + kHugePage;
    void* p = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(p, aligned - start);
    size_t after = start + reserve - (aligned + length);
    if (after > 0) munmap(reinterpret_cast<void*>(aligned + length), after);
    char* base = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    // Refused where huge pages are off: the mapping then works with small
    // pages, as an ordinary block would.
    madvise(base, length, MADV_HUGEPAGE);
#endif
    return base;
}

void* AllocLocked(size_t size, bool clear)
{
    if (size <= MemoryManager::kMaxPooled) {
        int c = ClassFor(size);
        SizeClass& sc = g_classes[c];
        if (!sc.freeHead) MakePage(c);
        void* blk = sc.freeHead;
        sc.freeHead = *static_cast<void**>(blk);
        sc.freeCount--;
        sc.handedOut++;
        if (clear) memset(blk, 0, sc.blockSize);
        return blk;
    }
    if (size >= 0xFFFFFFF0u) return nullptr;
    char* raw = static_cast<char*>(malloc(size + MemoryManager::kHeaderSize));
    if (!raw) return nullptr;
    void* user = AdoptLarge(raw, size);
    if (clear) memset(user, 0, size);
    return user;
}

void* AllocMappedLocked(size_t size)
{
    if (size < MemoryManager::kMappedMinimum || size >= 0xFFFFFFF0u) return AllocLocked(size, false);
    size_t length = (size + MemoryManager::kHeaderSize + kHugePage - 1) & ~(kHugePage - 1);
    char* raw = MapHuge(length);
    if (!raw) return AllocLocked(size, false);
    void* user = AdoptLarge(raw, size);
    (*g_mapped)[user] = length;
    // The rest of the last huge page is not the caller's: a read past the
    // block stays a fault that the address checker reports.
    char* end = static_cast<char*>(user) + size;
    RUNNER_POISON(end, size_t(raw + length - end));
    return user;
}

void FreeLocked(void* block)
{
    int c = FindClass(block);
    if (c >= 0) {
        SizeClass& sc = g_classes[c];
        *static_cast<void**>(block) = sc.freeHead;
        sc.freeHead = block;
        sc.freeCount++;
        sc.handedOut--;
        return;
    }
    auto it = g_large->find(block);
    if (it != g_large->end()) {
        g_large->erase(it);
        char* raw = static_cast<char*>(block) - MemoryManager::kHeaderSize;
        int64_t size = *reinterpret_cast<uint32_t*>(raw);
        g_total1 -= size;
        g_total2 -= size;
        g_total3 -= size;
        g_largeCount--;
        auto mapped = g_mapped->find(block);
        if (mapped != g_mapped->end()) {
            size_t length = mapped->second;
            g_mapped->erase(mapped);
            RUNNER_UNPOISON(raw, length);
            munmap(raw, length);
            return;
        }
        free(raw);
        return;
    }
    // Not one of ours: hand it to the system allocator.
    free(block);
}

// Current size of a block of ours, or 0 when the manager did not make it.
size_t SizeLocked(const void* block)
{
    int c = FindClass(block);
    if (c >= 0) return g_classes[c].blockSize;
    if (g_large->count(block))
        return *reinterpret_cast<const uint32_t*>(static_cast<const char*>(block) - MemoryManager::kHeaderSize);
    return 0;
}

}  // namespace

void MemoryManager_CreateMutex() { Lock(); }

void MemoryManager_Tick() { ++g_frame; }

void* MemoryManager::Alloc(size_t size, const char* /*file*/, int /*line*/, bool clear)
{
    if (size == 0) return nullptr;
    MutexLock lock(Lock());
    return AllocLocked(size, clear);
}

void* MemoryManager::AllocMapped(size_t size, const char* /*file*/, int /*line*/)
{
    if (size == 0) return nullptr;
    MutexLock lock(Lock());
    return AllocMappedLocked(size);
}

void MemoryManager::Free(void* block)
{
    if (!block) return;
    MutexLock lock(Lock());
    FreeLocked(block);
}

void* MemoryManager::Realloc(void* block, size_t size, const char* file, int line)
{
    if (!block) {
        if (size == 0) return nullptr;
        void* p = Alloc(size, file, line, true);
        if (!p) OutOfMemory(size, file, line);
        return p;
    }
    MutexLock lock(Lock());
    size_t current = SizeLocked(block);
    if (current == 0) {
        if (gMainConsole) gMainConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        fflush(nullptr);
        abort();
    }
    if (size <= current) return block;
    void* fresh = AllocLocked(size, true);
    if (!fresh) OutOfMemory(size, file, line);
    memcpy(fresh, block, current);
    FreeLocked(block);
    return fresh;
}

void* MemoryManager::Resize(void** pp, size_t size, const char* file, int line)
{
    *pp = Realloc(*pp, size, file, line);
    return *pp;
}

bool MemoryManager::IsAllocated(const void* block)
{
    if (!block) return false;
    MutexLock lock(Lock());
    return g_large->count(block) != 0;
}

size_t MemoryManager::BlockSize(const void* block)
{
    if (!block) return 0;
    MutexLock lock(Lock());
    return SizeLocked(block);
}

void MemoryManager::DumpMemory()
{
    if (gMainConsole)
        gMainConsole->Output("Total memory used = %d(0x%08lx) bytes\n", int(g_total1),
                             static_cast<unsigned long>(uint32_t(g_total1)));
}

void MemoryManager::GetStats(MemoryStats& out)
{
    MutexLock lock(Lock());
    out.totalBytes = g_total1;
    out.totalBytes2 = g_total2;
    out.totalBytes3 = g_total3;
    out.largeBlocks = g_largeCount;
    out.peakBytes = g_peak;
    out.frame = g_frame;
    for (int i = 0; i < 5; ++i)
        out.classes[i] = {g_classes[i].blockSize, g_classes[i].handedOut, g_classes[i].freeCount,
                          g_classes[i].pages};
}

void MemoryManager::ResetPeak()
{
    MutexLock lock(Lock());
    g_peak = g_total1;
}

namespace {
FILE* g_log;
}  // namespace

bool MemoryManager::OpenLog(const char* path)
{
    MutexLock lock(Lock());
    if (g_log) fclose(g_log);
    g_log = path && *path ? fopen(path, "ab") : nullptr;
    return g_log != nullptr;
}

void MemoryManager::CloseLog()
{
    MutexLock lock(Lock());
    if (g_log) fclose(g_log);
    g_log = nullptr;
}

void MemoryManager::LogEvent(const char* format, ...)
{
    MutexLock lock(Lock());
    if (!g_log) return;
    char record[8 + 513];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(record + 8, 513, format, args);
    va_end(args);
    const uint32_t length = n < 0 ? 0u : n > 512 ? 512u : uint32_t(n);
    memcpy(record, "EVNT", 4);
    for (int i = 0; i < 4; ++i) record[4 + i] = char(uint8_t(length >> (8 * i)));
    // One record per write, flushed: a run that ends abruptly leaves whole
    // records behind.
    fwrite(record, 1, 8 + length, g_log);
    fflush(g_log);
}
