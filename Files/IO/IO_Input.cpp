#include "Files/IO/IO_Input.h"

#include "Files/Base/UTF8.h"

// Stand-in until the input layer lands: the current state only (see the
// header).  The typed string is kept as UTF-16 units, as the window's text
// input delivers it.

IOMouseState IO_MouseState = {};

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
    g_lastChar = 0;
    g_lastKey = 0;
    g_currentKey = 0;
    IO_MouseState.lastButton[0] = 0;
    IO_MouseState.button[0] = 0;
}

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
}

int32_t IO_GetLastChar() { return g_lastChar; }
void IO_SetLastChar(int32_t character) { g_lastChar = uint16_t(character); }
int32_t IO_GetLastKey() { return g_lastKey; }
void IO_SetLastKey(int32_t key) { g_lastKey = key; }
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

void IO_Init() { IO_Clear(); }
void IO_Shutdown() {}
void IO_LoadVirtualButtons(IniFile*) {}
