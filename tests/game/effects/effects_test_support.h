// What the effects tests share: the real game with a test room of its own,
// and the check of a recorded built-in call's arguments.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "support/OffscreenGL.h"
#include "tests/game/game_calls_support.h"

namespace EffectsTest {

// Expects the recorded arguments to be `want`, each within `tolerance`.
inline void ExpectArgs(const GameCalls::Record& call, const std::vector<double>& want, double tolerance = 1e-6)
{
    SCOPED_TRACE(call.name);
    ASSERT_EQ(call.args.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(call.Real(i), want[i], tolerance) << "argument " << i;
}

// The real game, with every room emptied of the instances and creation code
// the other areas give it, so that only what a test makes runs, and a test
// room of 1920 x 1080 with view 0 over it at (0, 0), shown in a window (and
// port) of the given size.  The run starts in room
// 2 (the menu room) and goes to the test room with GotoTestRoom.
class EffectsGame {
public:
    static constexpr int kRoomWidth = 1920;
    static constexpr int kRoomHeight = 1080;
    static constexpr int32_t kChar = 8, kFirstPiece = 13, kLastPiece = 24, kController = 28, kWinner = 30;

    explicit EffectsGame(int windowWidth = 64, int windowHeight = 64) : gl(windowWidth, windowHeight)
    {
        RunTest::UseLinkedGame(h);
        h.game.header.windowWidth = uint32_t(windowWidth);
        h.game.header.windowHeight = uint32_t(windowHeight);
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
        // The arena's own objects stay bare: the tests place the character,
        // the pieces, the controller and the winner display by hand and set
        // what the tiles and backdrops read of them, without a round running
        // (a controller's step would decide the empty round, a block would
        // lay a floor tile of its own under it).
        for (int32_t object : {kChar, kController, kWinner})
            for (auto& list : h.game.objects[object]->events) list.clear();
        for (int32_t piece = kFirstPiece; piece <= kLastPiece; ++piece)
            for (auto& list : h.game.objects[piece]->events) list.clear();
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
// A variable as GameCalls records an argument: a texture handle (a pointer)
// as its address, anything else as a number (0 when never set).
inline double Recorded(CInstance* instance, const LinkNameRecord& var)
{
    const RValue& v = Var(instance, var);
    if (RValue_Kind(v) == VALUE_PTR) return double(reinterpret_cast<intptr_t>(v.ptr));
    if (RValue_Kind(v) == VALUE_UNSET) return 0;
    return RValue_ToReal(&v);
}

}  // namespace EffectsTest
