/*
 * Sets up and runs the platform-service module. Kesh_Functions_Init prepares the achievement cache
 * and the call mutex, runs the platform start hook and registers the built-in groups.
 * Kesh_Functions_Constants adds the table of real constants, and Kesh_Functions_Tick advances the
 * platform and the cache each step and turns a registered pause into a one-step paused flag.
 * g_hooks starts as a copy of kPlatformHooks, can have single entries replaced, and is restored by
 * Kesh_ResetHooks. Other threads hand script calls in through ScriptCallQueue_Add, which flattens
 * each call into queue entries under the call mutex; ScriptCallQueue_Process holds the same mutex
 * while it unpacks and runs them on the main thread.
 */
#include "Files/Function/Function_Kesh.h"

#include <cstring>
#include <vector>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Function/Function_Kesh_AchievementCache.h"
#include "Files/Function/Function_Kesh_Internal.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/State/Run_Globals.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Variable/Variable_Convert.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace {

// The mutex is made by CallMutex on first use. g_callQueue is a data-structure queue id and stays
// -1 until the first call is queued.
Mutex* g_callMutex = nullptr;
int g_callQueue = -1;
// A pause report sets g_pauseRegistered; the next tick moves it into g_pausedThisStep, which then
// lasts for exactly one step.
bool g_pauseRegistered = false;
bool g_pausedThisStep = false;

Mutex& CallMutex()
{
    // Kesh_Functions_Init calls CallMutex, so the mutex is made during start-up rather than on
    // some later first use.
    if (!g_callMutex) g_callMutex = new Mutex("comsqvlcallbacks");
    return *g_callMutex;
}

// The cache's post hooks: the platform layer takes an achievement's value as
// a float percentage and a score as an integer.
int PostCachedAchievement(int, const char* name, uint32_t value)
{
    // The cache keeps the achievement's float as its 4 raw bytes in a word, and memcpy reads them
    // back unchanged; for example, the bits of 100.0f come back out as 100.0f.
    float percent;
    memcpy(&percent, &value, 4);
    return Mac_AchievementCachePostAchievement(name, percent);
}

int PostCachedScore(int, const char* name, float value)
{
    // The range test keeps the float-to-int conversion defined. Values outside the int range, and
    // NaN (which fails both comparisons), are posted as 0; 12.7f is posted as 12 by truncation.
    return Mac_AchievementCachePostScore(name, int(value > -2147483648.0f && value < 2147483648.0f ? value : 0.0f));
}

// The initialiser is positional, so the entries must follow the field order of KeshPlatformHooks;
// the last two entries are the local adapters above.
const KeshPlatformHooks kPlatformHooks = {
    Mac_OpenURL,           Mac_AnalyticsEvent,  Mac_AnalyticsEventExt,    Mac_DisableAds,
    Mac_PostAchievement,   Mac_PostScore,       Mac_AchievementIncrement, Mac_OFAddLeaderboard,
    Mac_CloudSave,         Mac_CloudSynchronise, Mac_LockOrientation,     PostCachedAchievement,
    PostCachedScore,
};
// This is the working copy that Kesh_Hooks hands out for replacement; Kesh_ResetHooks copies
// kPlatformHooks over it again.
KeshPlatformHooks g_hooks = kPlatformHooks;

struct RealConstant {
    const char* name;
    double value;
};

