#include "tests/fuzz/targets/FuzzBudget.h"

#include <malloc.h>
#include <time.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "Platform/MemoryManager.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FUZZ_BUDGET_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define FUZZ_BUDGET_HOOKS 1
#endif
#endif

#if FUZZ_BUDGET_HOOKS
// The sanitizers' allocator interface (declared here: g++ installs no header
// of it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#endif

namespace {

// The heap in use, its peak since the measure began (or resumed) and the
// blocks asked for.  Plain atomics: the counting runs inside malloc, on
// every thread, before any constructor.
constinit std::atomic<int64_t> g_live{0};
constinit std::atomic<int64_t> g_peak{0};
constinit std::atomic<uint64_t> g_blocks{0};

inline void Took(size_t bytes)
{
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    const int64_t now = g_live.fetch_add(int64_t(bytes), std::memory_order_relaxed) + int64_t(bytes);
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

inline void Gave(size_t bytes) { g_live.fetch_sub(int64_t(bytes), std::memory_order_relaxed); }

#if FUZZ_BUDGET_HOOKS

// The sanitizer's allocator calls these for every block (the size asked for
// and, on free, the same size as the allocator kept it).
void MallocHook(const volatile void* block, size_t size)
{
    if (block) Took(size);
}
void FreeHook(const volatile void* block)
{
    if (block) Gave(__sanitizer_get_allocated_size(block));
}

bool InstallHooks()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
    return installed;
}

#else

bool InstallHooks() { return true; }

#endif

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int64_t ManagedBytes()
{
    MemoryStats stats{};
    MemoryManager::GetStats(stats);
    return stats.totalBytes;
}

struct Measure {
    bool running = false;
    std::string spanFindings;  // one a line
    int paused = 0;
    bool wasPaused = false;
    uint64_t inputBytes = 0;
    uint64_t outputBytes = 0;
    int64_t base = 0;            // heap in use at the start, less what pauses took
    int64_t pausedPeak = 0;      // the peak above base before the last pause
    int64_t livePaused = 0;      // heap in use when the pause began
    int64_t managedBase = 0;     // the memory manager's bytes in use at the start
    uint64_t blocks = 0;         // blocks asked for before the start, and in pauses
    uint64_t blocksPaused = 0;
    double start = 0;            // processor time at the start, plus the pauses'
    double startPaused = 0;
    bool watched = false;        // the watch ran before the pause
};
Measure g_measure;

// The watch: the processor time at which the input began (its pauses
// added; not a number while no input is watched), the time its row allows
// at the most, and what it reads.
std::atomic<double> g_watchStart{std::numeric_limits<double>::quiet_NaN()};
std::atomic<double> g_watchBound{0};
std::atomic<const CReaderBudget*> g_watchRow{nullptr};
std::atomic<uint64_t> g_watchInput{0};
std::atomic<pid_t> g_watcher{0};  // the process whose watch thread runs
void (*g_watchSink)(const std::string&) = nullptr;
// Set once the watch has reported an input: the process is ending on the
// watch's thread, and the input's own thread must not report it again.
std::atomic<bool> g_watchFired{false};

void Watch()
{
    for (;;) {
        usleep(10000);
        const double start = g_watchStart.load();
        const CReaderBudget* row = g_watchRow.load();
        if (std::isnan(start) || !row) continue;
        const double took = ProcessSeconds() - start, bound = g_watchBound.load();
        if (took <= bound) continue;
        char text[512];
        snprintf(text, sizeof text,
                 "the input of %" PRIu64 " bytes to the reader \"%s\" took more than %.3f s of processor time "
                 "and is still running, past the most its row allows it whatever its output (%s)",
                 g_watchInput.load(), row->reader, bound, ReaderBudget_SecondsText(*row).c_str());
        g_watchFired.store(true);
        if (g_watchSink) {
            g_watchSink(text);
        } else {
            fprintf(stderr, "fuzz budget: %s\n", text);
            fflush(stderr);
            abort();
        }
        g_watchStart.store(std::numeric_limits<double>::quiet_NaN());
    }
}

// Starts the watch thread of this process (a child forked from a process
// that had one has none of its own).
void StartWatch()
{
    const pid_t self = getpid();
    if (g_watcher.exchange(self) == self) return;
    std::thread(Watch).detach();
}

std::string Bytes(double bytes)
{
    char text[64];
    if (bytes >= 1024.0 * 1024.0)
        snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    else if (bytes >= 1024.0)
        snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    else
        snprintf(text, sizeof text, "%.0f bytes", bytes);
    return text;
}

std::string Seconds(double seconds)
{
    char text[64];
    snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

#if !FUZZ_BUDGET_HOOKS

// The C library's allocator behind the counting (glibc exports it under
// these names for allocators that wrap it).
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* block);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

namespace {
inline void* Counted(void* block)
{
    if (block) Took(malloc_usable_size(block));
    return block;
}
}  // namespace

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }

void free(void* block)
{
    if (!block) return;
    Gave(malloc_usable_size(block));
    __libc_free(block);
}

