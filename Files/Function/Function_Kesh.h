#pragma once
// The platform-service built-ins: achievements and leaderboards (with the
// cache of undelivered posts, Function_Kesh_AchievementCache.h), cloud
// saving, URLs, virtual keys, device and system queries, the GUI layer's
// size, digests, a few runner controls, and the many services this desktop
// platform does not have (advertising, social networks, console services),
// which answer constants.  Written once for every platform, the module
// reaches the system only through the Mac_ platform hooks (the shell
// services of Files/State/Shell.h); it also keeps the pause-event flags and
// the queue of script calls that other threads hand to the main thread.
//
// Life cycle: Kesh_Functions_Init while the built-in groups are registered,
// Kesh_Functions_Constants and Kesh_Functions_Variables during the core's
// constant and variable set-up, Kesh_Functions_Tick once per step (after the
// input update), ScriptCallQueue_Process in every step's asynchronous stage,
// Kesh_Functions_Shutdown at teardown.

#include <cstdint>

#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_List.h"

struct RValue;

// Creates the two mutexes, loads the achievement cache, runs the platform
// start hook (which reports whether achievements are available), registers
// every platform-service built-in (legacy Kesh_ names share the routine of
// their current name) and last the script object model's runtime functions.
void Kesh_Functions_Init();
// The platform constants hook, then the 93 real constants (os_*, device_*,
// browser_*, achievement_*, asset_*, ds_type_*, fb_login_* ...); the last
// step of Code_Constant_Init.
void Kesh_Functions_Constants();
// Registers the read-only variables os_type, os_device, os_version,
// os_browser, browser_width and browser_height; the last step of the global
// built-in variable registration.
void Kesh_Functions_Variables();

VARIABLE_BUILTIN_PLATFORM_LIST(VARIABLE_BUILTIN_DECLARE_RW, VARIABLE_BUILTIN_DECLARE_RO)

// Once per step: the platform tick hook, one step of the achievement cache,
// then the pause-event flags (a registered pause makes os_is_paused 1 for
// exactly one step; "Pause event has been registered for this frame" and
// "Pause event has been unregistered" are printed once each).
void Kesh_Functions_Tick();
// Saves the achievement cache, then runs the platform shutdown hook.
void Kesh_Functions_Shutdown();

// A pause event for the next step.
void PauseEvent_Register();
// The platform's report of a system pause (true) or resume (false).  A
// resume clears both flags and, unless the debugger holds the game or is
// connected, lets a paused game run on.
void PauseEvent_Notify(bool paused);
// The paused-this-step flag (os_is_paused).
bool PauseEvent_IsPaused();

// Queues a call of script `script` with `argc` argument values for the main
// thread; any thread may call it.  Strings are copied; any other value goes
// as a real made of its 8 payload bytes.
void ScriptCallQueue_Add(int script, int argc, const RValue* args);
// Runs every queued call in order (no self or other; the result dropped); an
// error inside a script is reported (non-fatal) and the next call runs.
void ScriptCallQueue_Process();

// The result callback of cloud requests: a new map ("id", "status",
// "description", "resultString", "errorString") from the request's status
// and body, its id stored through mapId; gives 67 (the cloud event).
class HTTP_REQ_CONTEXT;
int Cloud_ResultToMap(HTTP_REQ_CONTEXT* request, void* userData, int* mapId);

// The platform's type code, 1 (os_macosx).
double Mac_GetOSType();

// The built-in qvl_release_mode: unchecked accessors when true.
void Runner_SetReleaseMode(bool releaseMode);
bool Runner_GetReleaseMode();

// --- Platform hooks the module calls through a table (tests replace entries) --------------------
struct KeshPlatformHooks {
    int (*openURL)(const char* url);
    void (*analyticsEvent)(const char* name);
    void (*analyticsEventExt)(const char* name, int count, const char* const* keys, const char* const* values);
    int (*disableAds)(int slot);
    void (*postAchievement)(const char* name, float* percent);
    void (*postScore)(const char* leaderboard, int* score);
    void (*achievementIncrement)(const char* name, float* amount);
    void (*ofAddLeaderboard)(const char* name, const char* id, int type);
    void (*cloudSave)(const char* data, const char* description, void* callback);
    void (*cloudSynchronise)(void* callback);
    void (*lockOrientation)(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
    // The achievement cache's posts: kind 1 with the 4 value bytes as a
    // word; kinds 2 and 3 with them as a float.
    int (*postCachedAchievement)(int kind, const char* name, uint32_t value);
    int (*postCachedScore)(int kind, const char* name, float value);
};
KeshPlatformHooks& Kesh_Hooks();
// Every entry back to the platform layer's hook.
void Kesh_ResetHooks();
