#pragma once
// The profiler (Files/Debug/Debug_Profiler.h) as the tiers below it see it:
// the sample kinds and engine zones, whether the current frame is profiled,
// and the operations the frame loop and the samplers call.  They go through a
// hook table that the runner's start-up fills (Profiler_InstallHooks, called
// by Runner_InitCore); while it is empty every operation does nothing,
// Profiler_Active stays false and the frame overhead is 0.

#include <cstdint>

// Sample kinds.
constexpr int PROFILE_KIND_BUILTIN = 0;  // id: built-in function index
constexpr int PROFILE_KIND_CODE = 1;     // id: code entry index
constexpr int PROFILE_KIND_ENGINE = 6;   // id: an engine zone below

// Engine zones (the dump names zone n "[<label n>]").
enum ProfilerZone : int {
    PROFILE_ZONE_HANDLE_COLLISION = 0,
    PROFILE_ZONE_COLLISION_INSTANCE = 1,
    PROFILE_ZONE_COMPUTE_BOUNDING_BOX = 2,
    PROFILE_ZONE_PRECISE_COLLISION = 3,
    PROFILE_ZONE_HANDLE_STEP = 4,
    PROFILE_ZONE_HANDLE_INSTANCE_MOVEMENT = 5,
    PROFILE_ZONE_PHYSICS_WORLD_UPDATE = 6,
    PROFILE_ZONE_UPDATE_ACTIVE_LISTS = 7,
    PROFILE_ZONE_HANDLE_ALARM = 8,
    PROFILE_ZONE_HANDLE_MOUSE = 9,
    PROFILE_ZONE_HANDLE_OTHER = 10,
    PROFILE_ZONE_PARTICLE_UPDATE = 11,
    PROFILE_ZONE_DRAW_ROOM = 12,
    PROFILE_ZONE_DRAW_THE_ROOM = 13,
    PROFILE_ZONE_GRAPHICS_FLUSH = 14,
    PROFILE_ZONE_SPRITE_DRAW = 15,
    PROFILE_ZONE_SPRITE_DRAW_SIMPLE = 16,
    PROFILE_ZONE_SOUND_TICK = 17,
    PROFILE_ZONE_PROCESS_MESSAGES = 18,
    PROFILE_ZONE_MAINLOOP_PROCESS = 19,
    PROFILE_ZONE_ROOM_SPEED_SYNC = 20,
    PROFILE_ZONE_DO_A_STEP = 21,
    PROFILE_ZONE_ROUND_TRIP = 22,
    PROFILE_ZONE_PROFILE_CODE = 23,
    PROFILE_ZONE_TICK_DEBUGGER = 24,
    PROFILE_ZONE_START_FRAME = 25,
    PROFILE_ZONE_END_FRAME = 26,
    PROFILE_ZONE_COUNT = 27,
};
// True while the current frame is being profiled.
extern bool Profiler_Active;

// What the profiler does for each operation (CProfiler's methods of the same
// names on the one profiler).
struct ProfilerHooks {
    void (*init)(const char* fileName, int dumpInterval);
    void (*frameStart)();
    void (*frameEnd)();
    void (*beginStepSample)();
    void (*endStepSample)();
    uint64_t (*lastFrameOverhead)();
    void (*setPaused)(bool paused);
    void (*beginSample)(int kind, int id);
    void (*endSample)();
};
extern ProfilerHooks g_ProfilerHooks;

inline void Profiler_Init(const char* fileName, int dumpInterval)
{
    if (g_ProfilerHooks.init) g_ProfilerHooks.init(fileName, dumpInterval);
}
inline void Profiler_FrameStart()
{
    if (g_ProfilerHooks.frameStart) g_ProfilerHooks.frameStart();
}
inline void Profiler_FrameEnd()
{
    if (g_ProfilerHooks.frameEnd) g_ProfilerHooks.frameEnd();
}
inline void Profiler_BeginStepSample()
{
    if (g_ProfilerHooks.beginStepSample) g_ProfilerHooks.beginStepSample();
}
inline void Profiler_EndStepSample()
{
    if (g_ProfilerHooks.endStepSample) g_ProfilerHooks.endStepSample();
}
inline uint64_t Profiler_LastFrameOverhead()
{
    return g_ProfilerHooks.lastFrameOverhead ? g_ProfilerHooks.lastFrameOverhead() : 0;
}
inline void Profiler_SetPaused(bool paused)
{
    if (g_ProfilerHooks.setPaused) g_ProfilerHooks.setPaused(paused);
}
// Only while Profiler_Active, as CProfiler::BeginSample / EndSample.
inline void Profiler_BeginSample(int kind, int id)
{
    if (g_ProfilerHooks.beginSample) g_ProfilerHooks.beginSample(kind, id);
}
inline void Profiler_EndSample()
{
    if (g_ProfilerHooks.endSample) g_ProfilerHooks.endSample();
}

// A sample held for a scope (opened and closed only when profiling was active
// at its start).
class ProfileScope {
public:
    ProfileScope(int kind, int id) : m_on(Profiler_Active)
    {
        if (m_on) Profiler_BeginSample(kind, id);
    }
    ~ProfileScope()
    {
        if (m_on) Profiler_EndSample();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool m_on;
};
