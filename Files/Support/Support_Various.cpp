#include "Files/Support/Support_Various.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Grid.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------
// Clock

namespace {
// The clock is read on every thread (the sound mixing thread's Clock_Now
// among them) while the start and a test's source may be set on another, so
// all three are atomic.
std::atomic<int64_t> g_clockStart{0};
std::atomic<int64_t (*)()> g_testNow{nullptr};
std::atomic<void (*)(int64_t)> g_testAdvance{nullptr};

// The frame clock of a playback run (-playbackspeed): the thread that asked
// for it sees g_frameNow, which only the frame wait moves, by the frame's own
// time; every other thread keeps the steady clock.  Whether it is on may be
// asked from any thread, so the flag and the time are atomic; the speed and
// the real end of the last wait belong to the owner thread alone.
thread_local bool t_frameClockOwner = false;
std::atomic<bool> g_frameClockOn{false};
std::atomic<int64_t> g_frameNow{0};
double g_frameSpeed = 0.0;       // real frames per frame of the game's rate; 0 none
int64_t g_frameStartNow = 0;     // the frame clock's time when it was turned on
int64_t g_frameStartDay = 0;     // the time of day then (microseconds since 1970)
int64_t g_frameRealEnd = 0;      // real time when the last frame wait ended

// A steady clock rather than the time of day, so that setting the system
// time back never stalls the frame pacing or a sleep.
int64_t SteadyMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t RealTimeOfDay()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline bool OnFrameClock() { return t_frameClockOwner && g_frameClockOn.load(std::memory_order_acquire); }

// Sleeps until `margin` microseconds before the real time `target`, then
// polls the steady clock for the rest.
void WaitUntilReal(int64_t target, int64_t margin)
{
    if (margin < 0) margin = 0;
#ifdef __linux__
    // The kernel may end a sleep up to the thread's timer slack late (50 us
    // by default) to gather wake-ups; the frame wait asks for 1 us, so that
    // the sleep ends well within a short margin and less of it is spun.
    static thread_local bool slackSet = false;
    if (!slackSet) {
        slackSet = true;
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
#endif
    if (target - Clock_RealNow() > margin) {
        // Until the margin before the target, on the same steady clock: a
        // sleep cut short by a signal sleeps again for the rest.
        const int64_t wake = g_clockStart.load(std::memory_order_relaxed) + target - margin;
        const timespec at{time_t(wake / 1000000), long(wake % 1000000) * 1000};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
    while (Clock_RealNow() < target) {
    }
}

// With a test's clock source set: its advance moves it by n (true); false
// on the steady clock.
bool AdvanceTestClock(int64_t n)
{
    if (!g_testNow.load(std::memory_order_acquire)) return false;
    if (void (*advance)(int64_t) = g_testAdvance.load(std::memory_order_acquire)) advance(n);
    return true;
}
}  // namespace

void Clock_Init() { g_clockStart.store(SteadyMicroseconds(), std::memory_order_relaxed); }

int64_t Clock_RealNow()
{
    if (int64_t (*now)() = g_testNow.load(std::memory_order_acquire)) return now();
    return SteadyMicroseconds() - g_clockStart.load(std::memory_order_relaxed);
}

int64_t Clock_Now()
{
    if (OnFrameClock()) return g_frameNow.load(std::memory_order_relaxed);
    return Clock_RealNow();
}

void Clock_SetTestSource(int64_t (*now)(), void (*advance)(int64_t n))
{
    g_testAdvance.store(advance, std::memory_order_release);
    g_testNow.store(now, std::memory_order_release);
}

void Clock_UseFrameClock(double speed, int64_t timeOfDay)
{
    if (!(speed >= 0.0)) {
        t_frameClockOwner = false;
        g_frameClockOn.store(false, std::memory_order_release);
        return;
    }
    const int64_t now = Clock_RealNow();
    g_frameStartNow = now;
    g_frameStartDay = timeOfDay >= 0 ? timeOfDay : RealTimeOfDay();
    g_frameSpeed = speed;
    g_frameRealEnd = now;
    g_frameNow.store(now, std::memory_order_relaxed);
    t_frameClockOwner = true;
    g_frameClockOn.store(true, std::memory_order_release);
}

int64_t Clock_TimeOfDay()
{
    if (OnFrameClock()) return g_frameStartDay + (g_frameNow.load(std::memory_order_relaxed) - g_frameStartNow);
    return RealTimeOfDay();
}

bool Clock_FrameClockOn() { return g_frameClockOn.load(std::memory_order_acquire); }

int64_t Clock_FrameClockStartTimeOfDay() { return g_frameStartDay; }

void Clock_Sleep(int64_t n)
{
    if (n <= 0) return;
    if (AdvanceTestClock(n)) return;
    // The real clock even on the frame clock's thread: only the frame wait
    // moves the frame clock, so a wait on it would never end.
    int64_t target = Clock_RealNow() + n;
    for (int64_t remaining = n; remaining > 0; remaining = target - Clock_RealNow()) {
        timespec ts{time_t(remaining / 1000000), long(remaining % 1000000) * 1000};
        nanosleep(&ts, nullptr);
    }
}

void Clock_BusyWait(int64_t n)
{
    if (n <= 0) return;
    if (AdvanceTestClock(n)) return;
    int64_t target = Clock_RealNow() + n;
    while (Clock_RealNow() < target) {
    }
}

void Clock_SleepThenBusyWait(int64_t n, int64_t margin)
{
    if (OnFrameClock()) {
        // The frame's time passes at once for the game; the real wait is
        // that time divided by the speed since the last frame wait ended
        // (none at speed 0), so a slow frame is not made up for later.
        if (n > 0) {
            g_frameNow.fetch_add(n, std::memory_order_relaxed);
            if (g_frameSpeed > 0.0) {
                const int64_t target = g_frameRealEnd + int64_t(double(n) / g_frameSpeed);
                const int64_t remaining = target - Clock_RealNow();
                if (remaining > 0 && !AdvanceTestClock(remaining)) WaitUntilReal(target, margin);
            }
        }
        g_frameRealEnd = Clock_RealNow();
        return;
    }
    if (n <= 0) return;
    if (AdvanceTestClock(n)) return;
    WaitUntilReal(Clock_RealNow() + n, margin);
}

// ---------------------------------------------------------------------------
// Frame timer

void GameTimer_Init(GameTimer* timer, double rate)
{
    timer->rate = rate;
    GameTimer_Reset(timer);
}

void GameTimer_Reset(GameTimer* timer)
{
    timer->total = 0;
    timer->lastStep = 0;
    timer->paused = false;
    timer->last = timer->rate > 0 ? Clock_Now() : 0;
}

int64_t GameTimer_Tick(GameTimer* timer)
{
    int64_t now = timer->rate > 0 ? timer->last + int64_t(1000000.0 / timer->rate) : Clock_Now();
    timer->lastStep = now - timer->last;
    if (!timer->paused) timer->total += timer->lastStep;
    timer->last = now;
    return now;
}

double GameTimer_GetFPS(const GameTimer* timer)
{
    if (timer->rate > 0) return timer->rate;
    if (timer->lastStep <= 0) return 30.0;
    return 1000000.0 / double(timer->lastStep);
}

// ---------------------------------------------------------------------------
// Text

static int Utf8CharCount(const char* text)
{
    int count = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if ((*p & 0xC0) != 0x80) ++count;
    return count;
}

int Text_HashToNewline(char* text)
{
    if (!text) return 0;
    if (!g_NewTextMode) {
        // '#' and '\' are single bytes that never occur inside a multi-byte
        // UTF-8 sequence, so the rewrite works on bytes and leaves every
        // other character as it was.
        char* out = text;
        for (const char* in = text; *in; ++in) {
            if (in[0] == '\\' && in[1] == '#') {
                *out++ = '#';
                ++in;
            } else if (*in == '#') {
                *out++ = '\r';
            } else {
                *out++ = *in;
            }
        }
        *out = '\0';
    }
    return Utf8CharCount(text);
}

char* Environment_GetVariable(const char* name)
{
    if (!name) return nullptr;
    const char* value = getenv(name);
    return value ? String_Duplicate(value) : nullptr;
}

void StringToFont() { Mac_ShowErrorBox("StringToFont() not implemented yet"); }

bool Platform_IsBigEndian() { return false; }

int Display_DepthCode(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 3;
    case 15: return 4;
    case 16: return 5;
    case 24: return 6;
    default: return 7;
    }
}

size_t Buffer_StringLength(const uint8_t* bytes, size_t limit)
{
    const void* zero = bytes ? memchr(bytes, 0, limit) : nullptr;
    return zero ? size_t(static_cast<const uint8_t*>(zero) - bytes) : limit;
}

// ---------------------------------------------------------------------------
// Values

void RValue_SetStringFromRecord(RValue* value, const RefString* record)
{
    RValue_SetString(value, record && record->m_pString ? record->m_pString : "");
}

void RValue_InitStringFromRecord(RValue* value, const RefString* record)
{
    value->flags = 0;
    RValue_InitString(value, record && record->m_pString ? record->m_pString : "");
}

void DsGrid_SetCell(CDS_Grid* grid, int x, int y, const RValue* value)
{
    RValue_Assign(&grid->m_pGrid[x + long(y) * grid->m_Width], value);
}

// ---------------------------------------------------------------------------
// Comma-separated files

// Walks the fields of one line (its `n` bytes, without the line break),
// calling emit(field index, text) for each; returns the number of fields.
// Counting and parsing share this walk so that the grid's width always
// matches the first line's cells.  One text is reused for every field.
template <class Emit>
static int CSV_WalkLine(const char* line, size_t n, std::string& cell, Emit emit)
{
    int field = 0;
    bool quoted = false;     // inside a quoted field
    bool atStart = true;     // at the start of a field
    bool pairOpen = false;   // the first quote of a pair was dropped
    cell.clear();
    for (size_t i = 0; i < n; ++i) {
        char c = line[i];
        if (c == '"') {
            if (quoted && (i + 1 == n || line[i + 1] == ',')) {
                quoted = false;
                pairOpen = false;
            } else if (!quoted && atStart) {
                quoted = true;
            } else if (pairOpen) {
                cell += '"';
                pairOpen = false;
            } else {
                pairOpen = true;
            }
            atStart = false;
        } else if (c == ',' && !quoted) {
            emit(field++, cell);
            cell.clear();
            atStart = true;
            pairOpen = false;
        } else {
            cell += c;
            atStart = false;
        }
    }
    emit(field, cell);
    return field + 1;
}

// Calls line(start, length) for every line of the text: lines end at CR, LF
// or CR LF, and a last line without a line break is a line too.  The text
// is read where it is: no copy of it and no list of its lines is made.
template <class Line>
static void CSV_Lines(const char* text, size_t n, Line line)
{
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            const size_t end = i;
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            line(text + start, end - start);
            start = i + 1;
        }
    }
    if (start < n) line(text + start, n - start);
}

