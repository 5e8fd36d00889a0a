#include "Files/IO/IO_Input.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/IO/IO_Gamepad.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/State/Runner_Globals.h"

IOKeyState IO_KeyState = {};
IOMouseState IO_MouseState = {};
IOPendingInput PendingInput = {};
bool g_MouseDoubleClickEnabled = true;

namespace {

// Room for 1024 three-byte characters and the terminator.
char g_keyboardStringUtf8[IO_KEYBOARD_STRING_MAX * 3 + 1] = {};

// keyboard_set_map; entry i is the key reported when key i is typed.  Kept
// apart from IO_KeyState so that a cleared key state never maps every key
// to 0.
struct KeyMap {
    int32_t entry[IO_KEY_COUNT];
    constexpr KeyMap() : entry()
    {
        for (int i = 0; i < IO_KEY_COUNT; ++i) entry[i] = i;
    }
};
KeyMap g_keyMap;

FILE* g_inputFile = nullptr;  // the record or the playback file

inline bool ValidKey(int32_t key) { return uint32_t(key) < uint32_t(IO_KEY_COUNT); }
inline bool ValidDevice(int device) { return unsigned(device) < unsigned(IO_MOUSE_DEVICES); }
inline bool ValidButton(int32_t button) { return button >= 1 && button <= IO_MOUSE_BUTTONS; }
inline int ButtonSlot(int32_t button, int device) { return device * IO_MOUSE_BUTTONS + (button - 1); }

// --- The per-step copy ---------------------------------------------------------------------------

void IO_CopyPending()
{
    IO_MouseState.x[0] = PendingInput.mouseX;
    IO_MouseState.y[0] = PendingInput.mouseY;
    // Buttons 1 (left) and 2 (right); the middle button is never fed here.
    // A button that went down (or up) since the last copy is pressed (or
    // released) in this step even when it is back as it was: a click
    // between two steps is not lost.
    for (int b = 0; b < 2; ++b) {
        const bool now = (PendingInput.buttons >> b) & 1;
        const bool before = (PendingInput.previousButtons >> b) & 1;
        IO_MouseState.down[b] = now;
        if ((now && !before) || ((PendingInput.buttonsPressed >> b) & 1)) IO_MouseState.pressed[b] = 1;
        if ((!now && before) || ((PendingInput.buttonsReleased >> b) & 1)) IO_MouseState.released[b] = 1;
    }
    PendingInput.buttonsPressed = PendingInput.buttonsReleased = 0;
    // Up and down in one step report up only.
    IO_MouseState.wheelUp[0] = PendingInput.wheelUp;
    IO_MouseState.wheelDown[0] = PendingInput.wheelDown && !PendingInput.wheelUp;
    PendingInput.wheelUp = PendingInput.wheelDown = 0;

    // Game code reads the typed string up to its terminator, so only that
    // much is copied; a recorded frame holds the whole array, so while
    // recording all of it is (a recording stays what it always was).
    uint16_t* string = IO_KeyState.keyboardString;
    if (g_RecordInput) {
        memcpy(string, PendingInput.keyboardString, sizeof IO_KeyState.keyboardString);
    } else {
        for (int i = 0; i < IO_KEYBOARD_STRING_MAX && (string[i] = PendingInput.keyboardString[i]) != 0; ++i) {
        }
    }
    string[IO_KEYBOARD_STRING_MAX] = 0;
    IO_KeyState.lastChar = uint16_t(PendingInput.lastChar);
    PendingInput.previousButtons = PendingInput.buttons;
    IO_KeyState.currentKey = PendingInput.currentKey;
    IO_KeyState.lastKey = PendingInput.lastKey;

    memcpy(IO_KeyState.down, PendingInput.down, IO_KEY_COUNT);
    memcpy(IO_KeyState.pressed, PendingInput.pressed, IO_KEY_COUNT);
    memcpy(IO_KeyState.released, PendingInput.released, IO_KEY_COUNT);
    memset(PendingInput.pressed, 0, IO_KEY_COUNT);
    memset(PendingInput.released, 0, IO_KEY_COUNT);
}

// --- Record and playback frames ---------------------------------------------------------------------

// Field offsets of one frame.
enum : size_t {
    kFrameLastChar = 0,
    kFrameString = 2,
    kFrameLastKey = 2052,
    kFrameCurrentKey = 2056,
    kFrameKeyDown = 2060,
    kFrameKeyReleased = 2316,
    kFrameKeyPressed = 2572,
    kFrameLastButton = 2828,
    kFrameButton = 2868,
    kFrameMouseDown = 2908,
    kFrameMouseReleased = 2938,
    kFrameMousePressed = 2968,
    kFrameWheelUp = 2998,
    kFrameWheelDown = 3008,
    kFrameReserved = 3018,
    kFrameMouseX = 3026,
    kFrameMouseY = 3030,
};
static_assert(kFrameMouseY + 4 == IO_INPUT_FRAME_SIZE);
static_assert(sizeof IO_KeyState.keyboardString == kFrameLastKey - kFrameString);
static_assert(sizeof IO_MouseState.down == kFrameMouseReleased - kFrameMouseDown);

// The machine's byte order is the file's (little-endian here): fields are
// copied as they are.
template <typename T>
void Put(uint8_t* frame, size_t offset, const T& field)
{
    memcpy(frame + offset, &field, sizeof field);
}
template <typename T>
void Get(const uint8_t* frame, size_t offset, T& field)
{
    memcpy(&field, frame + offset, sizeof field);
}

void IO_WriteRecordFrame()
{
    if (!g_inputFile) return;
    uint8_t frame[IO_INPUT_FRAME_SIZE] = {};
    Put(frame, kFrameLastChar, IO_KeyState.lastChar);
    Put(frame, kFrameString, IO_KeyState.keyboardString);
    Put(frame, kFrameLastKey, IO_KeyState.lastKey);
    Put(frame, kFrameCurrentKey, IO_KeyState.currentKey);
    Put(frame, kFrameKeyDown, IO_KeyState.down);
    Put(frame, kFrameKeyReleased, IO_KeyState.released);
    Put(frame, kFrameKeyPressed, IO_KeyState.pressed);
    Put(frame, kFrameLastButton, IO_MouseState.lastButton);
    Put(frame, kFrameButton, IO_MouseState.button);
    Put(frame, kFrameMouseDown, IO_MouseState.down);
    Put(frame, kFrameMouseReleased, IO_MouseState.released);
    Put(frame, kFrameMousePressed, IO_MouseState.pressed);
    Put(frame, kFrameWheelUp, IO_MouseState.wheelUp);
    Put(frame, kFrameWheelDown, IO_MouseState.wheelDown);
    Put(frame, kFrameMouseX, PendingInput.mouseX);
    Put(frame, kFrameMouseY, PendingInput.mouseY);
    // One write per frame, flushed, so that an interrupted run leaves whole
    // frames.
    fwrite(frame, 1, sizeof frame, g_inputFile);
    fflush(g_inputFile);
}

void IO_ReadPlaybackFrame()
{
    if (!g_inputFile) return;
    uint8_t frame[IO_INPUT_FRAME_SIZE];
    // A frame cut short by the end of the file counts as the end: nothing
    // of it is used.
    if (fread(frame, 1, sizeof frame, g_inputFile) != sizeof frame) return;
    Get(frame, kFrameLastChar, IO_KeyState.lastChar);
    Get(frame, kFrameString, IO_KeyState.keyboardString);
    IO_KeyState.keyboardString[IO_KEYBOARD_STRING_MAX] = 0;  // a file without a terminator
    Get(frame, kFrameLastKey, IO_KeyState.lastKey);
    Get(frame, kFrameCurrentKey, IO_KeyState.currentKey);
    Get(frame, kFrameKeyDown, IO_KeyState.down);
    Get(frame, kFrameKeyReleased, IO_KeyState.released);
    Get(frame, kFrameKeyPressed, IO_KeyState.pressed);
    Get(frame, kFrameLastButton, IO_MouseState.lastButton);
    Get(frame, kFrameButton, IO_MouseState.button);
    Get(frame, kFrameMouseDown, IO_MouseState.down);
    Get(frame, kFrameMouseReleased, IO_MouseState.released);
    Get(frame, kFrameMousePressed, IO_MouseState.pressed);
    Get(frame, kFrameWheelUp, IO_MouseState.wheelUp);
    Get(frame, kFrameWheelDown, IO_MouseState.wheelDown);
    Get(frame, kFrameMouseX, PendingInput.mouseX);
    Get(frame, kFrameMouseY, PendingInput.mouseY);
    // The recorded position is where game code saw the mouse, so it moves
    // device 0 as well (mouse_x and the view mapping follow the recording).
    IO_MouseState.x[0] = PendingInput.mouseX;
    IO_MouseState.y[0] = PendingInput.mouseY;
}

void CloseInputFile()
{
    if (g_inputFile) fclose(g_inputFile);
    g_inputFile = nullptr;
}

void OpenInputFile()
{
    const bool wanted = (g_RecordInput || g_PlaybackInput) && g_InputFileName && *g_InputFileName;
    if (!wanted) return;
    // Playback wins: a run that plays back records nothing.
    const char* mode = "w+b";
    if (g_PlaybackInput) {
        g_RecordInput = false;
        mode = "rb";
    }
    CloseInputFile();
    g_inputFile = fopen(g_InputFileName, mode);
    if (g_inputFile) setvbuf(g_inputFile, nullptr, _IONBF, 0);
}

}  // namespace

