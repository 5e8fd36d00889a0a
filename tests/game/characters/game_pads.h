// Gamepads for whole-game tests: a gamepad library of the test's own, whose
// pads the test adds and feeds by hand, numbered as the runner's pads are
// (buttons 0..15 are gp_face1 .. gp_padr, axes 0..3 gp_axislh .. gp_axisrv).
#pragma once

#include <vector>

#include "Files/IO/IO_Gamepad.h"

namespace GamePads {

constexpr int kButtons = 16;
constexpr int kAxes = 4;
constexpr int kFirstConstant = 32769;  // gp_face1

inline void Nothing() {}

inline int32_t TranslateButton(int32_t, int32_t button)
{
    const int32_t c = button - kFirstConstant;
    return c >= 0 && c < kButtons ? c : -1;
}

inline int32_t TranslateAxis(int32_t, int32_t axis)
{
    const int32_t c = axis - kFirstConstant - kButtons;
    return c >= 0 && c < kAxes ? c : -1;
}

inline const GamepadLibrary kLibrary = {Nothing, Nothing, Nothing, Nothing, TranslateButton, TranslateAxis};

// Installed before the game starts; the pads go with the fixture.
struct Scope {
    Scope() { Gamepad_SetLibrary(&kLibrary); }
    ~Scope()
    {
        Gamepad_DestroyAll();
        Gamepad_UseDefaultLibrary();
    }
};

// A connected pad in the next slot.
inline GamepadDevice* Add()
{
    GamepadDevice* pad = new GamepadDevice(kButtons, kAxes);
    Gamepad_AddDevice(pad);
    Gamepad_SetConnected(pad, true);
    return pad;
}

// The pad's next values: the buttons given held (gp_ constants), the axes
// given as {gp_ axis constant, value}; everything else at rest.
inline void Feed(GamepadDevice* pad, std::vector<int> held = {}, std::vector<std::pair<int, float>> axes = {})
{
    float b[kButtons] = {};
    float a[kAxes] = {};
    for (int button : held) b[TranslateButton(0, button)] = 1;
    for (auto [axis, value] : axes) a[TranslateAxis(0, axis)] = value;
    pad->Update(b, a);
}

}  // namespace GamePads
