#pragma once
// On-screen buttons (virtual keys): a table of 128 records that game code
// fills with virtual_key_add, and their block in a saved game.
//
// Stand-in until the on-screen buttons land with the input layer: the table
// and its save block only (no hit testing, no drawing, no options.ini
// buttons).  The input layer keeps these names.

#include <cstdint>

class IBuffer;

constexpr int32_t IO_VIRTUAL_KEY_COUNT = 128;
constexpr int32_t IO_VIRTUAL_KEY_MARKER = 851;

struct VirtualKey {
    int16_t flags;  // 0 free; bit 0 in use and active; bit 1 visible
    int16_t index;  // position in the table
    int32_t left, top, right, bottom;
    int32_t width, height;
    int32_t u, v;
    int32_t key;
    int32_t button;
};

// Pointer records: state below zero while pressed (0x80000003 a press that
// began since the previous step, 0x80000002 a held press), 0 idle; x and y in
// window pixels from the top-left corner.  The game view fills record 0 from
// the mouse once per timer tick; the others stay idle on this platform.
constexpr int32_t IO_TOUCH_RECORD_COUNT = 128;
struct TouchRecord {
    int32_t state;
    int32_t x, y;
    int32_t reserved[2];
};
extern TouchRecord IO_TouchRecords[IO_TOUCH_RECORD_COUNT];

// The table (index field set to each record's position) and its record count.
VirtualKey* IO_GetVirtualKeys();
int32_t IO_GetVirtualKeyCount();
// Every record free again (room end).
void IO_ClearVirtualKeys();

// The save block: s32 851, s32 record count, then per record s16 flags, s16
// index and ten s32 (left, top, right, bottom, width, height, u, v, key,
// button).
void IO_SaveVirtualKeys(IBuffer* buffer);
// A block read but not yet applied.
struct VirtualKeyBlock {
    int32_t count;
    VirtualKey keys[IO_VIRTUAL_KEY_COUNT];
};
// Reads a block without changing the table; false when it does not start
// with 851, does not read whole, or holds more records than the table.  A
// negative count reads as 0 records.
bool IO_ParseVirtualKeys(IBuffer* buffer, VirtualKeyBlock* out);
// The block's records replace the table's first records and its count.
void IO_CommitVirtualKeys(const VirtualKeyBlock& block);
// Parse and commit; false (the table unchanged) when the parse fails.
bool IO_LoadVirtualKeys(IBuffer* buffer);
// Draws the visible buttons over the finished frame (nothing is drawn until
// the renderer lands).
void IO_DrawVirtualButtons();