// Sizes the grid of a text (a zero byte ends it), then, when it is within
// CSV_MAX_CELLS, calls cell(x, y, text) for every field inside it.  False,
// with the size set and no cell called, when it is not.  What this costs
// beyond the text is one field's text at a time.
template <class Cell>
static bool CSV_Scan(const char* text, size_t length, int* width, int* height, Cell cell)
{
    *width = 0;
    *height = 0;
    if (!text) return true;
    const size_t n = strnlen(text, length);
    int64_t lines = 0;
    CSV_Lines(text, n, [&](const char*, size_t) { ++lines; });
    if (lines == 0) return true;
    std::string field;
    int fields = 0;
    CSV_Lines(text, n, [&](const char* line, size_t len) {
        if (fields == 0) fields = CSV_WalkLine(line, len, field, [](int, const std::string&) {});
    });
    *width = fields;
    *height = lines > INT32_MAX ? INT32_MAX : int(lines);
    // The grid's size is known before any cell is parsed: one beyond the
    // limit is refused here, before it costs time or memory.
    if (int64_t(fields) * lines > CSV_MAX_CELLS) return false;
    int y = 0;
    CSV_Lines(text, n, [&](const char* line, size_t len) {
        CSV_WalkLine(line, len, field, [&](int x, const std::string& t) {
            if (x < fields) cell(x, y, t);
        });
        ++y;
    });
    return true;
}

