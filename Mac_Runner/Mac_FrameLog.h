#pragma once
// The frame log: for whoever runs the game and wants to see from outside
// what it showed at which step (the end-to-end tests), one text line for
// every frame the window presents, written when CORVANE_FRAME_LOG names a
// file (nothing is read back or written otherwise):
//
//   <step> <time> <room changes> <room> <columns> <rows> <mean> <mean> ...
//
// step: the number of the step the frame shows, from 0 (with -playback, the
// number of the input frame that step read, as an input script counts
// them); time: microseconds on the machine's monotonic clock when the frame
// was done, which every process on the machine shares, so that the lines of
// two copies of the game can be put in the order in which they happened;
// room changes: how many times the game has changed rooms (a room restart
// counts), so that a frame's round can be told from the one before; room:
// the room's name; then the window's picture as the mean grey level (0 to
// 255) of each block of `block` x `block` pixels, row by row from the top
// (columns = width / block, rows = height / block; the pixels of a last,
// partial block are left out).  CORVANE_FRAME_LOG_BLOCK sets the block's
// side (4 to 256 pixels, 32 by default).  CORVANE_FRAME_LOG_ROOMS=FIRST-LAST
// (or one number) keeps the pictures to the rooms entered by those room
// changes, counted as the third column counts them: the other lines have
// no picture (0 columns and 0 rows), so that a fine picture of a few rooms
// costs no more than that.

#include <cstdint>
#include <string>
#include <vector>

// Opens (truncates) the log; false, with the reason on the console, when it
// cannot be written.  `block` out of range takes the default; `rooms` is the
// text of CORVANE_FRAME_LOG_ROOMS (null or empty: every room; a text that is
// not a number or two is said on the console and means every room).
bool FrameLog_Open(const char* path, int block, const char* rooms = nullptr);
void FrameLog_Close();
bool FrameLog_On();
// Records the frame in the current draw buffer of the window (width x height
// pixels): call it after the frame is drawn and before it is swapped.
void FrameLog_Record(int width, int height);

// The block means of a picture of width x height RGBA pixels whose rows run
// from the bottom up (as OpenGL reads them); the means' rows run from the
// top down.  Grey is (299 R + 587 G + 114 B) / 1000.
void FrameLog_BlockMeans(const uint8_t* rgba, int width, int height, int block, std::vector<int>* means,
                         int* columns, int* rows);
// One line of the log (with its newline).
std::string FrameLog_Line(int64_t step, int64_t microseconds, int32_t roomChanges, const char* room, int columns,
                          int rows, const std::vector<int>& means);
