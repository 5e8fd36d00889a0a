/*
 * Translates SDL keyboard input into the desktop system's key codes, modifier flags and
 * characters. BuildTable turns kPairs into a lookup table once, and every unlisted scancode gets
 * MAC_KEY_NONE. The modifier test and flag conversion rely on the header's enum values.
 * Mac_KeyCharacter looks at the scancode first, and only for other keys falls back to SDL's
 * keycode with Shift, Caps Lock and Control applied.
 */
#include "Mac_Runner/Mac_KeyCodes.h"

#include <array>

namespace {

// One row of kPairs; if a scancode were listed twice, its later code would win, because BuildTable
// writes the rows in order.
struct ScancodePair {
    SDL_Scancode scancode;
    int keyCode;
};

// Scancode -> system key code, by key position (a US layout names the keys).
constexpr ScancodePair kPairs[] = {
    {SDL_SCANCODE_A, 0},
    {SDL_SCANCODE_S, 1},
    {SDL_SCANCODE_D, 2},
    {SDL_SCANCODE_F, 3},
    {SDL_SCANCODE_H, 4},
    {SDL_SCANCODE_G, 5},
    {SDL_SCANCODE_Z, 6},
    {SDL_SCANCODE_X, 7},
    {SDL_SCANCODE_C, 8},
    {SDL_SCANCODE_V, 9},
    {SDL_SCANCODE_NONUSBACKSLASH, 10},
    {SDL_SCANCODE_B, 11},
    {SDL_SCANCODE_Q, 12},
    {SDL_SCANCODE_W, 13},
    {SDL_SCANCODE_E, 14},
    {SDL_SCANCODE_R, 15},
    {SDL_SCANCODE_Y, 16},
    {SDL_SCANCODE_T, 17},
    {SDL_SCANCODE_1, 18},
    {SDL_SCANCODE_2, 19},
    {SDL_SCANCODE_3, 20},
    {SDL_SCANCODE_4, 21},
    {SDL_SCANCODE_6, 22},
    {SDL_SCANCODE_5, 23},
    {SDL_SCANCODE_EQUALS, 24},
    {SDL_SCANCODE_9, 25},
    {SDL_SCANCODE_7, 26},
    {SDL_SCANCODE_MINUS, 27},
    {SDL_SCANCODE_8, 28},
    {SDL_SCANCODE_0, 29},
    {SDL_SCANCODE_RIGHTBRACKET, 30},
    {SDL_SCANCODE_O, 31},
    {SDL_SCANCODE_U, 32},
    {SDL_SCANCODE_LEFTBRACKET, 33},
    {SDL_SCANCODE_I, 34},
    {SDL_SCANCODE_P, 35},
    {SDL_SCANCODE_RETURN, 36},
    {SDL_SCANCODE_L, 37},
    {SDL_SCANCODE_J, 38},
    {SDL_SCANCODE_APOSTROPHE, 39},
    {SDL_SCANCODE_K, 40},
    {SDL_SCANCODE_SEMICOLON, 41},
    {SDL_SCANCODE_BACKSLASH, 42},
    {SDL_SCANCODE_COMMA, 43},
    {SDL_SCANCODE_SLASH, 44},
    {SDL_SCANCODE_N, 45},
    {SDL_SCANCODE_M, 46},
    {SDL_SCANCODE_PERIOD, 47},
    {SDL_SCANCODE_TAB, 48},
    {SDL_SCANCODE_SPACE, 49},
    {SDL_SCANCODE_GRAVE, 50},
    {SDL_SCANCODE_BACKSPACE, 51},
    {SDL_SCANCODE_ESCAPE, 53},
    {SDL_SCANCODE_RGUI, MAC_KEY_RIGHT_COMMAND},
    {SDL_SCANCODE_LGUI, MAC_KEY_COMMAND},
    {SDL_SCANCODE_LSHIFT, MAC_KEY_SHIFT},
    {SDL_SCANCODE_LALT, MAC_KEY_OPTION},
    {SDL_SCANCODE_LCTRL, MAC_KEY_CONTROL},
    {SDL_SCANCODE_RSHIFT, MAC_KEY_RIGHT_SHIFT},
    {SDL_SCANCODE_RALT, MAC_KEY_RIGHT_OPTION},
    {SDL_SCANCODE_RCTRL, MAC_KEY_RIGHT_CONTROL},
    {SDL_SCANCODE_KP_PERIOD, 65},
    {SDL_SCANCODE_KP_MULTIPLY, 67},
    {SDL_SCANCODE_KP_PLUS, 69},
    {SDL_SCANCODE_NUMLOCKCLEAR, 71},  // the keypad's Clear key
    {SDL_SCANCODE_KP_DIVIDE, 75},
    {SDL_SCANCODE_KP_ENTER, 76},
    {SDL_SCANCODE_KP_MINUS, 78},
    {SDL_SCANCODE_KP_EQUALS, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_1, 83},
    {SDL_SCANCODE_KP_2, 84},
    {SDL_SCANCODE_KP_3, 85},
    {SDL_SCANCODE_KP_4, 86},
    {SDL_SCANCODE_KP_5, 87},
    {SDL_SCANCODE_KP_6, 88},
    {SDL_SCANCODE_KP_7, 89},
    {SDL_SCANCODE_KP_8, 91},
    {SDL_SCANCODE_KP_9, 92},
    {SDL_SCANCODE_F5, 96},
    {SDL_SCANCODE_F6, 97},
    {SDL_SCANCODE_F7, 98},
    {SDL_SCANCODE_F3, 99},
    {SDL_SCANCODE_F8, 100},
    {SDL_SCANCODE_F9, 101},
    {SDL_SCANCODE_F11, 103},
    {SDL_SCANCODE_F10, 109},
    {SDL_SCANCODE_F12, 111},
    {SDL_SCANCODE_INSERT, 114},  // Help sits where a PC keyboard has Insert
    {SDL_SCANCODE_HOME, 115},
    {SDL_SCANCODE_PAGEUP, 116},
    {SDL_SCANCODE_DELETE, 117},
    {SDL_SCANCODE_F4, 118},
    {SDL_SCANCODE_END, 119},
    {SDL_SCANCODE_F2, 120},
    {SDL_SCANCODE_PAGEDOWN, 121},
    {SDL_SCANCODE_F1, 122},
    {SDL_SCANCODE_LEFT, 123},
    {SDL_SCANCODE_RIGHT, 124},
    {SDL_SCANCODE_DOWN, 125},
    {SDL_SCANCODE_UP, 126},
};

// Every slot starts as MAC_KEY_NONE, so keys absent from kPairs, such as Caps Lock, yield NONE.
// int16_t suffices because the codes range from -1 to 126.
std::array<int16_t, SDL_NUM_SCANCODES> BuildTable()
{
    std::array<int16_t, SDL_NUM_SCANCODES> table;
    table.fill(int16_t(MAC_KEY_NONE));
    for (const ScancodePair& p : kPairs) table[size_t(p.scancode)] = int16_t(p.keyCode);
    return table;
}

// Built once during static initialization, before any lookup.
const std::array<int16_t, SDL_NUM_SCANCODES> kTable = BuildTable();

// The desktop system's characters of keys that type nothing.
constexpr uint16_t kUpArrowCharacter = 0xF700;
// F1 to F12 get consecutive characters counting up from this one.
constexpr uint16_t kF1Character = 0xF704;
// The character of any other key that types nothing (outside 32..255, so it
// is never added to the typed string).
constexpr uint16_t kNoTextCharacter = 0xF8FF;

}  // namespace

