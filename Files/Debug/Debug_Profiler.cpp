#include "Files/Debug/Debug_Profiler.h"

// Stand-in until the profiler lands: profiling is never switched on, and a
// sample records nothing.
bool g_ProfilingEnabled = false;

namespace {
CProfiler g_profiler;
}

CProfiler* g_pProfiler = &g_profiler;

void CProfiler::BeginSample(int, int) {}
void CProfiler::EndSample() {}

void Profiler_Init(const char*, int) {}
void Profiler_Finish() {}
void Profiler_Free() {}
void CProfiler::SetPaused(bool) {}
void Profiler_FrameStart() {}
void Profiler_FrameEnd() {}
long long Profiler_BookkeepingTime() { return 0; }
