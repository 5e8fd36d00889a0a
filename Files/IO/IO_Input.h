#pragma once
// Keyboard and mouse input state.
//
// Two halves.  The pending half (PendingInput) is written between steps by
// the game view's event handlers (and by keyboard_key_press / _release).  The
// current half (IO_KeyState, IO_MouseState) is what game code sees during a
// step: the keyboard and mouse built-ins and variables, the keyboard and
// mouse event passes and the view mapping of mouse positions read it.
// IO_Update, once per step at the input stage, clears the one-step flags and
// then either folds the pending half in (followed by the gamepads and the
// on-screen buttons) or, when playing back a recording, reads the whole
// current half from the playback file; when recording, it appends the
// resulting state to the record file.
//
// Record and playback file: one 3034-byte frame per step, no header, numbers
// little-endian (the machine's order):
//     0  u16 last character           2052 i32 last key
//     2  1025 u16 keyboard string     2056 i32 current key
//     2060 256 key down, 2316 256 key released, 2572 256 key pressed
//     2828 10 i32 last button per device, 2868 10 i32 button per device
//     2908 30 mouse down, 2938 30 released, 2968 30 pressed (device*3 + button-1)
//     2998 10 wheel up, 3008 10 wheel down, 3018 8 reserved (zero)
//     3026 i32 window mouse x, 3030 i32 window mouse y
// It holds what game code saw after the input update, on-screen buttons
// included.  Playback wins over record when both are asked for; when the
// playback file ends, held keys and buttons stay down and nothing new
// happens (live input is never copied in playback mode).
//
// Keys are the runner's virtual keys 0..255 (0 vk_nokey and 1 vk_anykey are
// no real key); mouse buttons 1 left, 2 right, 3 middle of devices 0..9
// (device 0 is the system mouse).  Queries outside these ranges answer false
// or 0 and setters and clears do nothing.

#include <cstdint>

class IniFile;

constexpr int IO_MOUSE_DEVICES = 10;
constexpr int IO_KEYBOARD_STRING_MAX = 1024;  // characters
constexpr int IO_KEY_COUNT = 256;
constexpr int IO_MOUSE_BUTTONS = 3;  // 1 left, 2 right, 3 middle
constexpr int IO_INPUT_FRAME_SIZE = 3034;

// A key or button counts as held in a step when it is down or went down in
// that step: a key pressed and released between two steps is not down in
// the next step, but that step sees it pressed, held and released (the
// keyboard and mouse built-ins, Keyboard_Check and the Keyboard event all
// answer so).

// The current keyboard state of this step.
struct IOKeyState {
    uint16_t lastChar;                                  // keyboard_lastchar (a UTF-16 unit)
    uint16_t keyboardString[IO_KEYBOARD_STRING_MAX + 1];  // keyboard_string, zero-terminated
    int32_t lastKey;                                    // keyboard_lastkey
    int32_t currentKey;                                 // keyboard_key
    uint8_t down[IO_KEY_COUNT];                         // held during this step
    uint8_t released[IO_KEY_COUNT];                     // went up since the previous step
    uint8_t pressed[IO_KEY_COUNT];                      // went down since the previous step
};
extern IOKeyState IO_KeyState;

// The current mouse state of devices 0..9: buttons and the pointer position
// in window pixels (origin top left).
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
    // The buttons that went down, and up, since the last copy (bits as
    // above), so that a click that starts and ends between two steps is
    // still seen by the next one.
    int32_t buttonsPressed;
    int32_t buttonsReleased;
    uint8_t wheelUp;
    uint8_t wheelDown;
    int32_t mouseX;           // window pixels
    int32_t mouseY;
};
extern IOPendingInput PendingInput;

// device_mouse_dbclick_enable (initially on); nothing reads it here.
extern bool g_MouseDoubleClickEnabled;

// --- Life cycle ---------------------------------------------------------------------------------

// Once, before the first step (second start-up phase): pointer records idle,
// the state cleared, the key map the identity, the record or playback file
// opened (g_RecordInput / g_PlaybackInput / g_InputFileName; a file that
// cannot be opened means no recording, or no input at all in playback), and
// the on-screen button table made when options.ini has not made it yet.
void IO_Init();
// End of run: the gamepad layer shut down, the record or playback file
// closed, the on-screen button table freed.
void IO_Shutdown();
// Once per step, at the input stage.
void IO_Update();
// Empties the keyboard state (typed string, last character, last and current
// key, the current key flags) and device 0's buttons, button flags and wheel.
// The pending key flags stay, so a key still held is down again after the
// next update, without a new press.
void IO_Clear();

// --- Keyboard --------------------------------------------------------------------------------------

bool IO_KeyDown(int32_t key);
// Down or pressed in this step (keyboard_check).
bool IO_KeyHeld(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// Clears the key's three current flags.
void IO_ClearKey(int32_t key);
// keyboard_check: 1 (vk_anykey) any key held, 0 (vk_nokey) no key held,
// 2..255 that key held (down or pressed this step), anything else false.
// Called directly by compiled code.
int32_t Keyboard_Check(int32_t key);

// The typed string as UTF-8, in a buffer of the input layer that stays valid
// until the next call.
const char* IO_GetKeyboardString();
// Keeps the first 1024 characters of the UTF-8 text (null empties the
// string); typing goes on from it.
void IO_SetKeyboardString(const char* utf8);
// The last character typed (a UTF-16 unit).
int32_t IO_GetLastChar();
// Stores the character (its low 16 bits) as the current and pending one.
void IO_SetLastChar(int32_t character);
// The last key pressed; the setter keeps any value and ends the pending
// current key.
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
// The key held; the setter ignores keys outside 0..255.
int32_t IO_GetCurrentKey();
void IO_SetCurrentKey(int32_t key);

// keyboard_set_map: the key reported when key i is typed.  The game view
// applies it (IO_MapKey) to every key it delivers except the modifiers.
int32_t IO_GetKeyMap(int32_t key);  // the key itself outside 0..255
void IO_SetKeyMap(int32_t key, int32_t mapped);
void IO_ResetKeyMap();
int32_t IO_MapKey(int32_t key);

// --- Mouse ------------------------------------------------------------------------------------------

// Button 1..3 of device 0..9.
bool IO_MouseButtonDown(int32_t button, int device);
// Down or pressed in this step (mouse_check_button).
bool IO_MouseButtonHeld(int32_t button, int device);
bool IO_MouseButtonPressed(int32_t button, int device);
bool IO_MouseButtonReleased(int32_t button, int device);
void IO_ClearMouseButton(int32_t button, int device);
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);
// The current and the last mouse button of a device (0 outside 0..9); the
// setters keep only the buttons 1, 2 and 3 (so assigning 0 is ignored).
int32_t IO_GetMouseButton(int device);
void IO_SetMouseButton(int32_t button, int device);
int32_t IO_GetLastButton(int device);
void IO_SetLastButton(int32_t button, int device);

// --- Related groups ------------------------------------------------------------------------------

// Gamepads: every connected pad announced again (game restart).
void Gamepad_RepostConnected();
// The on-screen buttons of options.ini (section IO_VIRTUAL_BUTTONS and one
// IO_BUTTON_<i> section per button), read when the game is loaded.
void IO_LoadVirtualButtons(IniFile* ini);
// The keyboard, mouse, joystick and GPIO built-ins, in their registration
// order (the joystick ones only for games without layer mode).  Called by
// the interaction registrar.
void InitKeyboardMouseFunctions();
