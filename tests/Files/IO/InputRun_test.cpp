// Input in a running game: a session recorded with -record and played back
// with -playback shows game code the same keys, buttons, wheel and typing,
// step by step.

#include <algorithm>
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

// Presses and releases that fall between two steps (a slow machine draws
// few frames a second, a quick tap is over before the next step): the next
// step sees each of them, through the built-ins and the events.
TEST(InputInAGame, PressesBetweenTwoStepsAreSeenByTheNextStep)
{
    RunTest::RunHarness h;
    std::vector<std::string> seen;
    const int32_t step = h.Code("step", [&seen](CInstance*, CInstance*) {
        std::string s;
        for (int key : {13, int('S')})
            for (const char* name : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released"})
                s += std::to_string(int(CallReal(name, {key})));
        s += " ";
        for (int button : {1, 2})
            for (const char* name : {"mouse_check_button", "mouse_check_button_pressed", "mouse_check_button_released"})
                s += std::to_string(int(CallReal(name, {button})));
        seen.push_back(s);
    });
    gdw::Object obj("obj_watch");
    obj.On(gdw::kEvStep, 0, step);
    for (int key : {13, int('S')}) {
        const std::string k = std::to_string(key);
        obj.On(gdw::kEvKeyboard, key, h.Code("held " + k));
        obj.On(gdw::kEvKeyPress, key, h.Code("press " + k));
        obj.On(gdw::kEvKeyRelease, key, h.Code("release " + k));
    }
    // The global mouse events of the left and right buttons.
    obj.On(gdw::kEvMouse, 53, h.Code("left pressed"));
    obj.On(gdw::kEvMouse, 56, h.Code("left released"));
    obj.On(gdw::kEvMouse, 54, h.Code("right pressed"));
    obj.On(gdw::kEvMouse, 57, h.Code("right released"));
    gdw::Room room("rm_a");
    room.instances.push_back({.x = 0, .y = 0, .object = h.AddObject(obj), .id = 100001});
    h.AddRoom(room);
    ASSERT_TRUE(h.Start()) << h.Console();
    // S and the right button are held from before.
    h.KeyDown('S');
    QKGLView::pressButton(2);
    h.Tick();
    // Between two steps: Enter and the left button go down and up; S and the
    // right button go up and down again.
    h.KeyDown(13);
    h.KeyUp(13);
    QKGLView::pressButton(1);
    QKGLView::releaseButton(1);
    h.KeyUp('S');
    h.KeyDown('S');
    QKGLView::releaseButton(2);
    QKGLView::pressButton(2);
    const size_t before = h.Events().size();
    h.Tick();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "111111 111111") << "pressed, held and released in the step after";
    std::vector<std::string> events;
    for (size_t i = before; i < h.Events().size(); ++i)
        if (h.Events()[i].label != "step") events.push_back(h.Events()[i].label);
    for (const char* expected : {"held 13", "press 13", "release 13", "held 83", "press 83", "release 83",
                                 "left pressed", "left released", "right pressed", "right released"})
        EXPECT_TRUE(std::find(events.begin(), events.end(), expected) != events.end()) << "no " << expected;
    // The tap is over: the next step sees nothing of it; S and the right
    // button are still held.
    h.Tick();
    EXPECT_EQ(seen[2], "000100 000100");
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
