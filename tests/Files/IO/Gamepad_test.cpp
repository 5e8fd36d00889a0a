// Gamepads: the pad records, the button and axis rules, the built-ins, the
// pad events and the library's life cycle.

#include <cmath>
#include <limits>

#include "gamepad_test_support.h"
#include "tests/Files/Function/builtin_test_support.h"

namespace {

using namespace GamepadTest;

using Gamepads = GamepadFixture;

// Pads the vectors with zeros, or cuts them, to the pad's button and axis counts before updating,
// so a test can give only the leading values.
void Feed(GamepadDevice* pad, std::vector<float> buttons, std::vector<float> axes)
{
    buttons.resize(size_t(pad->buttonCount));
    axes.resize(size_t(pad->axisCount));
    pad->Update(buttons.data(), axes.data());
}

TEST_F(Gamepads, DeadZoneRescalesAxesBeyondIt)
{
    GamepadDevice* pad = AddPad();
    struct Row {
        float deadZone, value;
        int32_t axis;  // as game code passes it (no library: unchanged)
        double expected;
    };
    // Beyond the dead zone, values are rescaled as sign x (|v| - dz) / (1 - dz): 0.6 with 0.2
    // gives 0.4 / 0.8 = 0.5, and flag 0x8000 inverts that to -0.5. With a dead zone of 1, only ±1
    // passes and 0.99 gives 0 instead of 0 / 0.
    const Row rows[] = {
        {0.2f, 0.1f, 0, 0.0},  {0.2f, 0.6f, 0, 0.5},      {0.2f, -1.0f, 0, -1.0},
        {0.2f, 0.6f, 0x8000, -0.5},                       // inverted
        {0.2f, -0.2f, 0, 0.0},                            // at the edge: 0 either way
        {0.0f, 0.3f, 0, 0.3},  {0.0f, 0.3f, 0x8000, -0.3},
        {1.0f, 1.0f, 0, 1.0},  {1.0f, -1.0f, 0, -1.0},    {1.0f, 0.99f, 0, 0.0},  // no 0 / 0
    };
    for (const Row& r : rows) {
        // The dead zone is set again for device 0 before each row is fed.
        Call("gamepad_set_axis_deadzone", {0, double(r.deadZone)});
        Feed(pad, {}, {r.value});
        EXPECT_NEAR(CallReal("gamepad_axis_value", {0, r.axis}), r.expected, 1e-6)
            << "dead zone " << r.deadZone << ", value " << r.value << ", axis " << r.axis;
    }
    // Another axis, an axis out of range, a button read as an axis.
    Feed(pad, {0.0f, 0.75f}, {0.0f, 0.0f, 0.0f, 0.4f});
    Call("gamepad_set_axis_deadzone", {0, 0.0});
    // With a zero dead zone, axis 3 reads its raw value.
    EXPECT_NEAR(CallReal("gamepad_axis_value", {0, 3}), 0.4, 1e-6);
    // Index 4 answers 0, like -1 below.
    EXPECT_EQ(CallReal("gamepad_axis_value", {0, 4}), 0);
    EXPECT_EQ(CallReal("gamepad_axis_value", {0, -1}), 0);
    // 0x1000 reads button 1 as an axis: 0.75.
    EXPECT_NEAR(CallReal("gamepad_axis_value", {0, 0x1000 | 1}), 0.75, 1e-6);
    EXPECT_EQ(CallReal("gamepad_axis_value", {0, 0x1000 | 9}), 0);
}

// The steps show that 0.5 counts as held, so the default threshold is met at equality. "Pressed"
// and "released" hold only on the update where the held state changes: 0.7 twice is pressed and
// then only held.
TEST_F(Gamepads, ThresholdTurnsValuesIntoPressedHeldAndReleased)
{
    GamepadDevice* pad = AddPad();
    struct Moment {
        float value;
        double held, pressed, released;
    };
    const Moment steps[] = {{0.4f, 0, 0, 0}, {0.7f, 1, 1, 0}, {0.7f, 1, 0, 0}, {0.3f, 0, 0, 1}, {0.5f, 1, 1, 0}};
    for (const Moment& s : steps) {
        Feed(pad, {0.0f, s.value}, {});
        EXPECT_EQ(CallReal("gamepad_button_check", {0, 1}), s.held) << s.value;
        EXPECT_EQ(CallReal("gamepad_button_check_pressed", {0, 1}), s.pressed) << s.value;
        EXPECT_EQ(CallReal("gamepad_button_check_released", {0, 1}), s.released) << s.value;
        // The button value is always the raw value, whatever the threshold.
        EXPECT_NEAR(CallReal("gamepad_button_value", {0, 1}), s.value, 1e-6);
    }
    for (int32_t button : {-1, 4, 1000}) {
        EXPECT_EQ(CallReal("gamepad_button_check", {0, button}), 0) << button;
        EXPECT_EQ(CallReal("gamepad_button_value", {0, button}), 0) << button;
    }
}

TEST_F(Gamepads, AxesReadAsButtonsUseTheDeadZoneInTheirDirection)
{
    GamepadDevice* pad = AddPad();
    Call("gamepad_set_axis_deadzone", {0, 0.2});
    // 0x1000 reads axis 2 as a button; adding 0x2000 reads its negative direction.
    const int32_t positive = 0x1000 | 2, negative = 0x1000 | 0x2000 | 2;
    struct Row {
        float value;
        double positive, negative;
    };
    // Beyond the dead zone, the direction's value is the raw magnitude (0.6 stays 0.6, it is not
    // rescaled); values at or inside 0.2 give 0 in both directions.
    const Row rows[] = {{0.1f, 0.0, 0.0}, {-0.1f, 0.0, 0.0}, {0.6f, 0.6, 0.0}, {-0.6f, 0.0, 0.6}, {0.2f, 0.0, 0.0}};
    for (const Row& r : rows) {
        Feed(pad, {}, {0.0f, 0.0f, r.value});
        EXPECT_NEAR(CallReal("gamepad_button_value", {0, positive}), r.positive, 1e-6) << r.value;
        EXPECT_NEAR(CallReal("gamepad_button_value", {0, negative}), r.negative, 1e-6) << r.value;
    }
    // The threshold applies to the direction's value, with edges over two
    // updates.
    Feed(pad, {}, {0.0f, 0.0f, -0.9f});
    // The negative direction's 0.9 meets the threshold, and the previous update was 0, so it
    // counts as just pressed.
    EXPECT_EQ(CallReal("gamepad_button_check", {0, negative}), 1);
    EXPECT_EQ(CallReal("gamepad_button_check_pressed", {0, negative}), 1);
    EXPECT_EQ(CallReal("gamepad_button_check", {0, positive}), 0);
    Feed(pad, {}, {0.0f, 0.0f, 0.0f});
    // Going back to 0 on the next update releases it.
    EXPECT_EQ(CallReal("gamepad_button_check_released", {0, negative}), 1);
    EXPECT_EQ(CallReal("gamepad_button_value", {0, 0x1000 | 7}), 0) << "no such axis";
}

TEST_F(Gamepads, SettersCheckTheirRangeAndInvalidDevicesAnswerDefaults)
{
    GamepadDevice* pad = AddPad(3, 2);
    pad->SetDescription("Test Pad");
    struct Row {
        double value;
        bool accepted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The threshold is accepted from 0.3 up to 1.0, while 1.5, -0.1 and NaN are refused; the call
    // returns 0 either way, and a refused value leaves the threshold unchanged and sets the
    // message.
    for (const Row& r : std::vector<Row>{{1.5, false}, {-0.1, false}, {nan, false}, {0.3, true}, {1.0, true}}) {
        ClearError();
        const float before = pad->buttonThreshold;
        EXPECT_EQ(CallReal("gamepad_set_button_threshold", {0, r.value}), 0);
        if (r.accepted) {
            EXPECT_FLOAT_EQ(pad->buttonThreshold, float(r.value));
            EXPECT_EQ(LastError(), "");
        } else {
            EXPECT_FLOAT_EQ(pad->buttonThreshold, before);
            EXPECT_EQ(LastError(), "Button threshold is outside the accepted range");
        }
    }
    ClearError();
    Call("gamepad_set_axis_deadzone", {0, 2.0});
    EXPECT_EQ(LastError(), "Axis dead zone is outside the accepted range");
    // The refused 2.0 leaves the dead zone at 0.
    EXPECT_EQ(CallReal("gamepad_get_axis_deadzone", {0}), 0);
    // The threshold is still the last accepted value, 1.0.
    EXPECT_NEAR(CallReal("gamepad_get_button_threshold", {0}), 1.0, 1e-6);

    EXPECT_EQ(CallReal("gamepad_is_supported"), 1);
    EXPECT_EQ(CallReal("gamepad_get_device_count"), 1);
    EXPECT_EQ(CallReal("gamepad_is_connected", {0}), 1);
    EXPECT_EQ(CallText("gamepad_get_description", {0}), "Test Pad");
    EXPECT_EQ(CallReal("gamepad_button_count", {0}), 3);
    EXPECT_EQ(CallReal("gamepad_axis_count", {0}), 2);
    // Vibration is clamped to [0, 1]: 1.5 becomes 1 and -2 becomes 0; a NaN right motor ends at 0
    // as well.
    Call("gamepad_set_vibration", {0, 1.5, -2.0});
    EXPECT_EQ(pad->vibrationLeft, 1.0f);
    EXPECT_EQ(pad->vibrationRight, 0.0f);
    Call("gamepad_set_vibration", {0, 0.25, nan});
    EXPECT_EQ(pad->vibrationLeft, 0.25f);
    EXPECT_EQ(pad->vibrationRight, 0.0f);
    RunnerTest::ConsoleCapture console;
    Call("gamepad_set_colour", {0, double(0x7F0000FF)});
    EXPECT_NE(console.Text().find("setting pad color to 0x10000ff\n"), std::string::npos) << console.Text();

    // Only device 0 exists. Any other index reads as 0 or "", and setters on it stay silent.
    for (int device : {-1, 1, 100}) {
        EXPECT_EQ(CallReal("gamepad_is_connected", {device}), 0) << device;
        EXPECT_EQ(CallText("gamepad_get_description", {device}), "") << device;
        EXPECT_EQ(CallReal("gamepad_get_button_threshold", {device}), 0) << device;
        EXPECT_EQ(CallReal("gamepad_axis_value", {device, 0}), 0) << device;
        EXPECT_EQ(CallReal("gamepad_button_check", {device, 0}), 0) << device;
        ClearError();
        Call("gamepad_set_button_threshold", {device, 5.0});
        EXPECT_EQ(LastError(), "") << "no message for a device that does not exist";
    }
    // A pad that is not connected reports no buttons or axes.
    Gamepad_SetConnected(pad, false);
    EXPECT_EQ(CallReal("gamepad_button_count", {0}), 0) << "not connected";
    EXPECT_EQ(CallReal("gamepad_axis_count", {0}), 0);
}

TEST_F(Gamepads, ConnectionChangesPostEventsAndLostPadsAreZeroed)
{
    GamepadDevice* a = new GamepadDevice(2, 2);
    GamepadDevice* b = new GamepadDevice(2, 2);
    Gamepad_AddDevice(a);
    Gamepad_AddDevice(b);
    Gamepad_SetConnected(b, true);
    // Setting the same state again posts no event.
    Gamepad_SetConnected(b, true);  // no change, no event
    Gamepad_SetConnected(a, true);
    // Events come in the order of the connection changes and name the pad by its place in the
    // list: "1" is b.
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{{75, "gamepad discovered", "1"}, {75, "gamepad discovered", "0"}}));
    Feed(b, {1.0f, 0.5f}, {0.3f, -0.3f});
    // Two feeds make both the current and the previous arrays nonzero, so the zeroing checked
    // below covers both.
    Feed(b, {1.0f, 0.5f}, {0.3f, -0.3f});
    Gamepad_SetConnected(b, false);
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{{75, "gamepad lost", "1"}}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(b->buttonsNow[i], 0.0f);
        EXPECT_EQ(b->buttonsPrevious[i], 0.0f);
        EXPECT_EQ(b->axesNow[i], 0.0f);
        EXPECT_EQ(b->axesPrevious[i], 0.0f);
    }
    // A restart announces the pads still connected, in list order.
    Gamepad_SetConnected(b, true);
    // Drops b's discovery event so that only the repost is checked.
    TakeEvents();
    Gamepad_RepostConnected();
    // The repost follows list order (0 then 1), not the order in which the pads connected.
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{{75, "gamepad discovered", "0"}, {75, "gamepad discovered", "1"}}));
    Gamepad_DisconnectAll();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{{75, "gamepad lost", "0"}, {75, "gamepad lost", "1"}}));
    // After DisconnectAll, no pad is connected, so nothing is reposted.
    Gamepad_RepostConnected();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST(GamepadDevice, RecordOperations)
{
    GamepadDevice pad(2, 3);
    const float b[2] = {0.25f, 1.0f}, a[3] = {-1.0f, 0.5f, 0.0f};
    pad.Update(b, a);
    // Resize with the same button count keeps the buttons (button 1 is still 1.0), while the axis
    // array is made again at its new size and zeroed.
    pad.Resize(2, 1);  // only the axes change: made again, zeroed
    EXPECT_EQ(pad.buttonsNow[1], 1.0f);
    EXPECT_EQ(pad.axisCount, 1);
    EXPECT_EQ(pad.axesNow[0], 0.0f);
    const std::string longText(600, 'd');
    pad.SetDescription(longText.c_str());
    // Text longer than the buffer is cut to GAMEPAD_DESCRIPTION_SIZE - 1 characters, leaving room
    // for the terminating zero.
    EXPECT_EQ(std::string(pad.description), longText.substr(0, GAMEPAD_DESCRIPTION_SIZE - 1));
    pad.buttonThreshold = 0.9f;
    // Reset sets the counts to zero, sets the arrays to null, puts the threshold back at 0.5 and
    // empties the description; reads on the reset pad then answer 0.
    pad.Reset();
    EXPECT_EQ(pad.buttonCount, 0);
    EXPECT_EQ(pad.buttonsNow, nullptr);
    EXPECT_EQ(pad.buttonThreshold, 0.5f);
    EXPECT_STREQ(pad.description, "");
    EXPECT_EQ(pad.ButtonValue(0, false), 0.0f);
    EXPECT_EQ(pad.AxisValue(0), 0.0f);
    // After a reset, an update with null arrays copies nothing.
    pad.Update(nullptr, nullptr);  // no arrays: nothing to copy
}