// --- Life cycle -------------------------------------------------------------------------------------

void IO_Init()
{
    memset(IO_TouchRecords, 0, sizeof IO_TouchRecords);
    IO_Clear();
    IO_ResetKeyMap();
    OpenInputFile();
    IO_AllocateVirtualKeys();
}

void IO_Shutdown()
{
    Gamepad_Shutdown();
    CloseInputFile();
    IO_FreeVirtualKeys();
}

void IO_Clear()
{
    IO_KeyState.keyboardString[0] = 0;
    PendingInput.stringLength = 0;
    PendingInput.keyboardString[0] = 0;
    IO_KeyState.lastKey = IO_KeyState.currentKey = 0;
    IO_KeyState.lastChar = 0;
    PendingInput.lastKey = PendingInput.currentKey = PendingInput.lastChar = 0;
    memset(IO_KeyState.down, 0, IO_KEY_COUNT);
    memset(IO_KeyState.released, 0, IO_KEY_COUNT);
    memset(IO_KeyState.pressed, 0, IO_KEY_COUNT);
    IO_MouseState.lastButton[0] = 0;
    IO_MouseState.button[0] = 0;
    for (int b = 1; b <= IO_MOUSE_BUTTONS; ++b) IO_ClearMouseButton(b, 0);
    IO_MouseState.wheelUp[0] = IO_MouseState.wheelDown[0] = 0;
}