int Mac_KeyCodeFromScancode(SDL_Scancode scancode)
{
    // The unsigned comparison also catches negative values, so anything outside the table returns
    // NONE.
    if (unsigned(scancode) >= unsigned(SDL_NUM_SCANCODES)) return MAC_KEY_NONE;
    return kTable[size_t(scancode)];
}

bool Mac_IsModifierKeyCode(int keyCode)
{
    // Two ranges are needed because 57 lies between Shift and Option but is not one of the enum's
    // modifiers.
    return (keyCode >= MAC_KEY_RIGHT_COMMAND && keyCode <= MAC_KEY_SHIFT) ||
           (keyCode >= MAC_KEY_OPTION && keyCode <= MAC_KEY_RIGHT_CONTROL);
}

uint32_t Mac_ModifierFlags(uint16_t mod)
{
    uint32_t flags = 0;
    // Only these four modifiers are passed on; Caps Lock and Num Lock bits in mod are dropped.
    if (mod & KMOD_SHIFT) flags |= MAC_FLAG_SHIFT;
    if (mod & KMOD_CTRL) flags |= MAC_FLAG_CONTROL;
    if (mod & KMOD_ALT) flags |= MAC_FLAG_OPTION;
    if (mod & KMOD_GUI) flags |= MAC_FLAG_COMMAND;
    return flags;
}

