// Input in a running game: a session recorded with -record and played back
// with -playback shows game code the same keys, buttons, wheel and typing,
// step by step.

#include <string>
#include <vector>

#include "Files/IO/IO_Input.h"
#include "Mac_Runner/QKGLView.h"
#include "support/RunHarness.h"
#include "tests/Files/Function/builtin_test_support.h"

namespace {

// What a step event sees, through the built-ins game code calls.
std::string Observe()
{
    std::string seen;
    for (int key : {'A', 'B'})
        for (const char* name : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released"})
            seen += std::to_string(int(CallReal(name, {key})));
    for (const char* name : {"mouse_check_button", "mouse_check_button_pressed", "mouse_check_button_released"})
        seen += std::to_string(int(CallReal(name, {1})));
    seen += std::to_string(int(CallReal("mouse_wheel_up"))) + std::to_string(int(CallReal("mouse_wheel_down")));
    seen += " " + std::string(IO_GetKeyboardString()) + " " + std::to_string(IO_GetLastKey());
    seen += " " + std::to_string(IO_MouseState.x[0]) + "," + std::to_string(IO_MouseState.y[0]);
    return seen;
}

// A one-room game whose instance records Observe() every step.
std::vector<std::string> RunGame(const std::vector<std::string>& switches, bool live, int steps)
{
    std::vector<std::string> seen;
    RunTest::RunHarness h;
    const int32_t step = h.Code("step", [&seen](CInstance*, CInstance*) { seen.push_back(Observe()); });
    const int32_t obj = h.AddObject(gdw::Object("obj_watch").On(gdw::kEvStep, 0, step));
    gdw::Room room("rm_a");
    room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
    h.AddRoom(room);
    EXPECT_TRUE(h.Start(switches)) << h.Console();
    for (int i = 0; i < steps; ++i) {
        if (live) {
            switch (i) {
            case 0:
                h.KeyDown('A');
                QKGLView::appendToIOString('a');
                h.MouseMove(12, 34);
                break;
            case 2:
                h.KeyUp('A');
                h.KeyDown('B');
                h.MouseButton(1, true);
                h.Wheel(true);
                break;
            case 3:
                h.MouseButton(1, false);
                h.Wheel(false);
                h.MouseMove(56, 78);
                break;
            case 4:
                h.KeyDown('A');
                h.KeyUp('A');  // between two steps
                break;
            default:
                break;
            }
        } else {
            h.KeyDown('Z');  // live input is not used in playback
            h.MouseMove(999, 999);
        }
        h.Tick();
    }
    return seen;
}

TEST(InputInAGame, ARecordedSessionPlaysBackStepByStep)
{
    RunnerTest::TempArea area;
    const std::string path = area.root + "/session.rec";
    const std::vector<std::string> recorded = RunGame({"-record", path}, true, 6);
    ASSERT_EQ(recorded.size(), 6u);
    EXPECT_EQ(recorded[0].substr(0, 6), "110000") << recorded[0];
    EXPECT_EQ(recorded[2].substr(0, 11), "00111011010") << recorded[2];
    const std::vector<std::string> played = RunGame({"-playback", path}, false, 8);
    ASSERT_EQ(played.size(), 8u);
    for (size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(played[i], recorded[i]) << "step " << i + 1;
    // After the end of the file: B is still held, nothing new happens.
    EXPECT_EQ(played[6], played[7]);
    EXPECT_EQ(played[7].substr(0, 11), "00010000000") << played[7];
}

}  // namespace
