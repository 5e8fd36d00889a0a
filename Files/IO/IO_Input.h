#pragma once
// Keyboard and mouse input state.
//
// Stand-in until the input layer lands: the current state that game code
// reads and assigns through the built-in variables (keyboard string, last
// character, last and current key, mouse buttons and window positions of the
// ten mouse devices), the key and button flags that the event passes read,
// and the pending key, button, wheel and pointer input with the per-step
// update that folds it in.  The pending keyboard string, the key map,
// gamepads, on-screen buttons, recording and playback come with the input
// layer, which keeps these names.

#include <cstdint>

class IniFile;

constexpr int IO_MOUSE_DEVICES = 10;
constexpr int IO_KEYBOARD_STRING_MAX = 1024;  // characters
constexpr int IO_KEY_COUNT = 256;
constexpr int IO_MOUSE_BUTTONS = 3;  // 1 left, 2 right, 3 middle

// The current key flags of this step (0 or 1 per virtual key 0..255).
struct IOKeyState {
    uint8_t down[IO_KEY_COUNT];      // held during this step
    uint8_t released[IO_KEY_COUNT];  // went up since the previous step
    uint8_t pressed[IO_KEY_COUNT];   // went down since the previous step
};
extern IOKeyState IO_KeyState;

// The current mouse state of devices 0..9 (device 0 is the system mouse):
// buttons and the pointer position in window pixels.
struct IOMouseState {
    int32_t lastButton[IO_MOUSE_DEVICES];
    int32_t button[IO_MOUSE_DEVICES];
    int32_t x[IO_MOUSE_DEVICES];
    int32_t y[IO_MOUSE_DEVICES];
    // Button flags, index device * 3 + (button - 1).
    uint8_t down[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
    uint8_t released[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
    uint8_t pressed[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
    uint8_t wheelUp[IO_MOUSE_DEVICES];
    uint8_t wheelDown[IO_MOUSE_DEVICES];
};
extern IOMouseState IO_MouseState;

// Input collected by the game view between two steps, folded into the
// current state by IO_Update.
struct IOPendingInput {
    uint8_t down[IO_KEY_COUNT];
    uint8_t pressed[IO_KEY_COUNT];
    uint8_t released[IO_KEY_COUNT];
    int32_t currentKey;       // keyboard_key after the copy
    int32_t lastKey;          // keyboard_lastkey after the copy
    int32_t lastChar;         // keyboard_lastchar (its low 16 bits)
    // The string being typed (UTF-16 units, zero-terminated at stringLength).
    uint16_t keyboardString[IO_KEYBOARD_STRING_MAX + 1];
    int32_t stringLength;
    int32_t buttons;          // bit 0 left held, bit 1 right held
    int32_t previousButtons;  // the bit set at the previous copy
    uint8_t wheelUp;
    uint8_t wheelDown;
    int32_t mouseX;           // window pixels
    int32_t mouseY;
};
extern IOPendingInput PendingInput;

// Once per step, at the input stage: clears the one-step flags (key and
// button presses and releases, wheel moves), then copies the pending input
// into the current state.
void IO_Update();

// The key reported for a typed key (the keyboard_set_map table); the game
// view applies it to every key it delivers.  Stand-in until the input layer
// lands: the map is the identity.
int32_t IO_MapKey(int32_t key);

// Key queries (false outside 0..255).
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// Button queries, button 1..3 of device 0..9 (false outside).
bool IO_MouseButtonDown(int32_t button, int device);
bool IO_MouseButtonPressed(int32_t button, int device);
bool IO_MouseButtonReleased(int32_t button, int device);
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);

// Gamepads: every connected pad announced again (game restart).
// Stand-in until gamepads land: there are none.
void Gamepad_RepostConnected();

// Clears the keyboard state (typed string, last character, last and current
// key, the current key flags) and device 0's buttons, button flags and wheel.
// The pending key flags stay, so a key still held is down again after the
// next update.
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

// Registers the keyboard and mouse built-ins (the interaction group's last
// part).  Stand-in until the keyboard and mouse built-ins land: none yet.
void InitKeyboardMouseFunctions();