// Each entry becomes a real constant, in table order. Several names share a value: os_win32 and
// os_windows are both 0, and device_ios_ipad and device_tablet are both 2.
const RealConstant kConstants[] = {
    // Platforms (the second group is 65536 plus the plain code).
    {"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}, {"os_psp", 2}, {"os_ios", 3},
    {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6}, {"os_winphone", 7}, {"os_tizen", 8},
    {"os_win8native", 9}, {"os_wiiu", 10}, {"os_3ds", 11}, {"os_psvita", 12}, {"os_bb10", 13}, {"os_ps4", 14},
    {"os_xboxone", 15}, {"os_ps3", 16}, {"os_xbox360", 17}, {"os_uwp", 18}, {"os_amazon", 19},
    {"os_llvm_win32", 65536}, {"os_llvm_macosx", 65537}, {"os_llvm_psp", 65538}, {"os_llvm_ios", 65539},
    {"os_llvm_android", 65540}, {"os_llvm_symbian", 65541}, {"os_llvm_linux", 65542},
    {"os_llvm_winphone", 65543},
    // Devices.
    {"device_ios_unknown", -1}, {"device_ios_iphone", 0}, {"device_ios_iphone_retina", 1}, {"device_ios_ipad", 2},
    {"device_ios_ipad_retina", 3}, {"device_ios_iphone5", 4}, {"device_emulator", 256}, {"device_tablet", 2},
    // Browsers.
    {"browser_not_a_browser", -1}, {"browser_unknown", 0}, {"browser_ie", 1}, {"browser_firefox", 2},
    {"browser_chrome", 3}, {"browser_safari", 4}, {"browser_safari_mobile", 5}, {"browser_opera", 6},
    {"browser_android_default", 7}, {"browser_windows_store", 8}, {"browser_tizen", 9}, {"browser_ie_mobile", 10},
    // Challenges and leaderboards.
    {"of_challenge_win", 0}, {"of_challenge_lose", 1}, {"of_challenge_tie", 2}, {"leaderboard_type_number", 0},
    {"leaderboard_type_time_mins_secs", 1},
    // Achievement event codes.
    {"achievement_our_info", 1002}, {"achievement_friends_info", 1003}, {"achievement_leaderboard_info", 1004},
    {"achievement_achievement_info", 1005}, {"achievement_pic_loaded", 1006},
    {"achievement_challenge_completed", 1007}, {"achievement_challenge_completed_by_remote", 1008},
    {"achievement_challenge_received", 1009}, {"achievement_challenge_list_received", 1010},
    {"achievement_challenge_launched", 1011},
    // Achievement filters and types.
    {"achievement_filter_all_players", 0}, {"achievement_filter_friends_only", 1},
    {"achievement_filter_favorites_only", 2}, {"achievement_filter_friends_alt", 3},
    {"achievement_type_achievement_challenge", 0}, {"achievement_type_achievement_score", 1},
    // Asset kinds.
    {"asset_unknown", -1}, {"asset_object", 0}, {"asset_sprite", 1}, {"asset_sound", 2}, {"asset_room", 3},
    {"asset_background", 4}, {"asset_path", 5}, {"asset_script", 6}, {"asset_font", 7}, {"asset_timeline", 8},
    // Data-structure kinds.
    {"ds_type_map", 1}, {"ds_type_list", 2}, {"ds_type_stack", 3}, {"ds_type_queue", 4}, {"ds_type_grid", 5},
    {"ds_type_priority", 6},
    // Social login modes.
    {"fb_login_default", 0}, {"fb_login_fallback_to_webview", 1}, {"fb_login_no_fallback_to_webview", 2},
    {"fb_login_forcing_webview", 3}, {"fb_login_use_system_account", 4}, {"fb_login_forcing_safari", 5},
};
// Adding or removing a constant breaks the build until this count is updated.
static_assert(sizeof kConstants / sizeof kConstants[0] == 93, "the platform constants are 93 reals");

}  // namespace

KeshPlatformHooks& Kesh_Hooks() { return g_hooks; }
void Kesh_ResetHooks() { g_hooks = kPlatformHooks; }

double Mac_GetOSType() { return 1.0; }  // os_macosx

// --- Life cycle ----------------------------------------------------------------------------------

void Kesh_Functions_Init()
{
    // The cache is set up and loaded before the platform start hook runs; that hook's availability
    // answer is then stored in the cache, and the built-in groups are registered after it.
    AchievementCache_Init();
    CallMutex();
    AchievementCache_Load();
    Mac_PlatformInit();
    AchievementCache_SetAvailable(Mac_AchievementPostingAvailable());
    Kesh_RegisterDeviceFunctions();
    Kesh_RegisterAchievementFunctions();
    Kesh_RegisterStubFunctions();
    JS_RegisterRuntimeFunctions();
}

void Kesh_Functions_Constants()
{
    Mac_PlatformConstants();
    // The platform hook adds its constants before the table is walked.
    for (const RealConstant& c : kConstants) Code_Constant_AddReal(c.name, c.value);
}

// The platform variables, registered in their order (their ids are fixed).
bool GV_OsType(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Mac_GetOSType()); }
bool GV_OsDevice(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Mac_GetDevice()); }
bool GV_OsBrowser(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, -1.0); }  // not a browser
bool GV_OsVersion(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Mac_GetOSVersion()); }
bool GV_BrowserWidth(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Mac_GetWindowWidth()); }
bool GV_BrowserHeight(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Mac_GetWindowHeight()); }

// REGISTER_RW expands to nothing, so only the read-only entries of the list are registered, each
// binding its name to its GV_ getter with no setter; the list's order fixes the ids.
#define REGISTER_RO(name, Fn) Variable_BuiltIn_Add(name, GV_##Fn, nullptr);
#define REGISTER_RW(name, Fn)
void Kesh_Functions_Variables() { VARIABLE_BUILTIN_PLATFORM_LIST(REGISTER_RW, REGISTER_RO) }
#undef REGISTER_RO
#undef REGISTER_RW

void Kesh_Functions_Tick()
{
    Mac_PlatformTick();
    AchievementCache_Process();
    // For example, a pause reported during step N is printed and made visible by the next tick,
    // and the tick after that clears it. A new pause reported before that clearing tick keeps the
    // flag set for one more step, with no unregistered message in between.
    if (g_pauseRegistered) {
        gMainConsole->Output("Pause event has been registered for this frame\n");
        g_pausedThisStep = true;
        g_pauseRegistered = false;
    } else if (g_pausedThisStep) {
        gMainConsole->Output("Pause event has been unregistered\n");
        g_pausedThisStep = false;
    }
}