void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }

void* realloc(void* block, size_t size)
{
    if (!block) return malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const size_t before = malloc_usable_size(block);
    void* moved = __libc_realloc(block, size);
    if (!moved) return nullptr;  // the old block stays as it was
    // A block resized is no new block asked for; one that moved was there
    // twice while it was copied.
    g_blocks.fetch_sub(1, std::memory_order_relaxed);
    if (moved != block) {
        Counted(moved);
        Gave(before);
    } else {
        Gave(before);
        Counted(moved);
    }
    return moved;
}

void* reallocarray(void* block, size_t count, size_t size)
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

int posix_memalign(void** out, size_t alignment, size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = Counted(__libc_memalign(alignment, size));
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) { return Counted(__libc_valloc(size)); }

void* pvalloc(size_t size) { return Counted(__libc_pvalloc(size)); }
}

#endif

namespace Fuzz {

bool Budget_CountsHeap() { return InstallHooks(); }

void Budget_SetWatchSink(void (*sink)(const std::string& finding)) { g_watchSink = sink; }

void Budget_Begin(size_t inputBytes, const CReaderBudget* row)
{
    InstallHooks();
    g_watchStart.store(std::numeric_limits<double>::quiet_NaN());
    // Measuring only (no finding ends the run), an input past its time is
    // told when it ends, not stopped.
    if (row && Budget_Log() != BudgetLog::kMeasure) {
        StartWatch();
        g_watchRow.store(row);
        g_watchInput.store(inputBytes);
        g_watchBound.store(ReaderBudget_SecondsAtMost(*row, inputBytes));
    }
    Measure& m = g_measure;
    m = Measure{};
    m.running = true;
    m.spanFindings.clear();
    m.inputBytes = inputBytes;
    m.managedBase = ManagedBytes();
    MemoryManager::ResetPeak();
    m.blocks = g_blocks.load(std::memory_order_relaxed);
    m.base = g_live.load(std::memory_order_relaxed);
    g_peak.store(m.base, std::memory_order_relaxed);
    m.start = ProcessSeconds();
    if (row) g_watchStart.store(m.start);
}

void Budget_Output(uint64_t bytes)
{
    if (g_measure.running) g_measure.outputBytes += bytes;
}

Cost Budget_End()
{
    Measure& m = g_measure;
    Cost cost;
    g_watchStart.store(std::numeric_limits<double>::quiet_NaN());
    if (!m.running) return cost;
    cost.seconds = ProcessSeconds() - m.start;
    const int64_t peak = g_peak.load(std::memory_order_relaxed) - m.base;
    cost.peakBytes = peak > m.pausedPeak ? peak : m.pausedPeak;
    if (!m.wasPaused) {
        // A mapped block of the manager is no malloc block; its peak holds it.
        MemoryStats stats{};
        MemoryManager::GetStats(stats);
        if (stats.peakBytes - m.managedBase > cost.peakBytes) cost.peakBytes = stats.peakBytes - m.managedBase;
    }
    if (cost.peakBytes < 0) cost.peakBytes = 0;
    cost.allocations = g_blocks.load(std::memory_order_relaxed) - m.blocks;
    cost.inputBytes = m.inputBytes;
    cost.outputBytes = m.outputBytes;
    m.running = false;
    return cost;
}

BudgetPause::BudgetPause() : active_(g_measure.running && g_measure.paused == 0)
{
    if (g_measure.running) ++g_measure.paused;
    if (!active_) return;
    Measure& m = g_measure;
    m.wasPaused = true;
    m.startPaused = ProcessSeconds();
    m.watched = !std::isnan(g_watchStart.exchange(std::numeric_limits<double>::quiet_NaN()));
    m.blocksPaused = g_blocks.load(std::memory_order_relaxed);
    m.livePaused = g_live.load(std::memory_order_relaxed);
    const int64_t peak = g_peak.load(std::memory_order_relaxed) - m.base;
    if (peak > m.pausedPeak) m.pausedPeak = peak;
}

BudgetPause::~BudgetPause()
{
    if (g_measure.running && g_measure.paused > 0) --g_measure.paused;
    if (!active_ || !g_measure.running) return;
    Measure& m = g_measure;
    const int64_t live = g_live.load(std::memory_order_relaxed);
    m.base += live - m.livePaused;
    g_peak.store(live, std::memory_order_relaxed);
    m.blocks += g_blocks.load(std::memory_order_relaxed) - m.blocksPaused;
    m.start += ProcessSeconds() - m.startPaused;
    if (m.watched) g_watchStart.store(m.start);
}

BudgetSpan::BudgetSpan(const char* reader, size_t inputBytes)
    : row_(ReaderBudget_Find(reader)), active_(g_measure.running), inputBytes_(inputBytes)
{
    if (!row_) {
        fprintf(stderr, "fuzz budget: the table has no row \"%s\"\n", reader);
        fflush(stderr);
        abort();
    }
    if (!active_) return;
    outerPeak_ = g_peak.load(std::memory_order_relaxed);
    base_ = g_live.load(std::memory_order_relaxed);
    g_peak.store(base_, std::memory_order_relaxed);
    blocks_ = g_blocks.load(std::memory_order_relaxed);
    start_ = ProcessSeconds();
}

BudgetSpan::~BudgetSpan()
{
    if (!active_ || !g_measure.running) return;
    Cost cost;
    cost.seconds = ProcessSeconds() - start_;
    const int64_t peak = g_peak.load(std::memory_order_relaxed);
    cost.peakBytes = peak > base_ ? peak - base_ : 0;
    cost.allocations = g_blocks.load(std::memory_order_relaxed) - blocks_;
    cost.inputBytes = inputBytes_;
    // The whole input's peak is the larger of the two.
    int64_t now = g_peak.load(std::memory_order_relaxed);
    while (outerPeak_ > now && !g_peak.compare_exchange_weak(now, outerPeak_, std::memory_order_relaxed)) {
    }
    if (Budget_Log() != BudgetLog::kFindings)
        fprintf(stderr, "fuzz budget: (a span) %s\n", Budget_Describe(*row_, cost).c_str());
    const std::string finding = Budget_Check(*row_, cost);
    if (!finding.empty()) g_measure.spanFindings += finding + "\n";
}

std::string Budget_Findings(const CReaderBudget& row, const Cost& cost)
{
    std::string findings = Budget_Check(row, cost);
    if (!findings.empty()) findings += "\n";
    findings += g_measure.spanFindings;
    if (!findings.empty() && findings.back() == '\n') findings.pop_back();
    return findings;
}

std::string Budget_Describe(const CReaderBudget& row, const Cost& cost)
{
    const double memory = ReaderBudget_Bytes(row, cost.inputBytes, cost.outputBytes);
    const double seconds = ReaderBudget_Seconds(row, cost.inputBytes, cost.outputBytes);
    char text[512];
    snprintf(text, sizeof text,
             "%s: %" PRIu64 " bytes in, %" PRIu64 " out: heap %s of %s (%.1f%%), %s of %s (%.1f%%), %" PRIu64
             " blocks",
             row.reader, cost.inputBytes, cost.outputBytes, Bytes(double(cost.peakBytes)).c_str(),
             Bytes(memory).c_str(), 100.0 * double(cost.peakBytes) / memory, Seconds(cost.seconds).c_str(),
             Seconds(seconds).c_str(), 100.0 * cost.seconds / seconds, cost.allocations);
    return text;
}

std::string Budget_Check(const CReaderBudget& row, const Cost& cost)
{
    const double memory = ReaderBudget_Bytes(row, cost.inputBytes, cost.outputBytes);
    const double seconds = ReaderBudget_Seconds(row, cost.inputBytes, cost.outputBytes);
    std::string past;
    if (double(cost.peakBytes) > memory)
        past = Bytes(double(cost.peakBytes)) + " of heap at its peak, past its row's " + Bytes(memory) + " (" +
               ReaderBudget_MemoryText(row) + ")";
    if (cost.seconds > seconds) {
        if (!past.empty()) past += ", and ";
        past += Seconds(cost.seconds) + " of processor time, past its row's " + Seconds(seconds) + " (" +
                ReaderBudget_SecondsText(row) + ")";
    }
    if (past.empty()) return past;
    std::string input = "the input of " + std::to_string(cost.inputBytes) + " bytes";
    if (row.output) input += " (" + std::to_string(cost.outputBytes) + " bytes of " + row.output + ")";
    return input + " to the reader \"" + row.reader + "\" took " + past;
}

void Budget_AwaitWatch()
{
    // The watch's thread ends the process; this one waits for that.
    while (g_watchFired.load()) pause();
}

BudgetLog Budget_Log()
{
    static const BudgetLog log = [] {
        const char* value = getenv("FUZZ_BUDGET_LOG");
        if (!value) return BudgetLog::kFindings;
        return strcmp(value, "measure") == 0 ? BudgetLog::kMeasure : BudgetLog::kEvery;
    }();
    return log;
}

int Budget_Run(const char* reader, int (*target)(const uint8_t*, size_t), const uint8_t* data, size_t size)
{
    const CReaderBudget* row = ReaderBudget_Find(reader);
    if (!row) {
        fprintf(stderr, "fuzz budget: the table has no row \"%s\"\n", reader);
        fflush(stderr);
        abort();
    }
    Budget_Begin(size, row);
    const int result = target(data, size);
    const Cost cost = Budget_End();
    Budget_AwaitWatch();
    const BudgetLog log = Budget_Log();
    if (log != BudgetLog::kFindings) fprintf(stderr, "fuzz budget: %s\n", Budget_Describe(*row, cost).c_str());
    const std::string finding = Budget_Findings(*row, cost);
    if (!finding.empty()) {
        fprintf(stderr, "fuzz budget: %s\n", finding.c_str());
        fflush(stderr);
        if (log != BudgetLog::kMeasure) abort();
    }
    return result;
}

}  // namespace Fuzz
