/*
 * Keeps the timeline table as two vectors of the same length, one of CTimeLine pointers (null for
 * an empty slot) and one of names, filled by TimeLine_Load and changed by TimeLine_Add and
 * TimeLine_Delete. Each CTimeLine holds two parallel arrays, handlers and times, with matching
 * indices. Binary searches over the times find positions, and Insert and ClearMoment shift both
 * arrays together. A handler is either an owned CEvent pointer (bit 0 clear), deleted when
 * released, or a script tagged as script * 2 + 1.
 */
#include "Files/TimeLine/TimeLine_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Object/Object_Event.h"
#include "Platform/MemoryManager.h"

namespace {

// `owned` tells FreeName whether the text must go back to the memory manager. Names read from the
// game data are not owned; names made by TimeLine_Add are.
struct TimelineName {
    const char* text;  // in the game data, or a memory-manager copy
    bool owned;
};

// g_names[i] names g_timelines[i]. Every function that changes one vector changes the other, so an
// index valid for the timelines is valid for the names.
std::vector<CTimeLine*> g_timelines;
std::vector<TimelineName> g_names;

// What TimeLine_GetName returns for an index with no timeline or no name.
const char kUndefined[] = "<undefined>";

// The name is reset after freeing, so a second call on the same slot frees nothing.
void FreeName(TimelineName& name)
{
    if (name.owned) MEM_FREE(const_cast<char*>(name.text));
    name = TimelineName{nullptr, false};
}

// shrink_to_fit gives back the vectors' memory as well, not just their contents.
void DestroyTable()
{
    for (CTimeLine* t : g_timelines) delete t;
    g_timelines.clear();
    g_timelines.shrink_to_fit();
    for (TimelineName& n : g_names) FreeName(n);
    g_names.clear();
    g_names.shrink_to_fit();
}

// The product is taken in 64 bits so that a large script number cannot overflow before the cast.
// Bit 0 is then always set, e.g. script 5 gives 11, which is how TimeLine_ReleaseHandler tells it
// from a CEvent pointer.
inline uintptr_t ScriptHandler(int32_t script) { return uintptr_t(int64_t(script) * 2 + 1); }

}  // namespace

// --- CTimeLine ----------------------------------------------------------------------------

CTimeLine::CTimeLine() : m_pSelf(this) {}

CTimeLine::~CTimeLine()
{
    // Clear must run first, because it reads m_pEvents to release each handler before the arrays
    // are freed.
    Clear();
    MEM_FREE(m_pEvents);
    MEM_FREE(m_pTimes);
}

void TimeLine_ReleaseHandler(uintptr_t handler)
{
    // 0 and odd values (tagged scripts) own nothing. Any other value is taken to be a CEvent and
    // deleted.
    if (handler != 0 && (handler & 1) == 0) delete reinterpret_cast<CEvent*>(handler);
}

void CTimeLine::Clear()
{
    // Only the count is reset; the arrays and their capacity are kept for reuse.
    for (int32_t i = 0; i < m_count; ++i) TimeLine_ReleaseHandler(m_pEvents[i]);
    m_count = 0;
}

void CTimeLine::Reserve(int32_t count)
{
    // Capacity doubles from the current one, or from 4 when empty, e.g. capacity 0 and count 9 go
    // 4, 8, 16. Both arrays are resized to the same capacity.
    if (count <= m_capacity) return;
    int32_t capacity = m_capacity > 0 ? m_capacity : 4;
    while (capacity < count) capacity *= 2;
    MEM_RESIZE(&m_pEvents, size_t(capacity) * sizeof(uintptr_t));
    MEM_RESIZE(&m_pTimes, size_t(capacity) * sizeof(int32_t));
    m_capacity = capacity;
}

void CTimeLine::Insert(int32_t at, int32_t time, uintptr_t handler)
{
    // There must be room for one more entry before shifting; `at` must lie in 0..m_count.
    Reserve(m_count + 1);
    // Moves the m_count - at entries from `at` up by one. For at == m_count it moves nothing and
    // appends.
    memmove(&m_pEvents[at + 1], &m_pEvents[at], size_t(m_count - at) * sizeof(uintptr_t));
    memmove(&m_pTimes[at + 1], &m_pTimes[at], size_t(m_count - at) * sizeof(int32_t));
    m_pEvents[at] = handler;
    m_pTimes[at] = time;
    ++m_count;
}

