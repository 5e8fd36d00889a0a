#pragma once
// Gamepad tests: the gamepad built-ins registered with a chosen library (or
// none), pads added by hand, and the asynchronous pad events read off the
// request queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/IO_Gamepad.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "support/RunnerTestUtil.h"

namespace GamepadTest {

// One posted pad event.
struct PadEvent {
    int subtype;
    std::string type;   // "event_type"
    std::string index;  // "pad_index"
    bool operator==(const PadEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PadEvent& e)
{
    return os << "{" << e.subtype << ", " << e.type << ", " << e.index << "}";
}

// The completed posts in queue order, taken off the queue (maps destroyed).
inline std::vector<PadEvent> TakeEvents()
{
    std::vector<PadEvent> events;
    for (const RunnerTest::PostedResult& r : RunnerTest::TakePostedResults()) {
        events.push_back({r.subtype, RunnerTest::MapEntryText(r.map, "event_type"),
                          RunnerTest::MapEntryText(r.map, "pad_index")});
        if (r.map >= 0) DsMap_Destroy(r.map);
    }
    return events;
}

// The built-ins registered, Gamepad_Init run with `library` (null: none).
class GamepadFixture : public ::testing::Test {
protected:
    void Start(const GamepadLibrary* library)
    {
        g_Headless = true;
        g_ShowErrors = false;
        g_ErrorEnding = false;
        Code_Function_Free();
        Gamepad_SetLibrary(library);
        InitGamepadFunctions();
    }
    void SetUp() override { Start(nullptr); }
    void TearDown() override
    {
        Gamepad_Shutdown();
        Gamepad_DestroyAll();
        Gamepad_UseDefaultLibrary();
        Code_Function_Free();
        AsyncRequest_FreeAll();
        Ds_FreeAll();
        ClearError();
    }
    static void ClearError()
    {
        if (g_pLastError) RefString_Release(g_pLastError);
        g_pLastError = nullptr;
    }
    // A new pad in the list, connected (its event taken off the queue).
    static GamepadDevice* AddPad(int32_t buttons = 4, int32_t axes = 4)
    {
        GamepadDevice* pad = new GamepadDevice(buttons, axes);
        Gamepad_AddDevice(pad);
        Gamepad_SetConnected(pad, true);
        TakeEvents();
        return pad;
    }
    static std::string LastError()
    {
        return g_pLastError && g_pLastError->m_pString ? g_pLastError->m_pString : "";
    }
};

}  // namespace GamepadTest
