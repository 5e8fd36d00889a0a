#pragma once
// The profiler as the rest of the runner sees it.  Callers read the
// profiling-enabled flag before every sample.

class CProfiler {
public:
    // kind 0: a built-in (id = its index); 1: a code entry (id = code index);
    // 6: an engine function.
    void BeginSample(int kind, int id);
    void EndSample();
    // Pauses profiling while the debugger holds the game.
    void SetPaused(bool paused);
};

extern bool g_ProfilingEnabled;
extern CProfiler* g_pProfiler;

// Stand-in until the profiler lands: the dump request of -profiledump, the
// dump at the end of the run and the release of the profiler.
void Profiler_Init(const char* dumpFile, int frameCount);
void Profiler_Finish();
void Profiler_Free();

// Stand-in until the profiler lands: the frame bracket of the frame tick and
// the time the profiler spent on its own bookkeeping during the last frame
// (microseconds), which the frame pacing leaves out.
void Profiler_FrameStart();
void Profiler_FrameEnd();
long long Profiler_BookkeepingTime();
