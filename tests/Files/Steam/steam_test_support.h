#pragma once
// The Steam layer against the stand-in client library: a temporary bundle
// and save area, a copy of the library beside the test executable path, the
// consoles captured, and the asynchronous results taken off the queue as
// the pump takes them.  Every memory-manager block taken during a test must
// be given back (Steam is shut down and the queues emptied first).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/value_test_support.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam_Layer.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "support/RunnerTestUtil.h"
#include "support/SteamStandIn.h"

namespace SteamTest {

// The text of a map entry: a string as it is, a real as its shortest
// decimal form, an int64 as its digits followed by "L", "<absent>" when the
// map or key is missing.
inline std::string Entry(int mapId, const char* key)
{
    CDS_Map* map = DsMap_Get(mapId);
    CDS_MapNode* node = map ? map->FindText(key) : nullptr;
    if (!node) return "<absent>";
    const RValue& v = node->m_value;
    switch (v.kind & KIND_MASK) {
    case VALUE_STRING: return v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString : "";
    case VALUE_INT64: return std::to_string(v.v64) + "L";
    case VALUE_REAL: {
        char text[64];
        snprintf(text, sizeof text, "%.17g", v.val);
        return text;
    }
    default: return "<kind " + std::to_string(v.kind & KIND_MASK) + ">";
    }
}

// The number of times `part` occurs in `text`.
inline int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class SteamFixture : public ValueTest {
protected:
    using Place = RunnerTest::SteamStandIn::Place;

    void SetUp() override
    {
        Code_Function_Free();
        Ds_FreeAll();
        ValueTest::SetUp();
    }
    void TearDown() override
    {
        Steam_ResetState();
        AsyncRequest_FreeAll();
        Ds_FreeAll();
        Buffer_DeleteAll();
        FileWhitelist_Free(&g_FileWhitelist);
        Code_Function_Free();
        ValueTest::TearDown();
    }

    // Starts Steam with the app id and lets the statistics arrive (unless
    // asked not to); the log of the start is dropped.
    void Start(bool statsReceived = true, int32_t appId = 480)
    {
        SteamAppId = appId;
        Steam_Init();
        ASSERT_TRUE(Steam_IsInitialised()) << console.Text();
        if (statsReceived) {
            UserStatsReceived_t received{};
            received.gameId = 480;
            received.result = kSteamResultOK;
            Queue(received);
            Steam_Update();
        }
        console.Clear();
        steam->ClearCallLog();
    }

    // A callback for the next step.
    template <class T>
    void Queue(const T& param)
    {
        steam->QueueCallback(T::kCallbackId, &param, int(sizeof param));
    }
    // The answer to a call, delivered at the next step.
    template <class T>
    void Answer(SteamCallHandle call, const T& result, bool ioFailure = false)
    {
        steam->CompleteCall(call, &result, int(sizeof result), ioFailure);
    }
    void Step() { Steam_Update(); }

    std::string Calls() { return steam->CallLog(); }
    std::string Log() const { return console.Text(); }

    // The complete results on the queue, taken off in queue order as the
    // pump takes them: their maps (the test owns them until Ds_FreeAll).
    std::vector<int> TakeEvents()
    {
        std::vector<int> maps;
        for (const RunnerTest::PostedResult& r : RunnerTest::TakePostedResults()) {
            EXPECT_EQ(r.subtype, 69);
            maps.push_back(r.map);
        }
        return maps;
    }
    // The one complete result (a failure when there is not exactly one).
    int TakeEvent()
    {
        std::vector<int> maps = TakeEvents();
        EXPECT_EQ(maps.size(), 1u);
        return maps.empty() ? -1 : maps.front();
    }

    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::SteamStandIn steam{Place::BesideExecutable};
    RunnerTest::ConsoleCapture console;
};

}  // namespace SteamTest
