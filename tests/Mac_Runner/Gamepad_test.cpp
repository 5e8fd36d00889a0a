// The SDL2 game-controller layer behind the gamepad library's entry points,
// driven with SDL's virtual controllers (no device needed).

#include <SDL2/SDL.h>

#include "Files/State/Shell.h"
#include "tests/Files/Function/builtin_test_support.h"
#include "tests/Files/IO/gamepad_test_support.h"

namespace {

using namespace GamepadTest;

constexpr int32_t gp_face1 = 32769, gp_face2 = 32770, gp_shoulderlb = 32775, gp_padr = 32784;
constexpr int32_t gp_axislh = 32785, gp_axislv = 32786, gp_axisrv = 32788;

class SdlGamepads : public GamepadFixture {
protected:
    // The default library is chosen before the gamepad built-ins are registered. The two asserts
    // then require that loading it brought up SDL's game-controller subsystem, which every test
    // here drives through virtual joysticks.
    void SetUp() override
    {
        Gamepad_UseDefaultLibrary();
        Code_Function_Free();
        g_Headless = true;
        InitGamepadFunctions();
        ASSERT_TRUE(Gamepad_LibraryLoaded());
        ASSERT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << SDL_GetError();
    }
    // Virtual joysticks still attached are detached before the fixture's own teardown. Detach
    // takes its index out of attached, so none is detached twice.
    void TearDown() override
    {
        for (int index : attached) SDL_JoystickDetachVirtual(index);
        GamepadFixture::TearDown();
    }
    // A virtual controller with every standard button and axis; its device
    // index.
    int Attach(const char* name)
    {
        // Zeroing leaves every callback and unused field null. SDL reads the version field to know
        // the layout of the descriptor.
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        // SDL's buttons run from A at 0 to DPAD_RIGHT at 14, so nbuttons is 15 and the mask is
        // 0x7FFF, one bit per button. SDL_CONTROLLER_AXIS_MAX is 6, which gives an axis mask of
        // 0x3F.
        desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        desc.button_mask = (1u << desc.nbuttons) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = name;
        // A negative index means the attach failed. EXPECT is used here because ASSERT can only
        // return from a void function.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached.push_back(index);
        return index;
    }
    void Detach(int index)
    {
        SDL_JoystickDetachVirtual(index);
        attached.erase(std::find(attached.begin(), attached.end(), index));
    }
    // The device index is turned into an instance ID and then into the open joystick. This is null
    // until something has opened the controller, so the tests call it only after a Gamepad_Update
    // has picked the pad up.
    static SDL_Joystick* Stick(int index)
    {
        return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    }
    std::vector<int> attached;
};

TEST_F(SdlGamepads, ControllersBecomePadsWithTheirValues)
{
    const int index = Attach("Test Pad");
    // This first update finds the new controller, gives it slot 0 and queues one discovered event
    // for it.
    Gamepad_Update();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{{75, "gamepad discovered", "0"}}));
    ASSERT_EQ(CallReal("gamepad_get_device_count"), 1);
    EXPECT_EQ(CallReal("gamepad_is_connected", {0}), 1);
    EXPECT_EQ(CallText("gamepad_get_description", {0}), "Test Pad");
    EXPECT_EQ(CallReal("gamepad_button_count", {0}), MAC_GAMEPAD_BUTTONS);
    EXPECT_EQ(CallReal("gamepad_axis_count", {0}), MAC_GAMEPAD_AXES);

    SDL_Joystick* stick = Stick(index);
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    // A full trigger of 32767 reads as 1.0 through gp_shoulderlb. LEFTX at 16384 is about half of
    // 32767, so it reads near 0.5. LEFTY at -32768 is just past -32767 and comes back as exactly
    // -1.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    Gamepad_Update();
    EXPECT_EQ(CallReal("gamepad_button_check", {0, gp_face1}), 1);
    EXPECT_EQ(CallReal("gamepad_button_check_pressed", {0, gp_face1}), 1);
    // Plain number 0 reads the same button as gp_face1, SDL's A. For axes, 0 reads LEFTX, the same
    // as gp_axislh.
    EXPECT_EQ(CallReal("gamepad_button_check", {0, 0}), 1) << "plain button numbers too";
    EXPECT_EQ(CallReal("gamepad_button_check", {0, gp_face2}), 0);
    EXPECT_EQ(CallReal("gamepad_button_check", {0, gp_padr}), 1);
    EXPECT_NEAR(CallReal("gamepad_button_value", {0, gp_shoulderlb}), 1.0, 1e-4) << "trigger travel";
    EXPECT_NEAR(CallReal("gamepad_axis_value", {0, gp_shoulderlb}), 1.0, 1e-4) << "a button read as an axis";
    EXPECT_NEAR(CallReal("gamepad_axis_value", {0, gp_axislh}), 0.5, 1e-3);
    EXPECT_NEAR(CallReal("gamepad_axis_value", {0, 0}), 0.5, 1e-3);
    EXPECT_EQ(CallReal("gamepad_axis_value", {0, gp_axislv}), -1.0) << "clamped to -1";
    EXPECT_NEAR(CallReal("gamepad_button_value", {0, gp_axislh}), 0.5, 1e-3) << "an axis read as a button";
    // Read as a button, an axis counts only its positive side, so LEFTY at -1 gives 0.
    EXPECT_EQ(CallReal("gamepad_button_value", {0, gp_axislv}), 0) << "its positive direction only";
    EXPECT_EQ(CallReal("gamepad_axis_value", {0, gp_axisrv}), 0);
    // Translation rejects 16 for buttons and 4 for axes, while 0 is accepted. The coded ends 32768
    // and 32789 sit just outside the constants used here.
    for (int32_t none : {-1, 16, 32768, 32789})
        EXPECT_EQ(Gamepad_TranslateButton(0, none), -1) << none;
    for (int32_t none : {-1, 4, 32768, 32789}) EXPECT_EQ(Gamepad_TranslateAxis(0, none), -1) << none;

    // The state has not changed since the last step, so the pressed edge from the last step is
    // cleared while the button stays down.
    Gamepad_Update();
    EXPECT_EQ(CallReal("gamepad_button_check_pressed", {0, gp_face1}), 0) << "held";
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    Gamepad_Update();
    EXPECT_EQ(CallReal("gamepad_button_check_released", {0, gp_face1}), 1);
    // The vibration is only stored here; the next update sends it.
    Call("gamepad_set_vibration", {0, 0.5, 0.25});
    Gamepad_Update();  // sends the rumble; a virtual pad accepts it silently
}

