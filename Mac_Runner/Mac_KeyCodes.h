#pragma once
// Key codes of the window system.  The game view's key table is stated in the
// virtual key codes of the desktop system the runner was designed for (the
// ANSI keyboard's position codes: A is 0, Return 36, the arrows 123 to 126);
// SDL reports keys by USB scancode, so each key event is first given that
// system key code, then goes through the view's table as the table expects.

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

// No system key code: the key is not one the runner knows (Print Screen,
// media keys, Caps Lock, ...); its events are dropped.
constexpr int MAC_KEY_NONE = -1;

// System key codes of the modifier keys (they go through flagsChanged, not
// the key table).
enum MacModifierKey : int {
    MAC_KEY_RIGHT_COMMAND = 54,
    MAC_KEY_COMMAND = 55,
    MAC_KEY_SHIFT = 56,
    MAC_KEY_OPTION = 58,
    MAC_KEY_CONTROL = 59,
    MAC_KEY_RIGHT_SHIFT = 60,
    MAC_KEY_RIGHT_OPTION = 61,
    MAC_KEY_RIGHT_CONTROL = 62,
};

// Modifier flags of a key event, as the view's flagsChanged reads them.
enum MacModifierFlags : uint32_t {
    MAC_FLAG_SHIFT = 0x20000,
    MAC_FLAG_CONTROL = 0x40000,
    MAC_FLAG_OPTION = 0x80000,
    MAC_FLAG_COMMAND = 0x100000,
};

// The system key code of a scancode, or MAC_KEY_NONE.
int Mac_KeyCodeFromScancode(SDL_Scancode scancode);
// True for the eight modifier key codes above.
bool Mac_IsModifierKeyCode(int keyCode);
// The modifier flags of an SDL modifier state (either side sets a flag).
uint32_t Mac_ModifierFlags(uint16_t sdlMod);

// The character a key produces when the window system delivers no text for
// it: the control characters of Return (13), Tab (9), Escape (27) and
// Backspace (127), the function-key characters of the desktop system (arrows
// 0xF700.., F1 0xF704.., Home, End, Page Up and Down, forward delete, Help)
// for keys that type nothing, for a printable or keypad key its own character
// (a control character while Control is held), and for any other key a
// character outside 32..255 (a key event without a character would not count
// as a press).
uint16_t Mac_KeyCharacter(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t sdlMod);