void Kesh_Functions_Shutdown()
{
    AchievementCache_Save();
    Mac_PlatformShutdown();
}

// --- Pause events --------------------------------------------------------------------------------

void PauseEvent_Register() { g_pauseRegistered = true; }

void PauseEvent_Notify(bool paused)
{
    if (paused) {
        // A pause only sets the pending flag; os_is_paused does not read 1 until the next tick.
        g_pauseRegistered = true;
        return;
    }
    g_pauseRegistered = false;
    g_pausedThisStep = false;
    // A resume clears both flags at once, so os_is_paused reads 0 even within the current step.
    // g_Paused is cleared only when the debugger neither holds the game nor is connected.
    if (!Debug_GameHeld() && !Debug_IsConnected()) g_Paused = false;
}

bool PauseEvent_IsPaused() { return g_pausedThisStep; }

// --- Script calls from other threads -------------------------------------------------------------

void ScriptCallQueue_Add(int script, int argc, const RValue* args)
{
    // A negative count or null args queues a call with no arguments.
    if (argc < 0 || !args) argc = 0;
    MutexLock lock(CallMutex());
    // The queue is made on first use; one lost with the data structures
    // (the end of a game) is made again.
    if (g_callQueue < 0 || !DsQueue_Get(g_callQueue)) g_callQueue = DsQueue_Create();
    std::vector<DsQueueEntry> entries;
    entries.reserve(size_t(argc) + 2);
    // A call is laid out as the script id, then the argument count, then one entry per argument;
    // Process reads the entries back in this same order.
    entries.push_back({double(script), nullptr});
    entries.push_back({double(argc), nullptr});
    for (int i = 0; i < argc; ++i) {
        const RValue& a = args[i];
        // A string argument is queued as its text, or as "" when the value has no string.
        if ((a.kind & KIND_MASK) == VALUE_STRING) {
            const char* text = a.pRefString && a.pRefString->m_pString ? a.pRefString->m_pString : "";
            entries.push_back({0.0, text});
        } else {
            // Any other argument's 8 payload bytes are reinterpreted as a double, so a real
            // arrives unchanged and other kinds arrive as reals carrying their bits.
            double bits;
            memcpy(&bits, &a.v64, sizeof bits);
            entries.push_back({bits, nullptr});
        }
    }
    // The whole call is enqueued as one array while the lock is held, and Process takes the same
    // lock, so it never sees a call that is only partly written.
    DsQueue_EnqueueEntryArray(g_callQueue, int(entries.size()), entries.data());
}

void ScriptCallQueue_Process()
{
    MutexLock lock(CallMutex());
    // With no queue yet, or one lost with the data structures, there is nothing to run.
    if (g_callQueue < 0 || !DsQueue_Get(g_callQueue)) return;
    while (DsQueue_Size(g_callQueue) > 0) {
        RValue head = RValue_MakeUndefined();
        DsQueue_Dequeue(g_callQueue, &head);
        // A head that is not a non-negative real (NaN fails the test) is dropped, and the next
        // entry is then read as a new head.
        if ((head.kind & KIND_MASK) != VALUE_REAL || !(head.val >= 0.0)) {
            RValue_Release(&head);
            continue;
        }
        // Ids at or above 2147483647 become -1 instead of overflowing the int conversion.
        int script = head.val < 2147483647.0 ? int(head.val) : -1;
        RValue count = RValue_MakeUndefined();
        DsQueue_Dequeue(g_callQueue, &count);
        // A count that is not a real, or is 0 or below, gives 0; a count above 1e9 is clamped to
        // 1e9 before conversion.
        int argc = (count.kind & KIND_MASK) == VALUE_REAL && count.val > 0.0 ? int(count.val < 1e9 ? count.val : 1e9) : 0;
        RValue_Release(&count);
        // A call whose arguments were cut short uses only the entries that are left, so nothing is
        // dequeued past the end.
        if (argc > DsQueue_Size(g_callQueue)) argc = DsQueue_Size(g_callQueue);

        RValue* values = argc ? static_cast<RValue*>(MEM_ALLOC(size_t(argc) * sizeof(RValue), true)) : nullptr;
        for (int i = 0; i < argc; ++i) {
            values[i] = RValue_MakeUndefined();
            DsQueue_Dequeue(g_callQueue, &values[i]);
        }
        // A call whose script does not exist still consumes its arguments, so the next call starts
        // at its own head.
        if (Script_Exists(script)) {
            RValue result = RValue_MakeUndefined();
            // The script runs with no self or other, and its result is released unused.
            bool ok = Script_Execute(script, nullptr, nullptr, argc, &result, values);
            RValue_Release(&result);
            // The last error text, or "" when there is none, is reported as non-fatal, so the loop
            // goes on to the next call.
            if (!ok) Error_Report(g_pLastError && g_pLastError->m_pString ? g_pLastError->m_pString : "", false);
        }
        for (int i = 0; i < argc; ++i) RValue_Release(&values[i]);
        MEM_FREE(values);
    }
}
