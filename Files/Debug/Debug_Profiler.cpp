/*
 * Times nested calls into a tree of nodes keyed by kind and id, with one child per distinct callee
 * under each caller, for the one process-wide CProfiler reached through the hook table. Init picks
 * dump or capture mode and roots the tree. FrameStart and FrameEnd bracket each frame and set
 * Profiler_Active. BeginSample and EndSample push and pop a stack whose top is the current node.
 * Time spent inside BeginSample collects in m_overhead and is subtracted from start times and
 * frame durations. Capture mode appends one word record per frame for WriteCapture; dump mode
 * writes a merged, sorted text report.
 */
#include "Files/Debug/Debug_Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/Support_Various.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {
// The single instance; g_pProfiler points at it, and every hook lambda reaches it through that
// pointer.
CProfiler g_profiler;

// The sample stack grows by this many entries at a time rather than doubling.
constexpr size_t kStackStep = 10;
constexpr size_t kInitialNodes = 128;
// The capture buffer's first reservation in words, and the size AppendFrameRecord doubles from
// when the buffer has no capacity.
constexpr size_t kInitialCaptureWords = 32768;

const char* const kZoneLabels[PROFILE_ZONE_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone", "Tizen", "Windows8Native",
    "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne", "PS3", "Xbox360", "Windows UWP",
};

inline uint64_t Now() { return uint64_t(Clock_RealNow()); }

// The kind goes in the top 4 bits and the id in the low 28, so kind 2 with id 5 gives 0x20000005,
// and KeyKind and KeyId give back 2 and 5; id bits above the 28th are dropped.
inline uint32_t MakeKey(int kind, int id) { return (uint32_t(kind) << 28) | (uint32_t(id) & 0x0FFFFFFFu); }
inline int KeyKind(uint32_t key) { return int(key >> 28); }
inline int KeyId(uint32_t key) { return int(key & 0x0FFFFFFFu); }
// The number the debugger receives for a node: id + kind x 100000.
inline uint32_t WireId(uint32_t key) { return uint32_t(KeyId(key)) + uint32_t(KeyKind(key)) * 100000u; }

// A fresh node has no calls, no time and both links at -1, meaning no child and no sibling.
CProfileNode NewNode(uint32_t key) { return CProfileNode{key, 0, 0, -1, -1, 0}; }

// One line of the dump: formatted into at most 1,021 characters, then a
// newline.
[[gnu::format(printf, 2, 3)]] void WriteLine(FILE* f, const char* format, ...)
{
    char line[1022];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The newline is always added, so a format that ends in "\n", like the dump's header line,
    // leaves a blank line after it.
    fputs(line, f);
    fputc('\n', f);
}

// A name without a directory part is placed in the save area.
char* DumpPath(const char* name)
{
    // A name containing '/' is taken as a path and copied unchanged; Free releases either result
    // with MEM_FREE.
    if (strchr(name, '/')) return String_Duplicate(name);
    const char* dir = Mac_GetSaveDirectory();
    // Room for both strings and the terminating NUL; the directory and the name are joined with no
    // separator added between them.
    size_t n = strlen(dir) + strlen(name) + 1;
    char* path = static_cast<char*>(MEM_ALLOC(n, false));
    snprintf(path, n, "%s%s", dir, name);
    return path;
}
}  // namespace

CProfiler* g_pProfiler = &g_profiler;

void Profiler_InstallHooks()
{
    // Aggregate initialisation fills ProfilerHooks in field order, so the lambdas must stay in the
    // order of its fields; each one only forwards to g_pProfiler.
    g_ProfilerHooks = ProfilerHooks{
        [](const char* fileName, int dumpInterval) { g_pProfiler->Init(fileName, dumpInterval); },
        [] { g_pProfiler->FrameStart(); },
        [] { g_pProfiler->FrameEnd(); },
        [] { g_pProfiler->BeginStepSample(); },
        [] { g_pProfiler->EndStepSample(); },
        [] { return g_pProfiler->LastFrameOverhead(); },
        [](bool paused) { g_pProfiler->SetPaused(paused); },
        [](int kind, int id) { g_pProfiler->BeginSample(kind, id); },
        [] { g_pProfiler->EndSample(); },
    };
}

const char* Profiler_ZoneLabel(int zone)
{
    // A bounds-checked lookup; Dump shows an engine zone whose id gets null here as "<?>".
    return zone >= 0 && zone < PROFILE_ZONE_COUNT ? kZoneLabels[zone] : nullptr;
}