uint16_t Mac_KeyCharacter(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod)
{
    // Scancodes are checked first, so these keys get fixed characters whatever keycode the layout
    // reports.
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_TAB:
        return 9;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    case SDL_SCANCODE_BACKSPACE:
        return 127;
    case SDL_SCANCODE_UP:
        return kUpArrowCharacter;
    case SDL_SCANCODE_DOWN:
        // The arrow characters count up from kUpArrowCharacter in the order up, down, left, right.
        return kUpArrowCharacter + 1;
    case SDL_SCANCODE_LEFT:
        return kUpArrowCharacter + 2;
    case SDL_SCANCODE_RIGHT:
        return kUpArrowCharacter + 3;
    case SDL_SCANCODE_INSERT:
        return 0xF746;
    case SDL_SCANCODE_DELETE:
        return 0xF728;
    case SDL_SCANCODE_HOME:
        return 0xF729;
    case SDL_SCANCODE_END:
        return 0xF72B;
    case SDL_SCANCODE_PAGEUP:
        return 0xF72C;
    case SDL_SCANCODE_PAGEDOWN:
        return 0xF72D;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return 0xF739;
    default:
        break;
    }
    // SDL numbers F1 to F12 consecutively, so F5 gives kF1Character + 4.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return uint16_t(kF1Character + (scancode - SDL_SCANCODE_F1));
    // Keypad 1 to 9 are consecutive, so KP_4 gives '4'; keypad 0 comes after 9 in SDL's numbering
    // and is handled below.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return uint16_t('1' + (scancode - SDL_SCANCODE_KP_1));
    switch (scancode) {
    case SDL_SCANCODE_KP_0:
        return '0';
    case SDL_SCANCODE_KP_PERIOD:
        return '.';
    case SDL_SCANCODE_KP_MULTIPLY:
        return '*';
    case SDL_SCANCODE_KP_PLUS:
        return '+';
    case SDL_SCANCODE_KP_MINUS:
        return '-';
    case SDL_SCANCODE_KP_DIVIDE:
        return '/';
    case SDL_SCANCODE_KP_EQUALS:
        return '=';
    default:
        break;
    }
    // Printable ASCII keycodes are the layout's unshifted characters; all other keycodes fall
    // through to kNoTextCharacter.
    if (keycode >= 32 && keycode < 127) {
        uint16_t c = uint16_t(keycode);
        bool letter = c >= 'a' && c <= 'z';
        // Control takes precedence over Shift: Ctrl+C gives 'c' & 0x1F = 3.
        if (letter && (mod & KMOD_CTRL)) return uint16_t(c & 0x1F);
        // For letters, Shift and Caps Lock cancel each other: either one alone turns 'a' into 'A',
        // and both together leave 'a'. Non-letters are never shifted, so Shift+1 returns '1'.
        if (letter && (((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0))) return uint16_t(c - 'a' + 'A');
        return c;
    }
    // A key that types nothing still goes down and up.
    return kNoTextCharacter;
}
