#pragma once
// Small services used all over the runner: the microsecond clock and the
// sleeps built on it, the frame timer, the '#' line breaks of message texts,
// reading a comma-separated file into a ds_grid, and a few text and value
// helpers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/RValue.h"
#include "Files/State/Run_Globals.h"

class CInstance;
class CDS_Grid;

// ---------------------------------------------------------------------------
// Clock

// Records the start time.  Once, in the core initialisation.
void Clock_Init();
// Microseconds since Clock_Init (a steady clock: setting the time of day does
// not move it).  On the frame clock's thread while it is on: the frame
// clock's time (Clock_UseFrameClock).
int64_t Clock_Now();
// Microseconds since Clock_Init on the steady clock, on every thread: for
// what keeps real time whatever the game's steps see (sound, the debugger's
// poll, waits for a peer, measured durations).
int64_t Clock_RealNow();
// A playback run at its own speed (-playbackspeed): from now on Clock_Now on
// the calling thread (the one that runs the frames) answers a frame clock that
// starts at the present time and moves only in Clock_SleepThenBusyWait, by the
// wait's n, so every frame is exactly one frame's time for the game however
// fast the machine runs it.  That wait holds the frame for n / speed real
// microseconds after the previous one ended (speed 0: not at all).  Other
// threads keep the steady clock.  A negative speed turns the frame clock off.
// The game's time of day starts at `timeOfDay` (microseconds since 1970), or
// at the real one when it is negative: a run given the start time of an
// earlier one sees the same dates, times and seeds from the time at the same
// frames.
void Clock_UseFrameClock(double speed, int64_t timeOfDay = -1);
bool Clock_FrameClockOn();
// The game's time of day when the frame clock was last turned on
// (microseconds since 1970).
int64_t Clock_FrameClockStartTimeOfDay();
// The time of day in microseconds since 1970; on the frame clock's thread
// while it is on, the time of day when it was turned on moved on by the frame
// clock since, so the game's dates and current_time keep step with its
// frames.
int64_t Clock_TimeOfDay();
// Sleeps until n microseconds have passed on the steady clock (returns at
// once for n <= 0).
void Clock_Sleep(int64_t n);
// The same without sleeping: polls the clock until the time has passed.
void Clock_BusyWait(int64_t n);
// Waits until n microseconds have passed: sleeps until `margin` microseconds
// before that time, then polls the clock for the rest, so that the wait ends
// as precisely as a busy-wait but without holding the processor for all of
// it (returns at once for n <= 0; with a margin of n or more it is a
// busy-wait).
void Clock_SleepThenBusyWait(int64_t n, int64_t margin);
// Tests: a clock of their own.  With a source set, Clock_Now answers now()
// (no Clock_Init offset) and Clock_Sleep, Clock_BusyWait and
// Clock_SleepThenBusyWait call advance(n)
// instead of waiting (n > 0 only; on the frame clock, advance gets the real
// part of the frame wait).  Null for both restores the steady clock.
void Clock_SetTestSource(int64_t (*now)(), void (*advance)(int64_t n));

// ---------------------------------------------------------------------------
// Frame timer (the GameTimer record is in Files/State/Run_Globals.h)

void GameTimer_Init(GameTimer* timer, double rate);
void GameTimer_Reset(GameTimer* timer);
// Advances by one frame (trunc(1000000 / rate) microseconds) or to the clock,
// and returns the new time.
int64_t GameTimer_Tick(GameTimer* timer);
double GameTimer_GetFPS(const GameTimer* timer);

// ---------------------------------------------------------------------------
// Text

// Rewrites a UTF-8 text in place: '#' becomes a carriage return (13), and a
// backslash followed by '#' a single '#'; returns the number of characters.
// In the game data's new text mode the text stays as it is.  Null gives 0.
int Text_HashToNewline(char* text);

// A new memory-manager copy of an environment variable's value, or null.
char* Environment_GetVariable(const char* name);
// Shows "StringToFont() not implemented yet" in the error box.
void StringToFont();
bool Platform_IsBigEndian();
// 1, 4, 8, 15, 16 and 24 bits per pixel give 1..6; anything else 7.
int Display_DepthCode(int bitsPerPixel);
// The offset of the first zero byte within `limit`, or `limit`.
size_t Buffer_StringLength(const uint8_t* bytes, size_t limit);

// ---------------------------------------------------------------------------
// Values

// Releases the value and makes it a string holding its own copy of the
// record's text (count 1).
void RValue_SetStringFromRecord(RValue* value, const RefString* record);
// The same for a value that holds nothing yet (nothing is released).
void RValue_InitStringFromRecord(RValue* value, const RefString* record);
// Releases cell (x, y) and stores a copy of the value (callers check bounds).
void DsGrid_SetCell(CDS_Grid* grid, int x, int y, const RValue* value);

// ---------------------------------------------------------------------------
// Comma-separated files

struct CSVCell {
    int x;
    int y;
    std::string text;
};

struct CSVTable {
    int width = 0;   // fields of the first line
    int height = 0;  // lines
    std::vector<CSVCell> cells;  // only the cells inside width x height
};

// The most cells a grid read from a comma-separated file may have (16 MB of
// values).  The grid is the first line's fields times the lines, so a small
// file of one long line and many short ones would otherwise ask for a grid
// far larger than anything it holds.
constexpr int64_t CSV_MAX_CELLS = 1 << 20;
// The largest comma-separated file that is loaded (4 MiB; a game's tables
// of levels, items or texts take a few hundred kilobytes).  A load holds the
// text, the grid (16 bytes a cell) and, in every cell that has a field, a
// 16-byte string record and the field's text, which takes at most 8 bytes
// more than twice the bytes of the field in the file (its separator
// included).  So a file within both limits costs at most 4 MiB + 16 MiB +
// 16 MiB + 8 MiB + 2 x 4 MiB = 52 MiB, however its fields fall.
constexpr int64_t CSV_MAX_BYTES = 4 << 20;

// Parses a comma-separated text of `length` bytes (a zero byte also ends
// it).  Lines end at CR, LF or CR LF; a quote opens a quoted field at the
// start of a field, and inside one a quote followed by a comma or the line's
// end closes it; other quotes count in pairs, the second of a pair kept.
// False, with the table's size set and no cells, when width x height
// exceeds CSV_MAX_CELLS.
bool CSV_Parse(const char* text, size_t length, CSVTable* table);
// Reads the file from the save area, else the bundle, into a new ds_grid of
// string cells; the grid id, or -1 (with a console line when the file is
// larger than CSV_MAX_BYTES or its grid than CSV_MAX_CELLS).  The fields go
// from the text straight into the grid's cells.
int Load_CSV(const char* fileName);
// The load_csv built-in: one string argument.
void F_LoadCSV(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
