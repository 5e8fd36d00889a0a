// What the effects tests share: the real game with a test room of its own,
// and a recorder of the built-in calls that game code makes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Object/Call_Bridge.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Globals.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "support/OffscreenGL.h"

namespace EffectsTest {

// One recorded call: the built-in's name and its arguments (reals; a text
// argument is kept as its text).
struct BuiltinCall {
    std::string name;
    std::vector<double> args;
    std::vector<std::string> texts;
};

// Replaces the named built-ins with a routine that records each call and
// then (when `forward`) runs the original; the originals come back when the
// recorder goes.  Only one recorder may exist at a time.
class BuiltinRecorder {
public:
    explicit BuiltinRecorder(const std::vector<std::string>& names, bool forward = true)
    {
        Current() = this;
        m_forward = forward;
        for (const std::string& name : names) {
            int id = -1;
            EXPECT_TRUE(Code_Function_Find(name.c_str(), &id) && id >= 0 && id < 100000) << name;
            if (id < 0 || id >= 100000) continue;
            const char* registered = nullptr;
            BuiltinRoutine routine = nullptr;
            int argc = 0;
            Code_Function_GetEntry(id, &registered, &routine, &argc);
            m_originals[name] = routine;
            Code_Function_Replace(name.c_str(), &Record);
        }
    }
    ~BuiltinRecorder()
    {
        for (auto& [name, routine] : m_originals) Code_Function_Replace(name.c_str(), routine);
        Current() = nullptr;
    }
    BuiltinRecorder(const BuiltinRecorder&) = delete;
    BuiltinRecorder& operator=(const BuiltinRecorder&) = delete;

    const std::vector<BuiltinCall>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // The names of the calls, in order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const BuiltinCall& c : m_calls) out.push_back(c.name);
        return out;
    }
    // The calls of one built-in, in order.
    std::vector<BuiltinCall> Of(const std::string& name) const
    {
        std::vector<BuiltinCall> out;
        for (const BuiltinCall& c : m_calls)
            if (c.name == name) out.push_back(c);
        return out;
    }

private:
    static BuiltinRecorder*& Current()
    {
        static BuiltinRecorder* current = nullptr;
        return current;
    }
    static void Record(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
    {
        BuiltinRecorder* r = Current();
        if (!r || !g_CurrentBuiltinName) return;
        BuiltinCall call{g_CurrentBuiltinName, {}, {}};
        for (int i = 0; i < argc; ++i) {
            const bool text = RValue_Kind(args[i]) == VALUE_STRING;
            call.args.push_back(text ? 0.0 : RValue_ToReal(&args[i]));
            call.texts.push_back(text && args[i].pRefString && args[i].pRefString->m_pString
                                     ? args[i].pRefString->m_pString
                                     : "");
        }
        r->m_calls.push_back(std::move(call));
        auto it = r->m_originals.find(g_CurrentBuiltinName);
        if (r->m_forward && it != r->m_originals.end() && it->second) it->second(result, self, other, argc, args);
    }

    std::map<std::string, BuiltinRoutine> m_originals;
    std::vector<BuiltinCall> m_calls;
    bool m_forward = true;
};

// Expects the recorded arguments to be `want`, each within `tolerance`.
inline void ExpectArgs(const BuiltinCall& call, const std::vector<double>& want, double tolerance = 1e-6)
{
    SCOPED_TRACE(call.name);
    ASSERT_EQ(call.args.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(call.args[i], want[i], tolerance) << "argument " << i;
}

// The real game, with every room emptied of the instances and creation code
// the other areas give it, so that only what a test makes runs, and a test
// room of 1920 x 1080 with view 0 over it at (0, 0).  The run starts in room
// 2 (the menu room) and goes to the test room with GotoTestRoom.
class EffectsGame {
public:
    static constexpr int kRoomWidth = 1920;
    static constexpr int kRoomHeight = 1080;

    explicit EffectsGame(int windowWidth = 64, int windowHeight = 64) : gl(windowWidth, windowHeight)
    {
        RunTest::UseLinkedGame(h);
        for (auto& room : h.game.rooms)
            if (room) {
                room->instances.clear();
                room->creationCode = -1;
            }
        gdw::Room test("rm_effects_test");
        test.width = kRoomWidth;
        test.height = kRoomHeight;
        test.speed = 60;
        test.colour = 0;
        test.enableViews = true;
        test.views[0].visible = true;
        test.views[0].width = kRoomWidth;
        test.views[0].height = kRoomHeight;
        test.views[0].portWidth = windowWidth;
        test.views[0].portHeight = windowHeight;
        testRoom = h.AddRoom(test);
        h.game.header.roomOrder = std::vector<int32_t>{2, testRoom};
    }

    // Starts the run (in room 2).
    void Start() { ASSERT_TRUE(h.Start()) << h.Console(); }
    // Goes to the test room (one tick).
    void GotoTestRoom()
    {
        New_Room = testRoom;
        h.Tick();
        ASSERT_EQ(Current_Room, testRoom);
    }
    // A new instance with its create event run.
    static CInstance* Create(int32_t object, double x, double y)
    {
        return RunTest::RunHarness::Create(object, float(x), float(y));
    }

    GLTest::OffscreenGL gl;
    RunTest::RunHarness h;
    int32_t testRoom = -1;
};

// Game variables of an instance (or the globals) by their link records.
inline CCell Var(CInstance* instance, const LinkNameRecord& var) { return CGameCode::Slot(instance, var); }
inline CCell Global(const LinkNameRecord& var) { return CGameCode::Global(var); }

}  // namespace EffectsTest
