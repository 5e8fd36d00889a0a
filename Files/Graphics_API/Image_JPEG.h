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
//
// The cost is bounded by the file: the screen is made only once the frame
// has decoded (a frame whose data stops costs the rows it gave), and a
// screen of more than kGIFScreenFreePixels pixels needs a byte of the file
// for every kGIFScreenPixelsPerByte of them.  A larger one is refused with
// "DecodeGIF :: a screen of <w> x <h> pixels, more than a GIF of <n> bytes
// may have (<limit>)".
uint8_t* DecodeGIF(const uint8_t* data, size_t length, int* width, int* height);

// Any GIF may have a screen of 1024 x 1024.  An LZW code of 12 bits gives at
// most 4091 pixels, so even the densest frame takes more than a byte for
// every 4096 of its pixels: a screen that its first frame fills always
// passes.
constexpr int64_t kGIFScreenFreePixels = int64_t(1024) * 1024;
constexpr int64_t kGIFScreenPixelsPerByte = 4096;