bool CTimeLine::Load(const uint8_t* record, const GameDataSpan& data)
{
    Clear();
    // A null record, or one before the data's base, gets the offset data.size so that the first
    // bounds check fails.
    size_t at = data.base && record >= data.base ? size_t(record - data.base) : data.size;
    // Every failure reports the record's offset and empties the timeline before returning false.
    auto fail = [this, at](const char* what, long long n) {
        gMainConsole->Output("The timeline record at offset %zu is damaged: %s (%lld)\n", at, what, n);
        Clear();
        return false;
    };
    GameDataReader r{data};
    if (!r.Has(at, 8)) return fail("it lies outside the file", -1);
    uint32_t moments = GameData_ReadU32(data.base + at + 4);
    // After the 8-byte header, each moment takes 8 bytes. Dividing the space left avoids overflow,
    // e.g. size 100 and at 20 allow at most (100 - 20 - 8) / 8 = 9 moments.
    if (moments > (data.size - at - 8) / 8) return fail("bad moment count", moments);
    // Every moment is checked before any handler is made.
    std::vector<int32_t> codes(moments, -1);
    for (uint32_t i = 0; i < moments; ++i) {
        size_t m = at + 8 + 8 * size_t(i);
        uint32_t entry = GameData_ReadU32(data.base + m + 4);
        // An entry offset of 0 counts as damaged, the same as one outside the file.
        if (entry == 0 || !r.Has(entry, 8)) return fail("event entry outside the file", i);
        uint32_t actions = GameData_ReadU32(data.base + entry + 4);
        // An entry without actions leaves the code at -1, and that moment's handler is initialised
        // with -1.
        if (actions == 0) continue;
        if (!r.Has(entry, 12)) return fail("event entry outside the file", i);
        uint32_t action = GameData_ReadU32(data.base + entry + 8);
        if (!r.Has(action, 36)) return fail("action record outside the file", i);
        // Only the first action record's code is used; reading it needs the record's first 36
        // bytes.
        codes[i] = GameData_ReadI32(data.base + action + 32);
    }
    // Handlers are made only after the loop above has passed, so no failure path has CEvents to
    // free. Times are stored in the record's order.
    Reserve(int32_t(moments));
    for (uint32_t i = 0; i < moments; ++i) {
        CEvent* event = new CEvent();
        event->Init(codes[i]);
        m_pEvents[i] = reinterpret_cast<uintptr_t>(event);
        m_pTimes[i] = GameData_ReadI32(data.base + at + 8 + 8 * size_t(i));
    }
    // The count is set only once every slot is filled, so Clear never reads a slot that was not
    // written.
    m_count = int32_t(moments);
    return true;
}

bool CTimeLine::Prepare()
{
    CurrentEventScope event;
    // Only sets the current event to (EVENT_TYPE_TIMELINE, time) for each moment in turn; the
    // result is always true.
    for (int32_t i = 0; i < m_count; ++i) {
        Current_Event_Type = EVENT_TYPE_TIMELINE;
        Current_Event_Number = m_pTimes[i];
        // Handlers need no preparation of their own.
    }
    return true;
}

uintptr_t CTimeLine::GetEvent(int32_t moment) const
{
    if (moment < 0 || moment >= m_count) return 0;
    return m_pEvents[moment];
}

int32_t CTimeLine::GetMomentTime(int32_t moment) const
{
    if (moment < 0 || moment >= m_count) return 0;
    return m_pTimes[moment];
}

int32_t CTimeLine::FindMomentExact(int32_t time) const
{
    int32_t i = FindMoment(double(time));
    // Uses the lower bound, e.g. times {0, 10, 20} and time 15 give index 2, whose time 20 is not
    // 15, so -1.
    return i < m_count && m_pTimes[i] == time ? i : -1;
}

int32_t CTimeLine::FindMoment(double position) const
{
    int32_t lo = 0, hi = m_count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        // A lower bound: times {0, 10, 20} and position 10.5 give 2, and position 10 gives 1.
        if (double(m_pTimes[mid]) >= position)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int32_t CTimeLine::FindMomentAtOrBefore(double position) const
{
    int32_t lo = 0, hi = m_count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (double(m_pTimes[mid]) <= position)
            lo = mid + 1;
        else
            hi = mid;
    }
    // An upper bound minus one: times {0, 10, 20} and position 10.5 give 1, and position -1 gives
    // -1.
    return lo - 1;
}

void CTimeLine::AddMoment(int32_t time, int32_t script)
{
    int32_t at = FindMoment(double(time));
    // An existing moment at that time keeps its handler, and the script is dropped.
    if (at < m_count && m_pTimes[at] == time) return;
    Insert(at, time, ScriptHandler(script));
}

void CTimeLine::SetMomentScript(int32_t time, int32_t script)
{
    int32_t i = FindMomentExact(time);
    if (i < 0) return;
    // The old handler is released first, so a CEvent replaced by a script is deleted.
    TimeLine_ReleaseHandler(m_pEvents[i]);
    m_pEvents[i] = ScriptHandler(script);
}

