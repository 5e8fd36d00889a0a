/*
 * Defines the profiling flag and hook table; both start empty, so every Profiler_ wrapper does
 * nothing and ProfileScope opens no sample.
 */
#include "Files/State/Profiler_Hooks.h"

bool Profiler_Active = false;
ProfilerHooks g_ProfilerHooks = {};
