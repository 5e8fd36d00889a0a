// The room and game built-ins in generated games: the room order queries,
// room changes with their errors at the ends of the order, ending and
// restarting, and saving and loading through buffers and files.

#include <functional>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/Function_Game.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "game_test_support.h"
#include "support/RunHarness.h"

namespace {

using GameTest::GArg;
using GameTest::RealAs;
using RunTest::RunHarness;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Rooms "rm0" .. "rm<n-1>", each with one instance of an object whose Step
// runs `action` (with the room index and the step counter at hand).
struct Rooms {
    RunHarness h;
    explicit Rooms(int n, std::function<void(CInstance*, CInstance*)> action)
    {
        int32_t step = h.Code("step", std::move(action));
        int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
        for (int i = 0; i < n; ++i) {
            gdw::Room room("rm" + std::to_string(i));
            room.speed = 60;
            gdw::RoomInstance inst;
            inst.object = obj;
            inst.id = 100001 + i;
            room.instances.push_back(inst);
            h.AddRoom(room);
        }
    }
};

TEST(RoomBuiltins, NextAndPreviousFollowTheRoomOrder)
{
    std::vector<double> got;
    Rooms r(4, [&](CInstance* self, CInstance* other) {
        if (g_StepCounter != 0) return;
        for (std::pair<const char*, double> q :
             {std::pair<const char*, double>{"room_previous", 0}, {"room_previous", 1}, {"room_previous", 2},
              {"room_previous", 3}, {"room_previous", -1}, {"room_next", 0}, {"room_next", 1}, {"room_next", 2},
              {"room_next", 3}, {"room_next", 7}})
            got.push_back(RealAs(self, other, q.first, {q.second}));
    });
    // Room 3 exists but is not in the order.
    r.h.game.header.roomOrder = std::vector<int32_t>{0, 1, 2};
    ASSERT_TRUE(r.h.Start());
    r.h.Tick();
    EXPECT_EQ(got, (std::vector<double>{-1, 0, 1,  // the first room has none before it
                                        1,         // a room outside the order: the second-last
                                        -1,        // no such room
                                        1, 2, -1,  // the last has none after it
                                        1,         // outside the order: the order's second
                                        -1}));
}

TEST(RoomBuiltins, GotoNextAndPreviousWalkTheOrderAndStopAtItsEnds)
{
    std::vector<int> pending;
    int calls = 0;
    Rooms r(2, [&](CInstance* self, CInstance* other) {
        int call = calls++;
        if (Current_Room == 0 && call == 0) {
            RealAs(self, other, "room_goto_next", {});
        } else if (Current_Room == 1 && call == 1) {
            RealAs(self, other, "room_goto_previous", {});
        } else if (Current_Room == 0 && call == 2) {
            Room_GotoNext();  // the twin
        } else if (Current_Room == 1 && call == 3) {
            RealAs(self, other, "room_goto_next", {});
        } else {
            return;
        }
        pending.push_back(New_Room);
    });
    ASSERT_TRUE(r.h.Start());
    r.h.Tick(3);
    EXPECT_EQ(Current_Room, 1);
    EXPECT_FALSE(Contains(r.h.Console(), "Moving"));
    r.h.Tick();
    EXPECT_EQ(pending, (std::vector<int>{1, 0, 1, -400}));
    EXPECT_TRUE(Contains(r.h.Console(), "Moving to next room after the last room.")) << r.h.Console();
    EXPECT_FALSE(r.h.Running());
}

TEST(RoomBuiltins, GotoPreviousBeforeTheFirstRoomStops)
{
    int pending = 0;
    Rooms r(2, [&](CInstance* self, CInstance* other) {
        RealAs(self, other, "room_goto_previous", {});
        pending = New_Room;
    });
    ASSERT_TRUE(r.h.Start());
    r.h.Tick();
    EXPECT_EQ(pending, -400);
    EXPECT_TRUE(Contains(r.h.Console(), "Moving to previous room before the first room.")) << r.h.Console();
    EXPECT_FALSE(r.h.Running());
}

TEST(RoomBuiltins, RequestsRecordThePendingRoom)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        int pending;
    };
    const std::vector<Case> cases = {
        {"room_goto", {1}, 1},     {"room_restart", {}, 0}, {"game_end", {}, -100},
        {"game_restart", {}, -200}, {"room_goto", {9}, -400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pending = 0;
        Rooms r(2, [&](CInstance* self, CInstance* other) {
            if (g_StepCounter != 0) return;
            GameTest::GResult res(RValue_MakeReal(3));
            std::vector<RValue> args;
            for (double d : c.args) args.push_back(RValue_MakeReal(d));
            GameTest::Routine(c.name)(&res.v, self, other, int(args.size()), args.data());
            EXPECT_EQ(res.Real(), 3);  // no result of their own
            pending = New_Room;
        });
        ASSERT_TRUE(r.h.Start());
        r.h.Tick();
        EXPECT_EQ(pending, c.pending);
    }
    // The twin ends the game as game_end does.
    int pending = 0;
    Rooms r(1, [&](CInstance*, CInstance*) {
        Game_End();
        pending = New_Room;
    });
    ASSERT_TRUE(r.h.Start());
    r.h.Tick();
    EXPECT_EQ(pending, -100);
    EXPECT_FALSE(r.h.Running());
}

TEST(RoomBuiltins, SaveAndLoadThroughABufferAndAFile)
{
    int32_t buffer = -1;
    std::vector<int32_t> scores;
    int calls = 0;  // the step counter itself is part of the saved state
    Rooms r(1, [&](CInstance* self, CInstance* other) {
        scores.push_back(g_Score);
        int call = calls++;
        if (call == 0) {
            g_Score = 5;
            buffer = Buffer_Create(1024, eBuffer_Grow, 1);
            RealAs(self, other, "game_save_buffer", {buffer});
            RealAs(self, other, "game_save", {"slot.sav"});
            g_Score = 9;
            Buffer_Get(buffer)->Seek(0, 0);
            RealAs(self, other, "game_load_buffer", {buffer});
        } else if (call == 1) {
            g_Score = 11;
            RealAs(self, other, "game_load", {"slot.sav"});
            RealAs(self, other, "game_load_buffer", {buffer});  // a file load is queued already
        } else if (call == 2) {
            RealAs(self, other, "game_load_buffer", {999});
            RealAs(self, other, "game_load", {"missing.sav"});
        }
    });
    ASSERT_TRUE(r.h.Start());
    r.h.Tick(4);
    // Each load replaces the state at the start of the next step.
    EXPECT_EQ(scores, (std::vector<int32_t>{0, 5, 5, 5}));
    const std::string console = r.h.Console();
    EXPECT_TRUE(Contains(console, "WARNING: Load game being ignored due to load game already queued")) << console;
    EXPECT_TRUE(Contains(console, "WARNING: No buffer available for 999")) << console;
    EXPECT_TRUE(Contains(console, "WARNING: Game load failed")) << console;
    Buffer_DeleteAll();
}

}  // namespace