const char* Profiler_PlatformName(int osType)
{
    constexpr int count = int(sizeof kPlatformNames / sizeof kPlatformNames[0]);
    return osType >= 0 && osType < count ? kPlatformNames[osType] : "?";
}

// --- Lifecycle -------------------------------------------------------------------------------

void CProfiler::Init(const char* fileName, int dumpInterval)
{
    // Free releases any earlier run and returns at once if there was none, so Init can be called
    // again to restart in either mode.
    Free();
    m_initialised = true;
    m_enabled = m_paused = m_inFrame = false;
    // A file name selects dump mode and a null name selects capture mode; exactly one of the two
    // is on.
    m_dumpToFile = fileName != nullptr;
    m_capture = fileName == nullptr;
    m_path = nullptr;
    m_lastDump = 0;
    m_codeNames.clear();
    m_codeNamesBuilt = false;
    m_dumpInterval = dumpInterval;
    m_frameCount = 0;
    // All timestamps start at 0; FrameStart treats an m_frameStart of 0 as "no previous frame", so
    // the first profiled frame adds nothing to the wall total.
    m_frameStart = m_frameTotal = m_wallTotal = m_stepStart = m_stepTotal = m_lastStep = 0;
    m_overhead = m_lastOverhead = 0;
    m_stack.clear();
    m_stack.reserve(kStackStep);
    m_nodes.clear();
    m_nodes.reserve(kInitialNodes);
    // Node 0 is the root with key 0; it is never timed, and m_currentNode 0 means no sample is
    // open.
    m_nodes.push_back(NewNode(0));
    m_currentNode = 0;
    m_builtinCount = Code_Function_Count();
    m_codeCount = Code_GetCount();
    // Nothing is sampled until the first FrameStart that finds the profiler enabled and not
    // paused.
    Profiler_Active = false;
    m_captureWords.clear();
    if (m_capture) m_captureWords.reserve(kInitialCaptureWords);
    // Dump mode is switched on at once; capture mode stays off until SetEnabled(true).
    if (fileName) {
        m_enabled = true;
        m_path = DumpPath(fileName);
    }
}

void CProfiler::Finish()
{
    // Dumping at shutdown reports whole-run totals even when the dump interval never elapsed.
    if (m_initialised && m_dumpToFile && m_path) Dump();
}

void CProfiler::Free()
{
    if (!m_initialised) return;
    m_initialised = false;
    m_enabled = false;
    m_inFrame = false;
    Profiler_Active = false;
    // Swapping each vector with an empty one releases its storage, which clear alone would keep.
    std::vector<CProfileSample>().swap(m_stack);
    std::vector<CProfileNode>().swap(m_nodes);
    std::vector<uint32_t>().swap(m_captureWords);
    std::vector<const char*>().swap(m_codeNames);
    m_codeNamesBuilt = false;
    MEM_FREE(m_path);
    m_path = nullptr;
}

// --- Samples ----------------------------------------------------------------------------------

int32_t CProfiler::FindOrAddChild(int kind, int id)
{
    const uint32_t key = MakeKey(kind, id);
    CProfileNode* nodes = m_nodes.data();
    int32_t last = -1;
    // The children of the current node form a singly linked list through firstChild and
    // nextSibling; the walk returns the first match and keeps the tail so a new child can be
    // appended.
    for (int32_t c = nodes[m_currentNode].firstChild; c >= 0; c = nodes[c].nextSibling) {
        if (nodes[c].key == key) return c;
        last = c;
    }
    // Links are indices, not pointers, so a reallocation leaves the tree intact; the raw pointer
    // nodes is only used before this point. Capacity doubles ahead of need.
    if (m_nodes.size() + 1 >= m_nodes.capacity()) m_nodes.reserve(m_nodes.capacity() * 2);
    const int32_t index = int32_t(m_nodes.size());
    m_nodes.push_back(NewNode(key));
    // A new node goes at the end of the sibling chain, so children keep their first-seen order.
    if (last < 0)
        m_nodes[size_t(m_currentNode)].firstChild = index;
    else
        m_nodes[size_t(last)].nextSibling = index;
    return index;
}

