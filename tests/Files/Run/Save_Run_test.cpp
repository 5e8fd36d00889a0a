// Game save and load inside the running game (through the run harness): a
// game saved in the middle of a room and loaded later comes back at the start
// of the next step without running any event for it; a damaged save file is
// refused and the game goes on.

#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/Run/Run_Save.h"
#include "Platform/MemoryManager.h"
#include "run_test_support.h"

namespace {

using namespace RunTestSupport;

// Two rooms with a controller whose Step event does what the test asks for
// in that step.  The controller's Create and Room Start events only record.
struct SaveGame {
    RunHarness h;
    int32_t ctrl = -1, roomA = -1, roomB = -1;
    std::function<void(CInstance*)> next;  // run by the controller's next Step

    SaveGame()
    {
        int32_t step = h.Code("step", [this](CInstance* self, CInstance*) {
            auto f = std::move(next);
            next = nullptr;
            if (f) f(self);
        });
        gdw::Object c("obj_ctrl");
        c.On(gdw::kEvCreate, 0, h.Code("create")).On(gdw::kEvStep, 0, step).On(gdw::kEvOther, 4, h.Code("room start"));
        ctrl = h.AddObject(c);
        roomA = h.AddRoom(MakeRoom("rm_a", {Placed(ctrl, 100001, 10, 20)}));
        roomB = h.AddRoom(MakeRoom("rm_b", {Placed(ctrl, 100002, 30, 40)}));
        h.game.header.lastInstanceId = 100002;
    }

    // Runs `f` in the controller's Step of the next tick.
    void InNextStep(std::function<void(CInstance*)> f)
    {
        next = std::move(f);
        h.Tick();
    }

    static std::string SavePath(const char* name)
    {
        char path[LOADSAVE_PATH_MAX];
        LoadSave_MapToSaveArea(path, sizeof path, name);
        return path;
    }
};

TEST(SaveRun, AGameSavedMidRoomComesBackWithoutEvents)
{
    SaveGame g;
    ASSERT_TRUE(g.h.Start());
    g.h.Tick(2);
    ASSERT_EQ(Current_Room, g.roomA);
    g.InNextStep([&](CInstance* self) {
        g_Score = 4200;
        g_Lives = 2;
        self->SetPosition(111, 222);
        self->i_timer[3] = 17;
        RunHarness::Create(g.ctrl, 5, 5);  // one more controller
        Game_SaveToFile("mid.sav");
    });
    ASSERT_EQ(g.h.InstancesOf(g.ctrl).size(), 2u);

    // Play on into the other room, where everything differs.
    g.InNextStep([&](CInstance*) {
        g_Score = 1;
        g_Lives = 9;
        New_Room = g.roomB;
    });
    g.h.Tick();
    ASSERT_EQ(Current_Room, g.roomB);
    ASSERT_EQ(g.h.InstancesOf(g.ctrl).size(), 1u);

    g.InNextStep([](CInstance*) { Game_LoadFromFile("mid.sav"); });
    EXPECT_EQ(Current_Room, g.roomB) << "the load waits for the next step";
    g.h.ClearEvents();
    g.h.Tick();
    EXPECT_EQ(Current_Room, g.roomA);
    EXPECT_EQ(g_Score, 4200);
    EXPECT_EQ(g_Lives, 2);
    std::vector<CInstance*> ctrls = g.h.InstancesOf(g.ctrl);
    ASSERT_EQ(ctrls.size(), 2u);
    CInstance* first = g.h.Find(100001);
    ASSERT_NE(first, nullptr);
    // The saving Step ran after the motion of its step: the position is the
    // one it set, and this step's motion does not move it (no speed).
    EXPECT_EQ(first->i_x, 111.0f);
    EXPECT_EQ(first->i_y, 222.0f);
    EXPECT_EQ(first->i_timer[3], 17);
    EXPECT_EQ(g.h.Find(100002), nullptr) << "the other room's controller is gone";
    // The loaded step goes on from the input update: Step events only.
    std::vector<std::string> labels = g.h.Labels();
    EXPECT_EQ(labels, (std::vector<std::string>{"step", "step"}));
}

TEST(SaveRun, ADamagedSaveFileIsRefusedAndTheGameGoesOn)
{
    SaveGame g;
    ASSERT_TRUE(g.h.Start());
    g.InNextStep([](CInstance*) {
        g_Score = 10;
        Game_SaveToFile("good.sav");
    });
    int length = 0;
    uint8_t* data = static_cast<uint8_t*>(LoadSave_ReadFile(SaveGame::SavePath("good.sav").c_str(), &length));
    ASSERT_NE(data, nullptr);
    std::vector<uint8_t> bytes(data, data + length);
    MEM_FREE(data);
    ASSERT_GT(bytes.size(), 64u);
    for (size_t cut : {size_t(2), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        ASSERT_TRUE(LoadSave_WriteFile(SaveGame::SavePath("bad.sav").c_str(), part.data(), int(part.size())));
        g.InNextStep([](CInstance* self) {
            g_Score = 77;
            self->SetPosition(300, 300);
            Game_LoadFromFile("bad.sav");
        });
        g.h.ClearConsole();
        g.h.ClearEvents();
        g.h.Tick();
        EXPECT_NE(g.h.Console().find("WARNING: Game load failed, corrupt save data\n"), std::string::npos)
            << g.h.Console();
        EXPECT_EQ(g_Score, 77) << "nothing of the save was applied";
        EXPECT_EQ(Current_Room, g.roomA);
        CInstance* ctrl = g.h.Find(100001);
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(ctrl->i_x, 300.0f);
        EXPECT_EQ(g.h.Labels(), std::vector<std::string>{"step"}) << "the step ran on";
        EXPECT_TRUE(g.h.Running());
    }
}

TEST(SaveRun, OnlyTheFirstOfTwoLoadsInAStepIsQueued)
{
    SaveGame g;
    ASSERT_TRUE(g.h.Start());
    g.InNextStep([](CInstance*) {
        g_Score = 5;
        Game_SaveToFile("five.sav");
        g_Score = 6;
        Game_SaveToFile("six.sav");
    });
    g.h.ClearConsole();
    g.InNextStep([](CInstance*) {
        Game_LoadFromFile("five.sav");
        Game_LoadFromFile("six.sav");
    });
    EXPECT_NE(g.h.Console().find("WARNING: Load game being ignored due to load game already queued\n"),
              std::string::npos)
        << g.h.Console();
    g.h.Tick();
    EXPECT_EQ(g_Score, 5);
}

}  // namespace
