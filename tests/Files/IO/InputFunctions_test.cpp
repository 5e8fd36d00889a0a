// The keyboard, mouse, joystick and GPIO built-ins.

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "input_test_support.h"
#include "support/RunHarness.h"
#include "tests/Files/Function/builtin_test_support.h"

namespace {

class InputFunctions : public InputTest {
protected:
    // The base setup runs first. The function table is then emptied and layer mode is turned off,
    // so that InitKeyboardMouseFunctions registers the full set with the joystick built-ins, which
    // RegistrationOrderAndTheJoystickFamily counts as 43 entries.
    void SetUp() override
    {
        InputTest::SetUp();
        Code_Function_Free();
        g_LayerMode = false;
        InitKeyboardMouseFunctions();
    }
    // Resets the globals that single tests change, so later tests start with the same registration
    // and with double clicks enabled.
    void TearDown() override
    {
        Code_Function_Free();
        g_LayerMode = false;
        g_MouseDoubleClickEnabled = true;
        InputTest::TearDown();
    }
};

TEST_F(InputFunctions, KeyRuleCoversAnyKeyNoKeyAndTheRange)
{
    // Each key is checked twice: once with nothing held and once with only A held. Keys 256, 300
    // and -5 lie outside 0..255 and read 0 in both cases.
    struct Row {
        int key;
        double idle, held;  // keyboard_check with no key held, with A held
    };
    const Row rows[] = {
        {0, 1, 0},     // vk_nokey
        {1, 0, 1},     // vk_anykey
        {'A', 0, 1},   {'B', 0, 0}, {255, 0, 0},
        {300, 0, 0},   {-5, 0, 0},  {256, 0, 0},
    };
    // A step with no pending input runs before the first checks, so the built-ins read a settled
    // state.
    Step();
    for (const Row& r : rows) EXPECT_EQ(CallReal("keyboard_check", {r.key}), r.idle) << r.key;
    Press('A');
    Step();
    for (const Row& r : rows) {
        EXPECT_EQ(CallReal("keyboard_check", {r.key}), r.held) << r.key;
        // The C entry point must give the same answer as the built-in for every row.
        EXPECT_EQ(Keyboard_Check(r.key), int32_t(r.held)) << r.key;
    }
    EXPECT_EQ(CallReal("keyboard_check_pressed", {1}), 1);
    EXPECT_EQ(CallReal("keyboard_check_released", {0}), 1) << "no key went up";
    Step();
    EXPECT_EQ(CallReal("keyboard_check_pressed", {1}), 0) << "held, not pressed again";
    EXPECT_EQ(CallReal("keyboard_check", {1}), 1);
    Release('A');
    Step();
    EXPECT_EQ(CallReal("keyboard_check_released", {'A'}), 1);
    // With A released this step, the any-key code 1 also reports a release.
    EXPECT_EQ(CallReal("keyboard_check_released", {1}), 1);
}

TEST_F(InputFunctions, ButtonRuleReadsDeviceZero)
{
    Mouse(2, true);  // right
    Step();
    struct Row {
        int button;
        double held;
    };
    // Code -1 reads true because some button is held. Code 0 reads false for the same reason. Only
    // the held button 2 reads 1.
    for (const Row& r : std::vector<Row>{{-1, 1}, {0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}, {-2, 0}})
        EXPECT_EQ(CallReal("mouse_check_button", {r.button}), r.held) << r.button;
    EXPECT_EQ(CallReal("mouse_check_button_pressed", {2}), 1);
    EXPECT_EQ(CallReal("mouse_check_button_released", {0}), 1);
    // The wheel flag lasts for the next step only. Button -1 no longer reports a press, because
    // the right button is still held and was not pressed again.
    PendingInput.wheelUp = 1;
    Step();
    EXPECT_EQ(CallReal("mouse_wheel_up"), 1);
    EXPECT_EQ(CallReal("mouse_wheel_down"), 0);
    EXPECT_EQ(CallReal("mouse_check_button_pressed", {-1}), 0);
}

TEST_F(InputFunctions, ClearsLastForTheCurrentStepOnly)
{
    Press('A');
    Press('B');
    Mouse(1, true);
    Mouse(2, true);
    Step();
    // The clear hides A for this step only. B stays visible.
    Call("keyboard_clear", {'A'});
    EXPECT_EQ(CallReal("keyboard_check", {'A'}), 0);
    EXPECT_EQ(CallReal("keyboard_check_pressed", {'A'}), 0);
    EXPECT_EQ(CallReal("keyboard_check", {'B'}), 1);
    Call("mouse_clear", {-1});
    EXPECT_EQ(CallReal("mouse_check_button", {-1}), 0);
    EXPECT_EQ(CallReal("mouse_check_button_pressed", {1}), 0);
    Step();
    EXPECT_EQ(CallReal("keyboard_check", {'A'}), 1) << "still held";
    EXPECT_EQ(CallReal("keyboard_check_pressed", {'A'}), 0) << "without a new press";
    EXPECT_EQ(CallReal("mouse_check_button", {1}), 1);
    EXPECT_EQ(CallReal("mouse_check_button_pressed", {1}), 0);
    // Only button 2 is cleared. Button 1 stays down.
    Call("mouse_clear", {2});
    EXPECT_EQ(CallReal("mouse_check_button", {1}), 1);
    EXPECT_EQ(CallReal("mouse_check_button", {2}), 0);
    // io_clear hides every key and button at once. The Step that follows shows B again because it
    // is still held.
    Call("io_clear");
    EXPECT_EQ(CallReal("keyboard_check", {1}), 0);
    EXPECT_EQ(CallReal("mouse_check_button", {-1}), 0);
    Step();
    EXPECT_EQ(CallReal("keyboard_check", {'B'}), 1);
}

TEST_F(InputFunctions, KeyMapAndSyntheticKeys)
{
    // The map sends key 65 to 66. Codes outside the map table come back as themselves, as 400 does
    // below.
    Result set = Call("keyboard_set_map", {65, 66});
    EXPECT_EQ(set.Kind(), uint32_t(VALUE_UNDEFINED)) << "sets no result";
    EXPECT_EQ(CallReal("keyboard_get_map", {65}), 66);
    EXPECT_EQ(CallReal("keyboard_get_map", {400}), 400);
    // The synthetic press of 65 goes through the map, so the step sees 66 and not 65.
    Call("keyboard_key_press", {65});
    Step();
    EXPECT_EQ(CallReal("keyboard_check_pressed", {66}), 1) << "the map applies to pressed keys";
    EXPECT_EQ(CallReal("keyboard_check", {65}), 0);
    Call("keyboard_unset_map");
    EXPECT_EQ(CallReal("keyboard_get_map", {65}), 65);

    // The string is set to "hi" so the test can show that the synthetic space leaves it unchanged
    // while it still becomes the current key.
    IO_SetKeyboardString("hi");
    Call("keyboard_key_press", {32});  // vk_space
    Step();
    EXPECT_EQ(CallReal("keyboard_check_pressed", {32}), 1);
    EXPECT_STREQ(IO_GetKeyboardString(), "hi") << "no character is typed";
    EXPECT_EQ(IO_GetCurrentKey(), 32);
    Call("keyboard_key_release", {32});
    Step();
    EXPECT_EQ(CallReal("keyboard_check_released", {32}), 1);
    EXPECT_EQ(CallReal("keyboard_check", {32}), 0);
}

TEST_F(InputFunctions, EmptyBuiltInsSetNoResultAndTheDoubleClickSwitchIsKept)
{
    // Each name gets two zero arguments and must return an undefined value.
    for (const char* name : {"keyboard_get_numlock", "keyboard_check_direct", "joystick_exists", "joystick_name",
                             "joystick_xpos", "joystick_pov", "gpio_get", "keyboard_wait", "io_handle"}) {
        Result r = Call(name, {0, 0});
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED)) << name;
    }
    Call("device_mouse_dbclick_enable", {0});
    EXPECT_FALSE(g_MouseDoubleClickEnabled);
    Call("device_mouse_dbclick_enable");
    EXPECT_FALSE(g_MouseDoubleClickEnabled) << "no argument changes nothing";
    Call("device_mouse_dbclick_enable", {1});
    EXPECT_TRUE(g_MouseDoubleClickEnabled);
}