void IO_Update()
{
    memset(IO_MouseState.released, 0, sizeof IO_MouseState.released);
    memset(IO_MouseState.pressed, 0, sizeof IO_MouseState.pressed);
    memset(IO_MouseState.wheelUp, 0, sizeof IO_MouseState.wheelUp);
    memset(IO_MouseState.wheelDown, 0, sizeof IO_MouseState.wheelDown);
    if (g_PlaybackInput) {
        // Cleared for a frame the file no longer holds; the copy of the
        // pending input below writes both whole.
        memset(IO_KeyState.released, 0, IO_KEY_COUNT);
        memset(IO_KeyState.pressed, 0, IO_KEY_COUNT);
        IO_ReadPlaybackFrame();
    } else {
        IO_CopyPending();
        Gamepad_Update();
        IO_ProcessVirtualButtons();
    }
    if (g_RecordInput) IO_WriteRecordFrame();
}

// --- Keyboard ------------------------------------------------------------------------------------------

bool IO_KeyDown(int32_t key) { return ValidKey(key) && IO_KeyState.down[key]; }
bool IO_KeyHeld(int32_t key) { return ValidKey(key) && (IO_KeyState.down[key] || IO_KeyState.pressed[key]); }
bool IO_KeyPressed(int32_t key) { return ValidKey(key) && IO_KeyState.pressed[key]; }
bool IO_KeyReleased(int32_t key) { return ValidKey(key) && IO_KeyState.released[key]; }

