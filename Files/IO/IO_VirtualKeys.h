#pragma once
// On-screen (virtual) buttons: rectangles in GUI coordinates that act as a
// key or a mouse button while a pointer presses them.  Up to 128 live in one
// table; they come from options.ini at game load (IO_LoadVirtualButtons,
// IO_Input.h) or from the virtual_key_* built-ins, are hit-tested once per
// step against the pointer records the game view fills, add their presses
// to the current input state, are drawn as plain white rectangles when
// visible, and are kept in a saved game.
//
// A button reports pressed on its first step under a pointer, down from its
// second step on (not on the first) and released on the step after the
// pointer leaves it.  Only the first 32 records of the table can be hit (the
// hits of one step are kept in a 32-bit mask).

#include <cstdint>

class IBuffer;
class IniFile;

constexpr int32_t IO_VIRTUAL_KEY_COUNT = 128;
constexpr int32_t IO_VIRTUAL_KEY_MARKER = 851;
constexpr int32_t IO_VIRTUAL_KEY_HIT_LIMIT = 32;

// flags: 0 free; bit 0 in use and active; bit 1 visible.
constexpr int16_t VIRTUAL_KEY_ACTIVE = 1;
constexpr int16_t VIRTUAL_KEY_VISIBLE = 2;

struct VirtualKey {
    int16_t flags;
    int16_t index;  // position in the table; game code's handle is index + 1
    int32_t left, top, right, bottom;  // GUI coordinates; right = left + width
    int32_t width, height;
    int32_t u, v;    // texture position from options.ini (stored only)
    int32_t key;     // key set while pressed, or 0
    int32_t button;  // mouse button 1..3 of device 0, used when key is 0
};

// Pointer records: state below zero while pressed (0x80000003 a press that
// began since the previous step, 0x80000002 a held press), 0 idle; x and y in
// window pixels from the top-left corner.  The game view fills record 0 from
// the mouse once per timer tick; the others stay idle on this platform.
constexpr int32_t IO_TOUCH_RECORD_COUNT = 128;
constexpr int32_t TOUCH_STATE_NEW_PRESS = int32_t(0x80000003u);
constexpr int32_t TOUCH_STATE_HELD = int32_t(0x80000002u);
struct TouchRecord {
    int32_t state;
    int32_t x, y;
    int32_t reserved[2];
};
extern TouchRecord IO_TouchRecords[IO_TOUCH_RECORD_COUNT];

// --- The table ------------------------------------------------------------------------------------

// Makes the table when there is none: 128 free records, each record's index
// its position, the record count 128.  A table that exists (options.ini
// buttons read before the input start-up) is kept as it is.
void IO_AllocateVirtualKeys();
// Frees the table (end of run); the finder then answers null and processing
// and drawing do nothing.
void IO_FreeVirtualKeys();
// The table (null when there is none) and its record count (0 without one;
// a loaded game save sets it).
VirtualKey* IO_GetVirtualKeys();
int32_t IO_GetVirtualKeyCount();
// The first free record (flags 0) within the count, or null.
VirtualKey* IO_FindFreeVirtualKey();
// Frees record 0 .. count - 1; other indexes change nothing.
void IO_DeleteVirtualKey(int32_t index);
// Every record free again (room end).
void IO_ClearVirtualKeys();

// The TEXTURE text of options.ini's IO_VIRTUAL_BUTTONS section (null when
// none) and CLICK_ON_TAP of IPAD_OPTIONS (1 until read); stored only.
const char* IO_GetVirtualButtonTexture();
int32_t IO_GetClickOnTap();
void IO_ReadTapOption(IniFile* ini);

// --- Per step and per frame -----------------------------------------------------------------------

// Hit-tests the pressed pointer records (consuming them) against the active
// buttons through the inverse GUI matrix and adds each button's pressed,
// down and released flags to its key or device 0's mouse button.  Called by
// IO_Update after the pending input and the gamepads, never in playback.
void IO_ProcessVirtualButtons();
// The frame loop draws the visible buttons: Run_DrawVirtualButtons
// (Files/Run/Run_VirtualButtons.h).

// --- The game save block ---------------------------------------------------------------------------

// s32 851, s32 record count, then per record s16 flags, s16 index and ten
// s32 (left, top, right, bottom, width, height, u, v, key, button).
void IO_SaveVirtualKeys(IBuffer* buffer);
// A block read but not yet applied.
struct VirtualKeyBlock {
    int32_t count;
    VirtualKey keys[IO_VIRTUAL_KEY_COUNT];
};
// Reads a block without changing the table; false when it does not start
// with 851, does not read whole, or its record count is negative or more
// than the table holds (refused before any record is read).
bool IO_ParseVirtualKeys(IBuffer* buffer, VirtualKeyBlock* out);
// The block's records replace the table's first records and its count (the
// table is made when there is none).
void IO_CommitVirtualKeys(const VirtualKeyBlock& block);
// Parse and commit; false (the table unchanged) when the parse fails.
bool IO_LoadVirtualKeys(IBuffer* buffer);
