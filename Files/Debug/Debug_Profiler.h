#pragma once
// The profiler: a tree of timing samples, one node per distinct call path
// (engine zone, code entry or built-in under its caller), with calls and
// microseconds per node.  The bookkeeping time of opening samples is
// measured and left out of every start time and of the frame duration.
//
// Two modes, chosen by Init: dump mode (a file name) writes a sorted text
// report at the given interval in seconds and at shutdown; capture mode (no
// name) appends one record per frame for the remote debugger, which fetches
// it with every frame update (WriteCapture).
//
// Callers test Profiler_Active before every BeginSample and EndSample; the
// sample operations themselves do not.  Main thread only.  The tiers below
// reach it through the hooks of Files/State/Profiler_Hooks.h, which
// Profiler_InstallHooks fills.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/State/Profiler_Hooks.h"

class IBuffer;

// "HandleCollision" ... "End_Frame"; null outside 0..26.
const char* Profiler_ZoneLabel(int zone);
// The platform name of an os_type value ("MacOSX" for 1), "?" outside the table.
const char* Profiler_PlatformName(int osType);
// This platform's os_type value.
constexpr int PROFILER_OS_TYPE = 1;

// key = kind << 28 | (id & 0x0FFFFFFF).
struct CProfileNode {
    uint32_t key;
    uint64_t calls;
    uint64_t time;
    int32_t firstChild;   // -1 none
    int32_t nextSibling;  // -1 none
    uint32_t frameTime;   // time added since the last capture record
};

struct CProfileSample {
    int32_t kind;
    int32_t id;
    int32_t node;
    uint64_t start;  // overhead removed
};

class CProfiler {
public:
    CProfiler() = default;
    ~CProfiler() { Free(); }
    CProfiler(const CProfiler&) = delete;
    CProfiler& operator=(const CProfiler&) = delete;

    // Dump mode with a file name (a name without a directory goes to the save
    // area; profiling is switched on at once), capture mode without one.
    void Init(const char* fileName, int dumpInterval);
    // Writes the dump (dump mode with a path) at shutdown.
    void Finish();
    // Releases everything (only when initialised).
    void Free();

    void BeginSample(int kind, int id);
    void EndSample();
    // Around the game step (zone 21), also timing the step itself.
    void BeginStepSample();
    void EndStepSample();
    // One call of the given duration under the current node, without a
    // sample on the stack (only while Profiler_Active).
    void AddSample(int kind, int id, uint32_t microseconds);

    // The frame bracket: FrameStart decides whether this frame is profiled
    // (Profiler_Active) and publishes the last frame's overhead; FrameEnd
    // counts the frame and, in capture mode, appends its record.
    void FrameStart();
    void FrameEnd();
    // The bookkeeping time of the last profiled frame, which the frame pacing
    // leaves out of the measured frame time (microseconds).
    uint64_t LastFrameOverhead() const { return m_lastOverhead; }

    void SetPaused(bool paused);
    void SetEnabled(bool enabled);

    // Appends the profiler block of a frame-update reply and starts a fresh
    // tree (only s32 0, and nothing reset, while a frame is open or none was
    // profiled since the last call).
    void WriteCapture(IBuffer* reply);
    // Frame count and totals to 0, sample stack emptied, the tree a lone root.
    void Reset();
    // Writes the text report to the path (whole-run totals).
    void Dump();

    // --- State, read by tests and the debugger ---------------------------------
    bool Initialised() const { return m_initialised; }
    bool Enabled() const { return m_enabled; }
    bool Paused() const { return m_paused; }
    bool CaptureMode() const { return m_capture; }
    bool DumpMode() const { return m_dumpToFile; }
    const char* Path() const { return m_path; }
    int32_t FrameCount() const { return m_frameCount; }
    uint64_t FrameTotal() const { return m_frameTotal; }
    uint64_t StepTotal() const { return m_stepTotal; }
    uint64_t WallTotal() const { return m_wallTotal; }
    uint64_t LastStep() const { return m_lastStep; }
    const std::vector<CProfileNode>& Nodes() const { return m_nodes; }
    int32_t CurrentNode() const { return m_currentNode; }
    size_t OpenSamples() const { return m_stack.size(); }
    // The capture words recorded since the last WriteCapture.
    const std::vector<uint32_t>& CaptureWords() const { return m_captureWords; }

private:
    int32_t FindOrAddChild(int kind, int id);
    void FreshTree();
    void AppendFrameRecord(uint64_t duration);
    // Elapsed time of the innermost sample, which is popped.
    uint32_t PopSample();

    uint64_t m_overhead = 0;
    uint64_t m_lastOverhead = 0;
    std::vector<CProfileSample> m_stack;
    std::vector<CProfileNode> m_nodes;
    bool m_initialised = false;
    bool m_enabled = false;
    bool m_paused = false;
    bool m_inFrame = false;
    bool m_capture = false;
    bool m_dumpToFile = false;
    char* m_path = nullptr;
    uint64_t m_lastDump = 0;
    std::vector<const char*> m_codeNames;
    bool m_codeNamesBuilt = false;
    int32_t m_dumpInterval = 0;
    int32_t m_frameCount = 0;
    int32_t m_builtinCount = 0;
    int32_t m_codeCount = 0;
    uint64_t m_frameStart = 0;
    uint64_t m_frameTotal = 0;
    uint64_t m_wallTotal = 0;
    uint64_t m_stepStart = 0;
    uint64_t m_stepTotal = 0;
    uint64_t m_lastStep = 0;
    int32_t m_currentNode = 0;
    std::vector<uint32_t> m_captureWords;
};

// The one profiler of the process.
extern CProfiler* g_pProfiler;

// Fills the hook table of Files/State/Profiler_Hooks.h with the operations
// of g_pProfiler.  The runner's start-up calls it (Runner_InitCore); until
// then the table is empty and nothing is profiled.
void Profiler_InstallHooks();