void IO_ClearKey(int32_t key)
{
    if (!ValidKey(key)) return;
    IO_KeyState.down[key] = IO_KeyState.released[key] = IO_KeyState.pressed[key] = 0;
}

const char* IO_GetKeyboardString()
{
    char* cursor = g_keyboardStringUtf8;
    for (const uint16_t* c = IO_KeyState.keyboardString; *c; ++c) utf8_put_char(&cursor, *c);
    *cursor = '\0';
    return g_keyboardStringUtf8;
}

void IO_SetKeyboardString(const char* utf8)
{
    int count = 0;
    if (utf8) {
        int length = utf8_length(utf8);
        if (length > IO_KEYBOARD_STRING_MAX) length = IO_KEYBOARD_STRING_MAX;
        const char* p = utf8;
        while (count < length) IO_KeyState.keyboardString[count++] = utf8_next_char(&p);
    }
    IO_KeyState.keyboardString[count] = 0;
    // Typing goes on from the string that was set.
    memcpy(PendingInput.keyboardString, IO_KeyState.keyboardString, sizeof PendingInput.keyboardString);
    PendingInput.stringLength = count;
}

int32_t IO_GetLastChar() { return IO_KeyState.lastChar; }

void IO_SetLastChar(int32_t character)
{
    IO_KeyState.lastChar = uint16_t(character);
    PendingInput.lastChar = IO_KeyState.lastChar;
}

int32_t IO_GetLastKey() { return IO_KeyState.lastKey; }

void IO_SetLastKey(int32_t key)
{
    IO_KeyState.lastKey = key;
    PendingInput.lastKey = key;
    PendingInput.currentKey = 0;
}

int32_t IO_GetCurrentKey() { return IO_KeyState.currentKey; }

void IO_SetCurrentKey(int32_t key)
{
    if (ValidKey(key)) IO_KeyState.currentKey = key;
}

int32_t IO_GetKeyMap(int32_t key) { return ValidKey(key) ? g_keyMap.entry[key] : key; }

void IO_SetKeyMap(int32_t key, int32_t mapped)
{
    if (ValidKey(key)) g_keyMap.entry[key] = mapped;
}

void IO_ResetKeyMap() { g_keyMap = KeyMap(); }

int32_t IO_MapKey(int32_t key) { return IO_GetKeyMap(key); }

// --- Mouse ------------------------------------------------------------------------------------------------

bool IO_MouseButtonDown(int32_t button, int device)
{
    return ValidDevice(device) && ValidButton(button) && IO_MouseState.down[ButtonSlot(button, device)];
}

bool IO_MouseButtonHeld(int32_t button, int device)
{
    return IO_MouseButtonDown(button, device) || IO_MouseButtonPressed(button, device);
}

bool IO_MouseButtonPressed(int32_t button, int device)
{
    return ValidDevice(device) && ValidButton(button) && IO_MouseState.pressed[ButtonSlot(button, device)];
}

bool IO_MouseButtonReleased(int32_t button, int device)
{
    return ValidDevice(device) && ValidButton(button) && IO_MouseState.released[ButtonSlot(button, device)];
}

void IO_ClearMouseButton(int32_t button, int device)
{
    if (!ValidDevice(device) || !ValidButton(button)) return;
    const int slot = ButtonSlot(button, device);
    IO_MouseState.down[slot] = IO_MouseState.released[slot] = IO_MouseState.pressed[slot] = 0;
}

bool IO_WheelUp(int device) { return ValidDevice(device) && IO_MouseState.wheelUp[device]; }
bool IO_WheelDown(int device) { return ValidDevice(device) && IO_MouseState.wheelDown[device]; }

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
