/*
 * Sets up tests of the platform-service built-ins, called by name, that check what those built-ins
 * hand to the platform. WatchHooks swaps each watched hook in Kesh_Hooks for a lambda that appends
 * a text form of the call, such as "openURL(x)", to one shared list. KeshTest first frees the
 * registry, the data structures and the last error. It then starts the value check, registers the
 * group, clears the console and installs the watchers. TearDown puts the hooks back and frees the
 * cache, the queued requests and the data structures before ValueTest::TearDown checks memory.
 */
#pragma once
// The platform-service built-ins called by name over a temporary bundle and
// save area: the group is registered afresh for every test (with the
// achievement cache loaded from the save area), the platform hooks that the
// tests watch are recorded instead of run, the consoles are captured, and
// every memory-manager block taken during a test must be given back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Kesh.h"
#include "Files/Function/Function_Kesh_AchievementCache.h"
#include "Files/IO/IO_Async.h"
#include "Files/Support/DS_Values.h"
#include "builtin_test_support.h"
#include "support/RunnerTestUtil.h"

// What the watched hooks received, in order, as "hook(arg, ...)" texts.
inline std::vector<std::string>& HookCalls()
{
    // The lambdas capture nothing, so they reach this list through the function. Being static, the
    // list outlives each test, which is why WatchHooks clears it.
    static std::vector<std::string> calls;
    return calls;
}

// A null argument is recorded as "<null>", so no std::string is ever built from a null pointer.
inline std::string Text(const char* t) { return t ? t : "<null>"; }

inline void WatchHooks()
{
    // Emptied first so that calls recorded in an earlier test do not show up in this one.
    HookCalls().clear();
    KeshPlatformHooks& h = Kesh_Hooks();
    h.openURL = [](const char* url) {
        HookCalls().push_back("openURL(" + Text(url) + ")");
        return 0;
    };
    h.analyticsEvent = [](const char* name) { HookCalls().push_back("analyticsEvent(" + Text(name) + ")"); };
    // Reads count entries from both keys and values. For example, count 2 with a=1 and b=2 records
    // "analyticsEventExt(n, 2, a=1, b=2)".
    h.analyticsEventExt = [](const char* name, int count, const char* const* keys, const char* const* values) {
        std::string call = "analyticsEventExt(" + Text(name) + ", " + std::to_string(count);
        for (int i = 0; i < count; ++i) call += ", " + Text(keys[i]) + "=" + Text(values[i]);
        HookCalls().push_back(call + ")");
    };
    h.disableAds = [](int slot) {
        HookCalls().push_back("disableAds(" + std::to_string(slot) + ")");
        return 0;
    };
    // std::to_string prints a float with six decimals, so a percent of 50 is recorded as
    // "postAchievement(name, 50.000000)".
    h.postAchievement = [](const char* name, float* percent) {
        HookCalls().push_back("postAchievement(" + Text(name) + ", " + std::to_string(*percent) + ")");
    };
    h.postScore = [](const char* name, int* score) {
        HookCalls().push_back("postScore(" + Text(name) + ", " + std::to_string(*score) + ")");
    };
    h.achievementIncrement = [](const char* name, float* amount) {
        HookCalls().push_back("achievementIncrement(" + Text(name) + ", " + std::to_string(*amount) + ")");
    };
    h.ofAddLeaderboard = [](const char* name, const char* id, int type) {
        HookCalls().push_back("ofAddLeaderboard(" + Text(name) + ", " + Text(id) + ", " + std::to_string(type) + ")");
    };
    h.cloudSave = [](const char* data, const char* description, void*) {
        HookCalls().push_back("cloudSave(" + Text(data) + ", " + Text(description) + ")");
    };
    h.cloudSynchronise = [](void*) { HookCalls().push_back("cloudSynchronise()"); };
    // The four flags are written as digits with no separator: true, false, true, false gives
    // "lockOrientation(1010)".
    h.lockOrientation = [](bool a, bool b, bool c, bool d) {
        HookCalls().push_back(std::string("lockOrientation(") + (a ? "1" : "0") + (b ? "1" : "0") + (c ? "1" : "0") +
                              (d ? "1" : "0") + ")");
    };
    h.postCachedAchievement = [](int kind, const char* name, uint32_t value) {
        HookCalls().push_back("postCachedAchievement(" + std::to_string(kind) + ", " + Text(name) + ", " +
                              std::to_string(value) + ")");
        return 0;
    };
    h.postCachedScore = [](int kind, const char* name, float value) {
        HookCalls().push_back("postCachedScore(" + std::to_string(kind) + ", " + Text(name) + ", " +
                              std::to_string(value) + ")");
        return 0;
    };
}

class KeshTest : public ValueTest {
protected:
    void SetUp() override
    {
        Code_Function_Free();
        Ds_FreeAll();
        ReleaseLastError();
        g_ErrorEnding = false;
        g_ShowErrors = false;
        // ValueTest::SetUp runs before Kesh_Functions_Init, so the cache blocks that init takes
        // fall under the memory check and have to be freed in TearDown.
        ValueTest::SetUp();
        Kesh_Functions_Init();  // reports the missing cache file on the console
        // Drops the init's report so that Console() holds only what the test itself printed.
        console.Clear();
        WatchHooks();
    }
    void TearDown() override
    {
        // The hooks are reset first, so nothing after this test reaches lambdas that still write
        // to the shared list.
        Kesh_ResetHooks();
        // The cache, the queued requests and the data structures are freed before
        // ValueTest::TearDown, so its check sees their blocks given back.
        AchievementCache_FreeAll();
        AsyncRequest_FreeAll();
        Ds_FreeAll();
        Code_Function_Free();
        ReleaseLastError();
        g_ErrorEnding = false;
        ValueTest::TearDown();
    }

    std::string Console() const { return console.Text(); }
    std::vector<std::string>& Hooks() { return HookCalls(); }

    // area is declared before paths, which is built from it; members are destroyed in reverse
    // order, so paths goes first.
    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::ConsoleCapture console;
};
