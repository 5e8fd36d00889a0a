#pragma once
// Keyboard and mouse input state.
//
// Stand-in until the input layer lands: only the current state that game code
// reads and assigns through the built-in variables (keyboard string, last
// character, last and current key, mouse buttons and window positions of the
// ten mouse devices).  The pending half fed by the window, the per-step
// update, the key and button flags, the key map, recording and playback come
// with the input layer, which keeps these names.

#include <cstdint>

class IniFile;

constexpr int IO_MOUSE_DEVICES = 10;
constexpr int IO_KEYBOARD_STRING_MAX = 1024;  // characters

// The current mouse state of devices 0..9 (device 0 is the system mouse):
// buttons and the pointer position in window pixels.
struct IOMouseState {
    int32_t lastButton[IO_MOUSE_DEVICES];
    int32_t button[IO_MOUSE_DEVICES];
    int32_t x[IO_MOUSE_DEVICES];
    int32_t y[IO_MOUSE_DEVICES];
};
extern IOMouseState IO_MouseState;

// Clears the keyboard state (typed string, last character, last and current
// key) and device 0's buttons.
void IO_Clear();

// The typed string as UTF-8, in a buffer of the input layer that stays valid
// until the next call.
const char* IO_GetKeyboardString();
// Keeps the first 1024 characters of the UTF-8 text; null empties the string.
void IO_SetKeyboardString(const char* utf8);
// The last character typed (a UTF-16 unit).
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t character);
// The last key pressed; any value is kept.
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
// The key held; the setter ignores keys outside 0..255.
int32_t IO_GetCurrentKey();
void IO_SetCurrentKey(int32_t key);
// The current and the last mouse button of a device (0 outside 0..9); the
// setters keep only the buttons 1, 2 and 3 of devices 0..9.
int32_t IO_GetMouseButton(int device);
void IO_SetMouseButton(int32_t button, int device);
int32_t IO_GetLastButton(int device);
void IO_SetLastButton(int32_t button, int device);

// Stand-in until the input state lands: start-up (IO_Init), end of run
// (IO_Shutdown: gamepads, record/playback file, virtual buttons) and the
// on-screen buttons of options.ini.
void IO_Init();
void IO_Shutdown();
void IO_LoadVirtualButtons(IniFile* ini);