void CProfiler::BeginSample(int kind, int id)
{
    const uint64_t t0 = Now();
    const int32_t index = FindOrAddChild(kind, id);
    m_currentNode = index;
    // The stack grows by kStackStep entries whenever it is full.
    if (m_stack.size() == m_stack.capacity()) m_stack.reserve(m_stack.capacity() + kStackStep);
    m_stack.push_back(CProfileSample{kind, id, index, 0});
    // The bookkeeping time t1 - t0 joins m_overhead, and the start is moved back by all overhead
    // so far. Example: t0 1000 and t1 1003 with no earlier overhead give start 1000; a pop at 1050
    // with no further overhead measures 47 microseconds.
    const uint64_t t1 = Now();
    m_overhead += t1 - t0;
    m_stack.back().start = t1 - m_overhead;
}

uint32_t CProfiler::PopSample()
{
    // A sample opened before a pause and closed after it, or closed twice by
    // unbalanced callers, finds nothing to pop: nothing is counted.
    if (m_stack.empty()) return 0;
    const CProfileSample s = m_stack.back();
    m_stack.pop_back();
    // Subtracting the current m_overhead also removes the bookkeeping of every sample opened
    // inside this one; the result is cut to 32 bits.
    const uint32_t elapsed = uint32_t(Now() - m_overhead - s.start);
    // A node index outside the tree adds nothing to any node.
    if (size_t(s.node) < m_nodes.size()) {
        CProfileNode& n = m_nodes[size_t(s.node)];
        n.calls += 1;
        n.time += elapsed;
        n.frameTime += elapsed;
    }
    // The parent becomes current again, or the root once the stack is empty.
    m_currentNode = m_stack.empty() ? 0 : m_stack.back().node;
    return elapsed;
}

void CProfiler::EndSample() { PopSample(); }

void CProfiler::BeginStepSample()
{
    // The step start uses the same overhead-adjusted timeline as samples, so the difference in
    // EndStepSample excludes bookkeeping.
    m_stepStart = Now() - m_overhead;
    m_lastStep = 0;
    BeginSample(PROFILE_KIND_ENGINE, PROFILE_ZONE_DO_A_STEP);
}

void CProfiler::EndStepSample()
{
    PopSample();
    // m_lastStep goes into the next capture record; m_stepTotal feeds the averages in the dump and
    // in WriteCapture.
    m_lastStep = Now() - m_overhead - m_stepStart;
    m_stepTotal += m_lastStep;
}

void CProfiler::AddSample(int kind, int id, uint32_t microseconds)
{
    // Unlike BeginSample, this checks Profiler_Active itself, and it leaves the current node and
    // the stack unchanged.
    if (!Profiler_Active || m_nodes.empty()) return;
    const int32_t index = FindOrAddChild(kind, id);
    CProfileNode& n = m_nodes[size_t(index)];
    n.calls += 1;
    n.time += microseconds;
    n.frameTime += microseconds;
}

// --- Frames -----------------------------------------------------------------------------------

void CProfiler::FrameStart()
{
    // A disabled or uninitialised profiler zeroes m_frameStart, so the wall time across this gap
    // is never counted later.
    if (!m_enabled || !m_initialised) {
        Profiler_Active = false;
        m_frameStart = 0;
        return;
    }
    Profiler_Active = !m_paused;
    // A paused frame also zeroes m_frameStart, so the time spent paused stays out of the wall
    // total.
    if (m_paused) {
        m_frameStart = 0;
        return;
    }
    // m_inFrame makes WriteCapture decline while the counts are partial.
    m_inFrame = true;
    // The finished frame's overhead is published for LastFrameOverhead before the counter restarts
    // at 0 for this frame.
    m_lastOverhead = m_overhead;
    m_overhead = 0;
    // Samples left open by an earlier frame are dropped, and the root becomes current.
    m_stack.clear();
    m_currentNode = 0;
    const uint64_t now = Now();
    // The wall total sums start-to-start intervals of consecutive profiled frames; starts at
    // 1,000,000 and 1,016,000 add 16,000 microseconds.
    if (m_frameStart != 0) m_wallTotal += now - m_frameStart;
    m_frameStart = now;
}