void CTimeLine::AddEvent(int32_t time, CEvent* event)
{
    uintptr_t handler = reinterpret_cast<uintptr_t>(event);
    int32_t i = FindMomentExact(time);
    if (i >= 0) {
        TimeLine_ReleaseHandler(m_pEvents[i]);
        m_pEvents[i] = handler;
        return;
    }
    // The timeline takes over the event; the lower bound puts it in time order.
    Insert(FindMoment(double(time)), time, handler);
}

void CTimeLine::ClearMoment(int32_t time)
{
    int32_t i = FindMomentExact(time);
    if (i < 0) return;
    TimeLine_ReleaseHandler(m_pEvents[i]);
    // Shifts both arrays down over the removed entry.
    memmove(&m_pEvents[i], &m_pEvents[i + 1], size_t(m_count - i - 1) * sizeof(uintptr_t));
    memmove(&m_pTimes[i], &m_pTimes[i + 1], size_t(m_count - i - 1) * sizeof(int32_t));
    --m_count;
}

// --- The table -------------------------------------------------------------------------------

void TimeLine_ResetTable() { DestroyTable(); }

bool TimeLine_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    if (!payload || size < 4) {
        gMainConsole->Output("The timeline chunk is damaged: it holds %zu bytes\n", size);
        return false;
    }
    uint32_t count = GameData_ReadU32(payload);
    // The count must fit the 4-byte offsets after the count word, e.g. 12 bytes allow 2. Dividing
    // avoids overflow.
    if (count > (size - 4) / 4) {
        gMainConsole->Output("The timeline chunk is damaged: it lists %u timelines but holds %zu bytes\n", count,
                             size);
        return false;
    }
    // The old table is destroyed only after the header passes. A later failure returns with the
    // slots filled so far and the rest null.
    DestroyTable();
    g_timelines.assign(count, nullptr);
    g_names.assign(count, TimelineName{nullptr, false});
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        // An offset of 0 leaves the slot null.
        if (at == 0) continue;
        if (at >= data.size) {
            gMainConsole->Output("The timeline chunk is damaged: timeline %u (offset %u) lies outside the file\n", i,
                                 at);
            return false;
        }
        bool ok;
        // The name points into the game data and is not copied, hence `owned` false below.
        const char* name = GameData_TextAt(data, GameData_ReadU32(data.base + at), &ok);
        CTimeLine* t = new CTimeLine();
        // Load runs only when the name was read. The half-built timeline is deleted on either
        // failure.
        if (!ok || !t->Load(data.base + at, data)) {
            gMainConsole->Output("The timeline chunk is damaged: timeline %u cannot be read\n", i);
            delete t;
            return false;
        }
        g_timelines[i] = t;
        g_names[i] = TimelineName{name, false};
    }
    return true;
}

bool TimeLine_Prepare()
{
    CurrentEventScope event;
    for (size_t i = 0; i < g_timelines.size(); ++i) {
        if (!g_timelines[i]) continue;
        // Each timeline is prepared with its own index as the current event object.
        Current_Event_Object = int(i);
        if (!g_timelines[i]->Prepare()) return false;
    }
    return true;
}

int32_t TimeLine_Count() { return int32_t(g_timelines.size()); }

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }

CTimeLine* TimeLine_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_timelines.size()) return nullptr;
    return g_timelines[size_t(index)];
}

const char* TimeLine_GetName(int index)
{
    // TimeLine_Exists also ensures the index is in range for g_names.
    if (!TimeLine_Exists(index) || !g_names[size_t(index)].text) return kUndefined;
    return g_names[size_t(index)].text;
}

int32_t TimeLine_Find(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_timelines.size(); ++i)
        if (g_timelines[i] && g_names[i].text && strcmp(g_names[i].text, name) == 0) return int32_t(i);
    return -1;
}

int32_t TimeLine_Add()
{
    char text[40];
    // The number is the count before the push, e.g. with 3 timelines the new one is
    // "__newtimeline3" at index 3.
    snprintf(text, sizeof text, "__newtimeline%zu", g_timelines.size());
    g_names.resize(g_timelines.size());
    g_names.push_back(TimelineName{String_Duplicate(text), true});
    g_timelines.push_back(new CTimeLine());
    return int32_t(g_timelines.size() - 1);
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index)) return false;
    delete g_timelines[size_t(index)];
    FreeName(g_names[size_t(index)]);
    // Erasing shifts every later timeline and its name down one index.
    g_timelines.erase(g_timelines.begin() + index);
    g_names.erase(g_names.begin() + index);
    return true;
}

// Same effect as TimeLine_ResetTable and TimeLine_FreeAll.
void TimeLine_ClearTable() { DestroyTable(); }
void TimeLine_FreeAll() { DestroyTable(); }
