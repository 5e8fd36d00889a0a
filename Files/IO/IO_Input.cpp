#include "Files/IO/IO_Input.h"

#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/IO/IO_VirtualKeys.h"

// Stand-in until the input layer lands (see the header).  The typed string
// is kept as UTF-16 units, as the window's text input delivers it.

IOMouseState IO_MouseState = {};
IOKeyState IO_KeyState = {};
IOPendingInput PendingInput = {};

namespace {
uint16_t g_keyboardString[IO_KEYBOARD_STRING_MAX + 1] = {};
// Room for 1024 three-byte characters and the terminator.
char g_keyboardStringUtf8[IO_KEYBOARD_STRING_MAX * 3 + 1] = {};
uint16_t g_lastChar = 0;
int32_t g_lastKey = 0;
int32_t g_currentKey = 0;

bool ValidDevice(int device) { return unsigned(device) < unsigned(IO_MOUSE_DEVICES); }
bool ValidButton(int32_t button) { return button >= 1 && button <= 3; }
}  // namespace

void IO_Clear()
{
    g_keyboardString[0] = 0;
    PendingInput.stringLength = 0;
    PendingInput.keyboardString[0] = 0;
    g_lastChar = 0;
    g_lastKey = 0;
    g_currentKey = 0;
    PendingInput.lastChar = 0;
    PendingInput.lastKey = 0;
    PendingInput.currentKey = 0;
    memset(&IO_KeyState, 0, sizeof IO_KeyState);
    IO_MouseState.lastButton[0] = 0;
    IO_MouseState.button[0] = 0;
    for (int b = 0; b < IO_MOUSE_BUTTONS; ++b)
        IO_MouseState.down[b] = IO_MouseState.released[b] = IO_MouseState.pressed[b] = 0;
    IO_MouseState.wheelUp[0] = IO_MouseState.wheelDown[0] = 0;
}

namespace {
void IO_CopyPending()
{
    IO_MouseState.x[0] = PendingInput.mouseX;
    IO_MouseState.y[0] = PendingInput.mouseY;
    // Buttons 1 (left) and 2 (right); the middle button is never fed here.
    for (int b = 0; b < 2; ++b) {
        bool now = (PendingInput.buttons >> b) & 1;
        bool before = (PendingInput.previousButtons >> b) & 1;
        IO_MouseState.down[b] = now;
        if (now != before) {
            if (now)
                IO_MouseState.pressed[b] = 1;
            else
                IO_MouseState.released[b] = 1;
        }
    }
    IO_MouseState.wheelUp[0] = PendingInput.wheelUp;
    IO_MouseState.wheelDown[0] = PendingInput.wheelDown && !PendingInput.wheelUp;
    PendingInput.wheelUp = PendingInput.wheelDown = 0;
    // The typed string, the last character and the keys of the view.
    int32_t length = PendingInput.stringLength;
    if (length < 0) length = 0;
    if (length > IO_KEYBOARD_STRING_MAX) length = IO_KEYBOARD_STRING_MAX;
    memcpy(g_keyboardString, PendingInput.keyboardString, size_t(length) * sizeof g_keyboardString[0]);
    g_keyboardString[length] = 0;
    g_lastChar = uint16_t(PendingInput.lastChar);
    PendingInput.previousButtons = PendingInput.buttons;
    g_currentKey = PendingInput.currentKey;
    g_lastKey = PendingInput.lastKey;
    memcpy(IO_KeyState.down, PendingInput.down, IO_KEY_COUNT);
    memcpy(IO_KeyState.pressed, PendingInput.pressed, IO_KEY_COUNT);
    memcpy(IO_KeyState.released, PendingInput.released, IO_KEY_COUNT);
    memset(PendingInput.pressed, 0, IO_KEY_COUNT);
    memset(PendingInput.released, 0, IO_KEY_COUNT);
}

inline int ButtonSlot(int32_t button, int device) { return device * IO_MOUSE_BUTTONS + (button - 1); }
}  // namespace