void CProfiler::AppendFrameRecord(uint64_t duration)
{
    const size_t n = m_nodes.size();
    // 3 header words (duration, step time, node count) plus 3 per node, and the nodes are written
    // only when the tree holds more than the root; 4 nodes take 15 words, a lone root 3.
    const size_t words = 3 + (n > 1 ? 3 * n : 0);
    // The buffer doubles until the whole record fits (a large tree may need
    // more than one doubling).
    size_t capacity = m_captureWords.capacity() ? m_captureWords.capacity() : kInitialCaptureWords;
    while (capacity < m_captureWords.size() + words) capacity *= 2;
    m_captureWords.reserve(capacity);
    m_captureWords.push_back(uint32_t(duration));
    m_captureWords.push_back(uint32_t(m_lastStep));
    m_captureWords.push_back(uint32_t(n));
    if (n <= 1) return;
    for (CProfileNode& node : m_nodes) {
        // WireId sends kind 2 with id 5 as 200005.
        m_captureWords.push_back(WireId(node.key));
        m_captureWords.push_back(node.frameTime);
        // frameTime restarts, so each record holds only the time added during its own frame.
        node.frameTime = 0;
        // Both links are packed into one word, 16 bits each: the next sibling in the high half and
        // the first child in the low half.
        m_captureWords.push_back((uint32_t(node.nextSibling) << 16) | (uint32_t(node.firstChild) & 0xFFFFu));
    }
}

void CProfiler::FrameEnd()
{
    // Cleared even for a frame that was not profiled.
    m_inFrame = false;
    if (!Profiler_Active) return;
    const uint64_t now = Now();
    // The frame's duration leaves out its own bookkeeping time.
    const uint64_t duration = now - m_frameStart - m_overhead;
    m_frameCount += 1;
    m_frameTotal += duration;
    if (m_capture) AppendFrameRecord(duration);
    if (m_dumpToFile && m_dumpInterval > 0) {
        // The first profiled frame starts the interval instead of dumping at once.
        if (m_lastDump == 0) m_lastDump = now;
        // The interval is in seconds and the clock in microseconds, so an interval of 5 dumps on
        // the first frame more than 5,000,000 microseconds after the last dump.
        if (now - m_lastDump > uint64_t(m_dumpInterval) * 1000000u) {
            Dump();
            m_lastDump = now;
        }
    }
}

void CProfiler::SetPaused(bool paused)
{
    m_paused = paused;
    // Unpausing does not restart sampling at once; the next FrameStart sets Profiler_Active again.
    if (paused) Profiler_Active = false;
}

void CProfiler::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    // As with unpausing, enabling takes effect at the next FrameStart.
    if (!enabled) Profiler_Active = false;
}

// --- The debugger's block ------------------------------------------------------------------------

void CProfiler::FreshTree()
{
    m_stack.clear();
    m_nodes.clear();
    // clear keeps the capacity, so this reserve only runs when Free released the nodes or none
    // were ever reserved.
    if (m_nodes.capacity() < 2) m_nodes.reserve(kInitialNodes);
    m_nodes.push_back(NewNode(0));
    m_currentNode = 0;
}

void CProfiler::Reset()
{
    m_frameCount = 0;
    m_frameTotal = m_stepTotal = m_wallTotal = 0;
    FreshTree();
}

void CProfiler::WriteCapture(IBuffer* reply)
{
    // A frame in progress would give partial counts, and no frames means nothing to send. The lone
    // 0 tells the debugger there is no block, and the totals carry over to a later call.
    if (m_inFrame || m_frameCount == 0) {
        Debug_PutS32(reply, 0);
        return;
    }
    Debug_PutS32(reply, m_frameCount);
    // Totals are kept in microseconds and sent as milliseconds in 32-bit floats.
    Debug_PutF32(reply, float(double(m_frameTotal) * 0.001));
    Debug_PutF32(reply, float(double(m_stepTotal) * 0.001));
    Debug_PutF32(reply, float(double(m_wallTotal) * 0.001));
    const int32_t n = int32_t(m_nodes.size());
    Debug_PutS32(reply, n);
    // The node table takes five words per node and is sent only when the tree holds more than the
    // root.
    if (n > 1) {
        for (const CProfileNode& node : m_nodes) {
            Debug_PutU32(reply, WireId(node.key));
            Debug_PutU32(reply, uint32_t(node.calls));
            Debug_PutU32(reply, uint32_t(node.time));
            Debug_PutS32(reply, node.firstChild);
            Debug_PutS32(reply, node.nextSibling);
        }
    }
    if (m_capture) {
        Debug_PutU32(reply, 1);
        // The capture words go out as raw bytes, four per word, in memory order, and are then
        // cleared for the next period.
        Debug_PutBytes(reply, m_captureWords.data(), int32_t(m_captureWords.size() * 4));
        m_captureWords.clear();
    } else {
        Debug_PutU32(reply, 0);
    }
    // Each fetched block starts a new counting period: the frame count, the totals and the tree
    // all restart.
    Reset();
}

