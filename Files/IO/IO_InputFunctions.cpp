// The keyboard, mouse, joystick and GPIO built-ins.  Queries answer real 1
// or 0; the joystick, GPIO, wait and numlock built-ins do nothing on this
// platform and leave their result as it is.

#include <initializer_list>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_Input.h"
#include "Files/State/Runner_Globals.h"
#include "Files/State/Shell.h"

namespace {

// The key rule: 1 (vk_anykey) a flag of any key 0..255, 0 (vk_nokey) no
// key's flag, 2..255 the key's own flag, anything else false.
bool KeyRule(const uint8_t* flags, int32_t key)
{
    if (key == 0 || key == 1) {
        bool any = false;
        for (int i = 0; i < IO_KEY_COUNT && !any; ++i) any = flags[i] != 0;
        return key == 1 ? any : !any;
    }
    return key >= 2 && key < IO_KEY_COUNT && flags[key];
}

// The key rule over "held": down or pressed in this step, so that a key
// tapped between two steps is held in the step that sees it pressed.
bool HeldKeyRule(int32_t key)
{
    if (key == 0 || key == 1) {
        bool any = false;
        for (int i = 0; i < IO_KEY_COUNT && !any; ++i) any = IO_KeyState.down[i] || IO_KeyState.pressed[i];
        return key == 1 ? any : !any;
    }
    return key >= 2 && IO_KeyHeld(key);
}

// The button rule, device 0: -1 (mb_any) a flag of button 1, 2 or 3, 0
// (mb_none) none of them, 1..3 that button's flag, anything else false.
bool ButtonRule(const uint8_t* flags, int32_t button)
{
    if (button == -1 || button == 0) {
        const bool any = flags[0] || flags[1] || flags[2];
        return button == -1 ? any : !any;
    }
    return button >= 1 && button <= IO_MOUSE_BUTTONS && flags[button - 1];
}

// The button rule over "held" (down or pressed in this step).
bool HeldButtonRule(int32_t button)
{
    uint8_t held[IO_MOUSE_BUTTONS];
    for (int i = 0; i < IO_MOUSE_BUTTONS; ++i) held[i] = IO_MouseState.down[i] | IO_MouseState.pressed[i];
    return ButtonRule(held, button);
}

void Answer(RValue* result, bool yes) { RValue_SetReal(result, yes ? 1.0 : 0.0); }

void F_Nothing(RValue*, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardKeyPress(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Mac_FakeKeyDown(Argument_GetInt32(args, 0));
}

void F_KeyboardKeyRelease(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Mac_FakeKeyUp(Argument_GetInt32(args, 0));
}

void F_KeyboardSetMap(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    IO_SetKeyMap(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
}

void F_KeyboardGetMap(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, IO_GetKeyMap(Argument_GetInt32(args, 0)));
}

void F_KeyboardUnsetMap(RValue*, CInstance*, CInstance*, int, RValue*) { IO_ResetKeyMap(); }

// keyboard_check_pressed and _released over one of the key flag tables;
// mouse_check_button_pressed and _released over one of the button flag
// tables.
template <auto Flags>
void F_KeyboardCheckFlags(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, KeyRule(IO_KeyState.*Flags, Argument_GetInt32(args, 0)));
}

void F_KeyboardCheck(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, HeldKeyRule(Argument_GetInt32(args, 0)));
}

void F_MouseCheckButton(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, HeldButtonRule(Argument_GetInt32(args, 0)));
}

template <auto Flags>
void F_MouseCheckFlags(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, ButtonRule(IO_MouseState.*Flags, Argument_GetInt32(args, 0)));
}

void F_MouseWheelUp(RValue* result, CInstance*, CInstance*, int, RValue*) { Answer(result, IO_WheelUp(0)); }
void F_MouseWheelDown(RValue* result, CInstance*, CInstance*, int, RValue*) { Answer(result, IO_WheelDown(0)); }

void F_KeyboardClear(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    ProcessMessages();
    IO_ClearKey(Argument_GetInt32(args, 0));
}

void F_MouseClear(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    ProcessMessages();
    const int32_t button = Argument_GetInt32(args, 0);
    if (button == -1) {
        for (int32_t b = 1; b <= IO_MOUSE_BUTTONS; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}

void F_IoClear(RValue*, CInstance*, CInstance*, int, RValue*)
{
    ProcessMessages();
    IO_Clear();
}

void F_IoHandle(RValue*, CInstance*, CInstance*, int, RValue*) { ProcessMessages(); }

void F_DeviceMouseDbclickEnable(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) g_MouseDoubleClickEnabled = Argument_GetBool(args, 0);
}

}  // namespace

int32_t Keyboard_Check(int32_t key) { return HeldKeyRule(key) ? 1 : 0; }

void InitKeyboardMouseFunctions()
{
    Code_Function_Add("keyboard_get_numlock", F_Nothing, 0);
    Code_Function_Add("keyboard_set_numlock", F_Nothing, 1);
    Code_Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1);
    Code_Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1);
    Code_Function_Add("keyboard_set_map", F_KeyboardSetMap, 2);
    Code_Function_Add("keyboard_get_map", F_KeyboardGetMap, 1);
    Code_Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0);
    Code_Function_Add("keyboard_check", F_KeyboardCheck, 1);
    Code_Function_Add("keyboard_check_pressed", F_KeyboardCheckFlags<&IOKeyState::pressed>, 1);
    Code_Function_Add("keyboard_check_released", F_KeyboardCheckFlags<&IOKeyState::released>, 1);
    Code_Function_Add("keyboard_check_direct", F_Nothing, 1);
    Code_Function_Add("mouse_check_button", F_MouseCheckButton, 1);
    Code_Function_Add("mouse_check_button_pressed", F_MouseCheckFlags<&IOMouseState::pressed>, 1);
    Code_Function_Add("mouse_check_button_released", F_MouseCheckFlags<&IOMouseState::released>, 1);
    Code_Function_Add("mouse_wheel_up", F_MouseWheelUp, 0);
    Code_Function_Add("mouse_wheel_down", F_MouseWheelDown, 0);
    // The joystick family exists only in games without layer mode (header
    // word 44 at most 1).
    if (!g_LayerMode) {
        for (const char* name : {"joystick_exists", "joystick_direction", "joystick_name", "joystick_axes",
                                 "joystick_buttons", "joystick_has_pov"})
            Code_Function_Add(name, F_Nothing, 1);
        Code_Function_Add("joystick_check_button", F_Nothing, 2);
        for (const char* name : {"joystick_xpos", "joystick_ypos", "joystick_zpos", "joystick_rpos", "joystick_upos",
                                 "joystick_vpos", "joystick_pov"})
            Code_Function_Add(name, F_Nothing, 1);
    }
    Code_Function_Add("keyboard_clear", F_KeyboardClear, 1);
    Code_Function_Add("mouse_clear", F_MouseClear, 1);
    Code_Function_Add("io_clear", F_IoClear, 0);
    Code_Function_Add("io_handle", F_IoHandle, 0);
    Code_Function_Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0);
    Code_Function_Add("keyboard_wait", F_Nothing, 0);
    Code_Function_Add("mouse_wait", F_Nothing, 0);
    Code_Function_Add("browser_input_capture", F_Nothing, 1);
    Code_Function_Add("gpio_set", F_Nothing, 2);
    Code_Function_Add("gpio_clear", F_Nothing, 1);
    Code_Function_Add("gpio_get", F_Nothing, 1);
    Code_Function_Add("gpio_set_mode", F_Nothing, 2);
    Code_Function_Add("F_GPIO_Set_Function", F_Nothing, 2);
}