// --- The library ---------------------------------------------------------------------------------

std::vector<std::string> g_calls;

// The six entries record, in order, enumerate, init, quit and update, then translate buttons and
// axes: game button 7 becomes record button 1, game axis 9 becomes axis 0 with the 0x8000 invert
// flag, and anything else gives -1.
const GamepadLibrary kRecordingLibrary = {
    [] { g_calls.push_back("enumerate"); },
    [] { g_calls.push_back("init"); },
    [] { g_calls.push_back("quit"); },
    [] { g_calls.push_back("update"); },
    [](int32_t, int32_t button) { return button == 7 ? 1 : -1; },          // button 7 is record button 1
    [](int32_t, int32_t axis) { return axis == 9 ? (0x8000 | 0) : -1; },   // axis 9 is axis 0 inverted
};

TEST_F(Gamepads, TheLibraryIsStartedUpdatedTranslatesAndQuits)
{
    g_calls.clear();
    // Starting with a library calls enumerate, then init.
    Start(&kRecordingLibrary);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enumerate", "init"}));
    EXPECT_TRUE(Gamepad_LibraryLoaded());
    GamepadDevice* pad = AddPad(2, 1);
    Feed(pad, {0.0f, 1.0f}, {0.25f});
    // Game button 7 reads record button 1, which holds 1.0; game button 1 translates to -1 and
    // reads 0.
    EXPECT_EQ(CallReal("gamepad_button_check", {0, 7}), 1);
    EXPECT_EQ(CallReal("gamepad_button_check", {0, 1}), 0) << "translated: 1 names nothing";
    // Axis 9 reads axis 0 inverted, 0.25 to -0.25; game axis 0 has no mapping.
    EXPECT_NEAR(CallReal("gamepad_axis_value", {0, 9}), -0.25, 1e-6);
    EXPECT_EQ(CallReal("gamepad_axis_value", {0, 0}), 0);
    Gamepad_Update();
    Gamepad_Shutdown();
    // Update and quit are each called once, in the order used.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enumerate", "init", "update", "quit"}));
    EXPECT_EQ(Gamepad_Count(), 1) << "the library's records stay";
}

TEST_F(Gamepads, WithoutALibraryThereAreNoPadsAndShutdownDestroysRecords)
{
    // Without a library the device count is 0 while gamepads are still reported as supported.
    EXPECT_FALSE(Gamepad_LibraryLoaded());
    EXPECT_EQ(CallReal("gamepad_get_device_count"), 0);
    EXPECT_EQ(CallReal("gamepad_is_supported"), 1);
    // Without a library, button numbers are not translated.
    EXPECT_EQ(Gamepad_TranslateButton(0, 32769), 32769) << "numbers pass unchanged";
    AddPad();
    Gamepad_Update();  // nothing to call
    // Without a library, shutdown destroys the pad records.
    Gamepad_Shutdown();
    EXPECT_EQ(Gamepad_Count(), 0);
    AddPad();
    // Starting without a library also empties a list that holds a pad.
    Start(nullptr);
    EXPECT_EQ(Gamepad_Count(), 0) << "initialising without a library empties the list";
}

}  // namespace