// Copies the names in table order, from index 0 up to Code_Function_Count.
std::vector<std::string> RegisteredNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < Code_Function_Count(); ++i) names.push_back(Code_Function_Table()[i].name);
    return names;
}

TEST_F(InputFunctions, RegistrationOrderAndTheJoystickFamily)
{
    const std::vector<std::string> legacy = RegisteredNames();
    // Without layer mode there are 43 names. The joystick family fills indices 16 through 29,
    // which is 14 entries. Removing them leaves 29, and keyboard_clear moves from 30 down to 16.
    ASSERT_EQ(legacy.size(), 43u);
    EXPECT_EQ(legacy[0], "keyboard_get_numlock");
    EXPECT_EQ(legacy[15], "mouse_wheel_down");
    EXPECT_EQ(legacy[16], "joystick_exists");
    EXPECT_EQ(legacy[22], "joystick_check_button");
    EXPECT_EQ(legacy[29], "joystick_pov");
    EXPECT_EQ(legacy[30], "keyboard_clear");
    EXPECT_EQ(legacy[42], "F_GPIO_Set_Function");
    // Index 22, joystick_check_button, takes two arguments.
    EXPECT_EQ(Code_Function_Table()[22].argc, 2);
    EXPECT_EQ(Code_Function_Table()[34].argc, 0) << "device_mouse_dbclick_enable";

    // The table is rebuilt under layer mode to show which names drop out.
    Code_Function_Free();
    g_LayerMode = true;
    InitKeyboardMouseFunctions();
    const std::vector<std::string> layered = RegisteredNames();
    ASSERT_EQ(layered.size(), 29u);
    EXPECT_EQ(layered[16], "keyboard_clear");
    int id = 0;
    EXPECT_FALSE(Code_Function_Find("joystick_exists", &id));
}

// The header word that decides it, through a real start: 1 keeps the
// joystick built-ins, 2 (layer mode) drops them; the keyboard ones exist in
// both.
TEST(InputFunctionsInAGame, HeaderWord44DecidesTheJoystickBuiltIns)
{
    // Each header word gets a fresh harness, so the registration from one pass does not carry over
    // into the next.
    for (uint32_t word : {1u, 2u}) {
        RunTest::RunHarness h;
        h.game.header.layerMode = word;
        h.AddRoom(gdw::Room("rm_a"));
        ASSERT_TRUE(h.Start()) << h.Console();
        int id = 0;
        // The lookup succeeds only for word 1. Word 2 is layer mode and leaves out the joystick
        // family.
        EXPECT_EQ(Code_Function_Find("joystick_exists", &id), word == 1) << word;
        EXPECT_TRUE(Code_Function_Find("keyboard_check", &id));
        EXPECT_TRUE(Code_Function_Find("gamepad_button_check", &id));
    }
}

}  // namespace