// The event loop reads the window system's events (and with them the
// controllers') many times between two steps: a button that goes down and
// up again in that time is still pressed in the next step and released in
// the one after; one that goes up and down again is released, then pressed.
TEST_F(SdlGamepads, APressOverBeforeTheNextStepIsNotLost)
{
    const int index = Attach("Test Pad");
    Gamepad_Update();
    SDL_Joystick* stick = Stick(index);
    ASSERT_NE(stick, nullptr);
    // Each call changes the button and pumps SDL's events with no game step, the same as the event
    // loop does between steps.
    auto between = [&](SDL_GameControllerButton button, Uint8 value) {
        SDL_JoystickSetVirtualButton(stick, button, value);
        SDL_PumpEvents();
    };
    // The result is check, pressed and released as one digit each. For example, "110" means held
    // and newly pressed.
    auto seen = [&](int32_t button) {
        std::string s;
        for (const char* name : {"gamepad_button_check", "gamepad_button_check_pressed", "gamepad_button_check_released"})
            s += std::to_string(int(CallReal(name, {0, double(button)})));
        return s;
    };
    between(SDL_CONTROLLER_BUTTON_A, 1);
    between(SDL_CONTROLLER_BUTTON_A, 0);
    between(SDL_CONTROLLER_BUTTON_B, 1);
    Gamepad_Update();
    EXPECT_EQ(seen(gp_face1), "110") << "the tap is pressed in the next step";
    EXPECT_EQ(seen(gp_face2), "110");
    Gamepad_Update();
    EXPECT_EQ(seen(gp_face1), "001") << "and released in the one after";
    EXPECT_EQ(seen(gp_face2), "100");

    // B is held while it goes up and down again between steps. Three updates then show release,
    // press and plain hold.
    between(SDL_CONTROLLER_BUTTON_B, 0);
    between(SDL_CONTROLLER_BUTTON_B, 1);
    Gamepad_Update();
    EXPECT_EQ(seen(gp_face2), "001") << "released and pressed again: released first";
    Gamepad_Update();
    EXPECT_EQ(seen(gp_face2), "110");
    Gamepad_Update();
    EXPECT_EQ(seen(gp_face2), "100");
    EXPECT_EQ(seen(gp_face1), "000");
}

TEST_F(SdlGamepads, LostControllersLeaveTheirRecordForTheNextOne)
{
    const int first = Attach("First");
    Gamepad_Update();
    // Stick(first) is valid here because the update above opened the controller.
    SDL_JoystickSetVirtualButton(Stick(first), SDL_CONTROLLER_BUTTON_B, 1);
    Gamepad_Update();
    ASSERT_EQ(CallReal("gamepad_button_check", {0, gp_face2}), 1);
    Attach("Second");
    Gamepad_Update();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{{75, "gamepad discovered", "0"}, {75, "gamepad discovered", "1"}}));
    EXPECT_EQ(CallText("gamepad_get_description", {1}), "Second");

    // Losing pad 0 clears its values and marks it disconnected. The record in slot 1 is left as it
    // was.
    Detach(first);
    Gamepad_Update();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{{75, "gamepad lost", "0"}}));
    EXPECT_EQ(CallReal("gamepad_is_connected", {0}), 0);
    EXPECT_EQ(CallReal("gamepad_button_value", {0, gp_face2}), 0) << "a lost pad's values are zeroed";
    EXPECT_EQ(CallReal("gamepad_is_connected", {1}), 1);

    // The third controller reuses the freed slot 0, so the device count stays at 2 and no new
    // record is added.
    Attach("Third");
    Gamepad_Update();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{{75, "gamepad discovered", "0"}}));
    EXPECT_EQ(CallReal("gamepad_get_device_count"), 2);
    EXPECT_EQ(CallText("gamepad_get_description", {0}), "Third");

    // The library's quit: the records stay, no longer connected, without
    // events.
    Gamepad_Shutdown();
    // Shutdown quits SDL's game-controller subsystem itself.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    EXPECT_EQ(Gamepad_Count(), 2);
    EXPECT_EQ(CallReal("gamepad_is_connected", {0}), 0);
    EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace
