#pragma once
// Every allocation of the runner goes through the memory manager.  Requests of
// 1..128 bytes come from pooled size classes (8, 16, 32, 64, 128; no header, a
// block is aligned to its class size); larger ones are system blocks with a
// 16-byte header {size, 0xDEADC0DE, 0xBAADB00B, 0}.  One recursive mutex
// serialises every call, from any thread.

#include <cstddef>
#include <cstdint>

struct MemoryClassStats {
    uint32_t blockSize;
    int64_t handedOut;
    int64_t freeBlocks;
    int64_t pages;
};

struct MemoryStats {
    int64_t totalBytes;      // bytes of large blocks in use (what DumpMemory prints)
    int64_t totalBytes2;     // the overlay's two other running totals (kept alike)
    int64_t totalBytes3;
    int64_t largeBlocks;     // number of large blocks in use
    int64_t peakBytes;       // the most bytes of large blocks in use at once since ResetPeak
    int64_t frame;           // advanced by MemoryManager_Tick
    MemoryClassStats classes[5];
};

class MemoryManager {
public:
    static constexpr uint32_t kLargeMagic1 = 0xDEADC0DEu;
    static constexpr uint32_t kLargeMagic2 = 0xBAADB00Bu;
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kMaxPooled = 128;

    // A new block of at least `size` bytes, or null (size 0, size of 0xFFFFFFF0
    // or more, or the system refused).  `clear` zeroes the block.
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    // A large block for a big image that is written once and kept (the game
    // data file read whole).  It is a large block like any other (header,
    // totals, Free, Realloc, IsAllocated), but from a mapping of its own whose
    // pages are advised to be huge: filling 50 MB then takes a few dozen page
    // faults instead of about 12,800, and the first read of every 4 KB page
    // that follows costs nothing extra.  Requests below kMappedMinimum, and
    // any request when the mapping is refused, get an ordinary large block.
    // The block's bytes are not cleared.
    static void* AllocMapped(size_t size, const char* file, int line);
    static constexpr size_t kMappedMinimum = size_t(2) << 20;
    static void Free(void* block);
    // The block to use from now on.  Never shrinks or moves on a shrink; an
    // enlarged block keeps the old bytes and is zero beyond them.  When the
    // enlarged block cannot be had the run is stopped here with a report.
    static void* Realloc(void* block, size_t size, const char* file, int line);
    // Reallocates *pp and stores the result back; also returns it.
    static void* Resize(void** pp, size_t size, const char* file, int line);
    template <class T>
    static T* Resize(T** pp, size_t size, const char* file, int line)
    {
        return static_cast<T*>(Resize(reinterpret_cast<void**>(pp), size, file, line));
    }
    // True only for a large block made by the manager.
    static bool IsAllocated(const void* block);
    // The usable size of a block made by the manager (class size or recorded
    // size), 0 for null or foreign blocks.
    static size_t BlockSize(const void* block);

    static void DumpMemory();
    static void GetStats(MemoryStats& out);
    // Starts the peak of MemoryStats over at the bytes in use now (a reader's
    // tests measure what one call took at most).
    static void ResetPeak();

    // Diagnostic hooks that do nothing here.
    static void PushContext(const char* /*tag*/) {}
    static void PopContext() {}
    static void ReportStats(int /*level*/, const char* /*title*/) {}
    // The memory log: a file of event records, each the tag "EVNT", a
    // little-endian u32 length and at most 512 bytes of text (no
    // terminator), appended and flushed one record at a time.  The runner
    // logs its room changes there ("SwitchRoom to <room name>").  It is
    // closed unless the application opens it (Corvane does when the
    // environment names a file in CORVANE_MEMORY_LOG); while it is closed
    // LogEvent does nothing.
    static bool OpenLog(const char* path);
    static void CloseLog();
    static void LogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

void MemoryManager_CreateMutex();
void MemoryManager_Tick();

#define MEM_ALLOC(size, clear) MemoryManager::Alloc((size), __FILE__, __LINE__, (clear))
#define MEM_ALLOC_MAPPED(size) MemoryManager::AllocMapped((size), __FILE__, __LINE__)
#define MEM_REALLOC(block, size) MemoryManager::Realloc((block), (size), __FILE__, __LINE__)
#define MEM_RESIZE(pp, size) MemoryManager::Resize((pp), (size), __FILE__, __LINE__)
#define MEM_FREE(block) MemoryManager::Free(block)