bool CSV_Parse(const char* text, size_t length, CSVTable* table)
{
    table->cells.clear();
    return CSV_Scan(text, length, &table->width, &table->height,
                    [&](int x, int y, const std::string& t) { table->cells.push_back(CSVCell{x, y, t}); });
}

int Load_CSV(const char* fileName)
{
    if (!fileName) return -1;
    char path[LOADSAVE_PATH_MAX];
    if (LoadSave_SaveFileExists(fileName))
        LoadSave_MapToSaveArea(path, sizeof path, fileName);
    else if (LoadSave_BundleFileExists(fileName))
        LoadSave_BundleReadPath(fileName, path, sizeof path);
    else
        return -1;
    // The text's size is checked before it is read: the load's memory is
    // the text, the grid and the cells' strings, and the text bounds the
    // strings (see CSV_MAX_BYTES).
    const int64_t size = LoadSave_FileSize(path);
    if (size > CSV_MAX_BYTES) {
        gMainConsole->Output("load_csv - %s holds %lld bytes, more than %lld\n", fileName, (long long)size,
                             (long long)CSV_MAX_BYTES);
        return -1;
    }
    int length = 0;
    void* data = LoadSave_ReadFile(path, &length);
    if (!data) return -1;
    if (length > CSV_MAX_BYTES) {  // grown since its size was taken
        MEM_FREE(data);
        gMainConsole->Output("load_csv - %s holds %lld bytes, more than %lld\n", fileName, (long long)length,
                             (long long)CSV_MAX_BYTES);
        return -1;
    }
    const char* text = static_cast<const char*>(data);
    const size_t bytes = size_t(length > 0 ? length : 0);

    // The grid is made once its size is known and filled by the same walk;
    // each field's string goes straight into its cell.
    int width = 0, height = 0;
    bool made = false;
    int id = -1;
    CDS_Grid* grid = nullptr;
    auto make = [&] {
        made = true;
        id = DsGrid_Create(width, height);
        grid = DsGrid_Get(id);
    };
    bool sized = CSV_Scan(text, bytes, &width, &height, [&](int x, int y, const std::string& t) {
        if (!made) make();
        if (grid) RValue_SetStringLength(&grid->m_pGrid[x + long(y) * grid->m_Width], t.data(), t.size());
    });
    MEM_FREE(data);
    if (!sized) {
        gMainConsole->Output("load_csv - %s makes a grid of %d x %d cells, more than %lld\n", fileName, width, height,
                             (long long)CSV_MAX_CELLS);
        return -1;
    }
    if (!made) make();  // no field at all: an empty text
    if (!grid) {
        if (id >= 0) DsGrid_Destroy(id);
        return -1;
    }
    return id;
}

void F_LoadCSV(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1.0);
    if (argc < 1 || RValue_Kind(args[0]) != VALUE_STRING || !args[0].pRefString ||
        !args[0].pRefString->m_pString) {
        Error_Show("load_csv - parameter should be a filename", false);
        return;
    }
    result->val = Load_CSV(args[0].pRefString->m_pString);
}
