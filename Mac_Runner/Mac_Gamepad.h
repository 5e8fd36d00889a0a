#pragma once
// The gamepad library of the runner: SDL2's game-controller layer behind the
// six entry points the gamepad layer (Files/IO/IO_Gamepad.h) calls.
//
// Every game controller SDL knows becomes a pad with 16 buttons and 4 axes,
// numbered as the gp_ constants are:
//   buttons 0..15  face 1..4 (A, B, X, Y), shoulder left and right, the
//                  left and right triggers (their travel, 0..1), select,
//                  start, left and right stick, pad up, down, left, right
//   axes 0..3      left stick horizontal and vertical, right stick
//                  horizontal and vertical (-1..1; down is positive)
// The button translation takes gp_face1 .. gp_padr (32769 .. 32784) or a
// plain button number 0..15, and an axis constant (gp_axislh .. gp_axisrv)
// as that axis read as a button (its positive direction).  The axis
// translation takes gp_axislh .. gp_axisrv (32785 .. 32788) or a plain axis
// number 0..3, and a button constant as that button read as an axis (the
// triggers' travel).  Anything else names nothing.
//
// Controllers are looked for at every update: a new one takes the first pad
// record no controller drives (or a new record), is described by its name
// and reported connected; one that is gone is reported lost and its record
// stays for the next controller.  Vibration values set by game code are sent
// to the controller's rumble when they change.

#include <cstdint>

struct GamepadLibrary;

// Buttons and axes of every pad of this layer.
constexpr int32_t MAC_GAMEPAD_BUTTONS = 16;
constexpr int32_t MAC_GAMEPAD_AXES = 4;
// gp_face1, the first gamepad constant; the axes follow the 16 buttons.
constexpr int32_t MAC_GAMEPAD_CONSTANT_BASE = 32769;

// The six entry points.
const GamepadLibrary* Mac_GamepadLibrary();
// gamepad_set_colour's hook: the colour (0x1BBGGRR) becomes the light of
// the device's controller, when it has one.
void Mac_GamepadSetColour(int32_t device, uint32_t colour);
