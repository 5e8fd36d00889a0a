// The menus on a real X server (Xvfb, no window manager), where full screen
// is asked for and refused and the pointer rests in the middle of the screen:
// the pause menu's full-screen row shows the window as it is, and the options
// screen opens with its cursor on the first row.
//
// Each case runs in a process of its own (a death test) with its own Xvfb,
// since the window system's driver is chosen once per process.  Without Xvfb
// (tools/install-deps installs it) the cases are skipped.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Shell.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "support/XServer.h"
#include "tests/game/game_calls_support.h"
#include "tests/game/option_seed.h"

namespace {

constexpr int32_t kPauseMenu = 50, kOptionsRoom = 9;
constexpr int32_t kFirstRow = 75, kLastRow = 92, kFullScreenRow = 81;

template <typename Done>
void RunUntil(Mac_RunnerAppDelegate& app, Done done)
{
    for (int i = 0; i < 20000 && !app.terminated() && !done(); ++i) app.runOnce();
}

CCell Global(const LinkNameRecord& var) { return CGameCode::Global(var); }

RValue BuiltinValue(const char* name)
{
    RValue v = RValue_MakeUndefined();
    const BuiltinVariableEntry* entry = Variable_BuiltIn_Get(Variable_BuiltIn_Find(name));
    if (entry && entry->getter) entry->getter(nullptr, ARRAY_INDEX_NONE, &v);
    return v;
}

// Corvane in a 1280 x 720 window on a 1280 x 800 screen, the setting
// "FullScreen" on (as the set-up asks the window for it), paused in a room
// of the test's own: the pause menu's third row says what the window is.
// Corvane's description and code with a start room of the test's own (no
// start-up code runs), its other rooms kept, in a 1280 x 720 window.
int32_t PrepareGame(RunTest::RunHarness& h)
{
    RunTest::UseLinkedGame(h);
    h.game.header.windowWidth = 1280;
    h.game.header.windowHeight = 720;
    gdw::Room start("rm_window_test");
    start.width = 1280;
    start.height = 720;
    start.speed = 60;
    start.colour = 0;
    const int32_t startRoom = h.AddRoom(start);
    std::vector<int32_t> order{startRoom};
    for (int32_t i = 0; i < startRoom; ++i)
        if (h.game.rooms[size_t(i)].has_value()) order.push_back(i);
    h.game.header.roomOrder = order;
    h.PrepareApplication();
    return startRoom;
}

std::string PauseRowAfterARefusedFullScreen(const std::string&)
{
    RunTest::RunHarness h;
    const int32_t startRoom = PrepareGame(h);
    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    if (!app.window()) return "no window";
    RunUntil(app, [&] { return Current_Room == startRoom && g_StepCounter > 3; });
    if (Current_Room != startRoom) return "the game did not start: " + h.Console();

    // What the set-up and a match leave that the pause reads.
    Global(GameVar::gConsole) = 0;
    Global(GameVar::RELEASE) = 1;
    Global(GameVar::fnt_futura) = 2;
    Global(GameVar::gPlayerCount) = 0;
    Global(GameVar::mouse_x_previous) = 0;
    Global(GameVar::mouse_y_previous) = 0;
    const RValue none = BuiltinValue("pointer_null");
    for (int slot = 0; slot < 4; ++slot) {
        Global(GameVar::a_players).Write(slot) = "EMPTY";
        Global(GameVar::a_player_controller_assignment).Write(slot) = slot;
        Global(GameVar::a_player_accounts).Write(slot) = none;
        Global(GameVar::a_player_names).Write(slot) = "";
        for (int c = 0; c < 3; ++c) Global(GameVar::a_player_colours).Write(slot, c) = 100;
    }
    for (int p = 0; p < 8; ++p) Global(GameVar::controller_accounts).Write(p) = none;
    Global(GameVar::OPTION_FULLSCREEN) = 1;
    Call("window_set_fullscreen", {1});
    if (Call("instance_create", {640, 240, kPauseMenu}).Real() < 0) return "no pause menu";
    Global(GameVar::gPauseState) = 1;

    GameCalls::CallSpy spy({"draw_text"});
    const int32_t from = g_StepCounter;
    RunUntil(app, [&] { return g_StepCounter >= from + 10; });
    if (h.Console().find("windowDidFailToEnterFullScreen") == std::string::npos)
        return "full screen was not refused:\n" + h.Console();
    if (!GR_Window_GetFullscreen()) return "the wish was dropped";
    int on = 0, off = 0;
    for (const GameCalls::Record& r : spy.CallsOf("draw_text")) {
        on += r.Text(2) == "ON";
        off += r.Text(2) == "OFF";
    }
    app.terminate();
    if (on || !off)
        return "the full-screen row shows ON " + std::to_string(on) + " times and OFF " + std::to_string(off) +
               " times for a window that stayed a window";
    return "";
}

TEST(MenusWindowSystemDeathTest, AfterARefusedFullScreenThePauseRowSaysOff)
{
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    EXPECT_EXIT(XTest::RunOnXvfb("1280x800x24", PauseRowAfterARefusedFullScreen), testing::ExitedWithCode(0), "passed");
}

// The player has not touched the mouse: the pointer rests in the middle of
// the screen, where the options page now lies.  The screen opens with its
// cursor on the first row (FullScreen) and keeps it there.
std::string OptionsCursorWithAPointerThatNeverMoved(const std::string&)
{
    RunTest::RunHarness h;
    const int32_t startRoom = PrepareGame(h);
    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    if (!app.window()) return "no window";
    RunUntil(app, [&] { return Current_Room == startRoom && g_StepCounter > 3; });
    if (Current_Room != startRoom) return "the game did not start: " + h.Console();
    // What the set-up gives the options screen.
    OptionSeed::Defaults();
    Global(GameVar::display_effective_width) = 1280;
    Global(GameVar::display_effective_height) = 720;
    const int sizes[6][2] = {{1280, 720}, {1280, 800}, {1366, 768}, {1600, 900}, {1920, 1080}, {3840, 2160}};
    for (int r = 0; r < 6; ++r) {
        Global(GameVar::display_supported).Write(r, 0) = sizes[r][0];
        Global(GameVar::display_supported).Write(r, 1) = sizes[r][1];
    }
    const double flags = Call("ds_map_create").Real();
    Global(GameVar::boolMap) = flags;
    Call("ds_map_set", {flags, 1, "ON"});
    Call("ds_map_set", {flags, 0, "OFF"});
    Global(GameVar::mouse_x_previous) = 0;
    Global(GameVar::mouse_y_previous) = 0;
    Call("room_goto", {kOptionsRoom});
    const int32_t from = g_StepCounter;
    RunUntil(app, [&] { return g_StepCounter >= from + 30; });
    if (Current_Room != kOptionsRoom) return "the options screen did not open:\n" + h.Console();
    std::string selected;
    for (int32_t object = kFirstRow; object <= kLastRow; ++object)
        for (CInstance* row : h.InstancesOf(object)) {
            if (!CGameCode::Slot(row, GameVar::isSelected).Truth()) continue;
            CInstance* group = h.Find(CGameCode::Slot(row, GameVar::optParent).Int());
            if (group && CGameCode::Slot(group, GameVar::isSelected).Truth()) selected += std::to_string(object) + " ";
        }
    app.terminate();
    if (selected != std::to_string(kFullScreenRow) + " ")
        return "the shown tab's selected rows are objects " + selected + "(FullScreen is " +
               std::to_string(kFullScreenRow) + ")";
    return "";
}

TEST(MenusWindowSystemDeathTest, OptionsOpenOnTheFirstRowWithAPointerThatNeverMoved)
{
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    EXPECT_EXIT(XTest::RunOnXvfb("1280x800x24", OptionsCursorWithAPointerThatNeverMoved), testing::ExitedWithCode(0), "passed");
}

}  // namespace
