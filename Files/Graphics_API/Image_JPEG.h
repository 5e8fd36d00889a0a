#pragma once
// JPEG and GIF decoding from memory into new RGBA pixels (bytes R, G, B, A,
// rows from the top; a memory-manager block the caller frees).
//
// Both are bounded by the data given: a truncated or damaged file answers null
// and never reads past its end or ends the process.

#include <cstddef>
#include <cstdint>

// 1-component images give (g, g, g, 255), 3-component (r, g, b, 255),
// 4-component the four bytes as they are.
uint8_t* DecodeJPEG(const uint8_t* data, size_t length, int* width, int* height);

// The first frame, drawn at its place on a transparent image of the logical
// screen's size, with the frame's own colour table (else the global one).
// The index named transparent by the frame's graphic-control extension gives
// alpha 0, every other index alpha 255; an index past the table gives opaque
// black.  A frame without any colour table answers null.
uint8_t* DecodeGIF(const uint8_t* data, size_t length, int* width, int* height);