void IO_Update()
{
    memset(IO_KeyState.released, 0, IO_KEY_COUNT);
    memset(IO_KeyState.pressed, 0, IO_KEY_COUNT);
    memset(IO_MouseState.released, 0, sizeof IO_MouseState.released);
    memset(IO_MouseState.pressed, 0, sizeof IO_MouseState.pressed);
    memset(IO_MouseState.wheelUp, 0, sizeof IO_MouseState.wheelUp);
    memset(IO_MouseState.wheelDown, 0, sizeof IO_MouseState.wheelDown);
    IO_CopyPending();
}

bool IO_KeyDown(int32_t key) { return uint32_t(key) < uint32_t(IO_KEY_COUNT) && IO_KeyState.down[key]; }
bool IO_KeyPressed(int32_t key) { return uint32_t(key) < uint32_t(IO_KEY_COUNT) && IO_KeyState.pressed[key]; }
bool IO_KeyReleased(int32_t key) { return uint32_t(key) < uint32_t(IO_KEY_COUNT) && IO_KeyState.released[key]; }

bool IO_MouseButtonDown(int32_t button, int device)
{
    return ValidDevice(device) && ValidButton(button) && IO_MouseState.down[ButtonSlot(button, device)];
}
bool IO_MouseButtonPressed(int32_t button, int device)
{
    return ValidDevice(device) && ValidButton(button) && IO_MouseState.pressed[ButtonSlot(button, device)];
}
bool IO_MouseButtonReleased(int32_t button, int device)
{
    return ValidDevice(device) && ValidButton(button) && IO_MouseState.released[ButtonSlot(button, device)];
}
bool IO_WheelUp(int device) { return ValidDevice(device) && IO_MouseState.wheelUp[device]; }
bool IO_WheelDown(int device) { return ValidDevice(device) && IO_MouseState.wheelDown[device]; }

void Gamepad_RepostConnected() {}

const char* IO_GetKeyboardString()
{
    char* cursor = g_keyboardStringUtf8;
    for (const uint16_t* c = g_keyboardString; *c; ++c) utf8_put_char(&cursor, *c);
    *cursor = '\0';
    return g_keyboardStringUtf8;
}

void IO_SetKeyboardString(const char* utf8)
{
    int count = 0;
    if (utf8) {
        const char* p = utf8;
        while (*p && count < IO_KEYBOARD_STRING_MAX) g_keyboardString[count++] = utf8_next_char(&p);
    }
    g_keyboardString[count] = 0;
    // Typing goes on from the string that was set.
    memcpy(PendingInput.keyboardString, g_keyboardString, size_t(count + 1) * sizeof g_keyboardString[0]);
    PendingInput.stringLength = count;
}

int32_t IO_GetLastChar() { return g_lastChar; }
void IO_SetLastChar(int32_t character)
{
    g_lastChar = uint16_t(character);
    PendingInput.lastChar = g_lastChar;
}
int32_t IO_GetLastKey() { return g_lastKey; }
void IO_SetLastKey(int32_t key)
{
    g_lastKey = key;
    PendingInput.lastKey = key;
    PendingInput.currentKey = 0;
}

int32_t IO_MapKey(int32_t key) { return key; }
int32_t IO_GetCurrentKey() { return g_currentKey; }

void IO_SetCurrentKey(int32_t key)
{
    if (uint32_t(key) < 256) g_currentKey = key;
}

int32_t IO_GetMouseButton(int device) { return ValidDevice(device) ? IO_MouseState.button[device] : 0; }

void IO_SetMouseButton(int32_t button, int device)
{
    if (ValidDevice(device) && ValidButton(button)) IO_MouseState.button[device] = button;
}

int32_t IO_GetLastButton(int device) { return ValidDevice(device) ? IO_MouseState.lastButton[device] : 0; }

void IO_SetLastButton(int32_t button, int device)
{
    if (ValidDevice(device) && ValidButton(button)) IO_MouseState.lastButton[device] = button;
}

void IO_Init()
{
    memset(IO_TouchRecords, 0, sizeof IO_TouchRecords);
    IO_Clear();
}
void IO_Shutdown() {}
void IO_LoadVirtualButtons(IniFile*) {}

// Stand-in until the keyboard and mouse built-ins land (see the header).
void InitKeyboardMouseFunctions() {}