// --- The dump --------------------------------------------------------------------------------------

void CProfiler::Dump()
{
    // Without a path, as in capture mode, there is nothing to write to.
    if (!m_path) return;
    // Mode "w" truncates, so each dump replaces the previous one with whole-run totals up to now.
    FILE* f = fopen(m_path, "w");
    gMainConsole->Output("Dumping profile data to %s\n", m_path);
    if (!f) {
        gMainConsole->Output("...FAILED to open file\n");
        return;
    }
    // Code names are gathered once, on the first dump, and indexed by each code entry's m_index;
    // slots with no entry stay null.
    if (!m_codeNamesBuilt) {
        m_codeNamesBuilt = true;
        m_codeCount = Code_GetCount();
        m_codeNames.assign(size_t(m_codeCount > 0 ? m_codeCount : 0), nullptr);
        for (CCode* c = Code_GetFirst(); c; c = c->m_pNext)
            if (c->m_index >= 0 && c->m_index < m_codeCount) m_codeNames[size_t(c->m_index)] = c->m_pName;
    }

    // Nodes of the same kind and id anywhere in the tree make one item.
    struct Item {
        uint32_t key;
        uint64_t calls;
        uint64_t time;
    };
    std::vector<Item> items;
    // Starting at 1 skips the root. The find_if is a linear search, so merging is quadratic in the
    // number of distinct keys.
    for (size_t i = 1; i < m_nodes.size(); ++i) {
        const CProfileNode& n = m_nodes[i];
        auto it = std::find_if(items.begin(), items.end(), [&](const Item& x) { return x.key == n.key; });
        if (it == items.end())
            items.push_back(Item{n.key, n.calls, n.time});
        else {
            it->calls += n.calls;
            it->time += n.time;
        }
    }
    // Sorted by total time, largest first; the stable sort keeps the first-seen order for equal
    // times.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.time > b.time; });

    WriteLine(f, "%s (%s)\n", GamePath ? GamePath : "", Profiler_PlatformName(PROFILER_OS_TYPE));
    const double frameMs = double(m_frameTotal) * 0.001;
    const double stepMs = double(m_stepTotal) * 0.001;
    // Before any frame was profiled the averages are 0, not a division by 0.
    const double frames = double(m_frameCount);
    WriteLine(f, "%-30s %d", "Frame Count:", m_frameCount);
    WriteLine(f, "%-30s %d", "Frame total ms:", int(frameMs));
    WriteLine(f, "%-30s %.2f", "Average frame time(ms):", m_frameCount > 0 ? frameMs / frames : 0.0);
    WriteLine(f, "%-30s %.2f", "Average step time(ms):", m_frameCount > 0 ? stepMs / frames : 0.0);
    WriteLine(f, "%s", "");
    WriteLine(f, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    const int32_t builtinCount = Code_Function_Count();
    const BuiltinFunctionEntry* builtins = Code_Function_Table();
    for (const Item& item : items) {
        const int kind = KeyKind(item.key), id = KeyId(item.key);
        char name[256];
        const char* shown = "<?>";
        // A built-in takes its name from the function table, code its collected name, and an
        // engine zone shows as "[label]"; any other kind, or an id out of range, stays "<?>".
        if (kind == PROFILE_KIND_BUILTIN) {
            if (id < builtinCount && builtins) shown = builtins[id].name;
        } else if (kind == PROFILE_KIND_CODE) {
            if (id < m_codeCount && m_codeNames[size_t(id)]) shown = m_codeNames[size_t(id)];
        } else if (kind == PROFILE_KIND_ENGINE) {
            if (const char* label = Profiler_ZoneLabel(id)) {
                snprintf(name, sizeof name, "[%s]", label);
                shown = name;
            }
        }
        // Example: 50,000 microseconds over 100 frames with 200 calls gives 0.500 ms per frame,
        // 0.250 ms per call and 2.000 calls per frame.
        const double perFrame = m_frameCount > 0 ? double(item.time) * 0.001 / frames : 0.0;
        const double perCall = item.calls > 0 ? double(item.time) / double(item.calls) * 0.001 : 0.0;
        const double callsPerFrame = m_frameCount > 0 ? double(item.calls) / frames : 0.0;
        WriteLine(f, "%-50s %-12.3f %-12.3f %.3f", shown, perFrame, perCall, callsPerFrame);
    }
    fclose(f);
}
