#pragma once
// JPEG and GIF decoding from memory into new RGBA pixels (bytes R, G, B, A,
// rows from the top; a memory-manager block the caller frees).
//
// Both are bounded by the data given: a truncated or damaged file answers null
// and never reads past its end or ends the process.

#include <cstddef>
#include <cstdint>

// 1-component images give (g, g, g, 255), 3-component (r, g, b, 255).
// 4-component images (CMYK, and YCCK, which libjpeg turns into CMYK) are
// converted to (r, g, b, 255): their bytes are read as stored inverted (255
// is no ink), with or without an Adobe (APP14) marker, as the files such
// images come in are written, and r = c * k / 255 (g from m, b from y).
//
// The cost is bounded by the data: before anything of the image's size is
// made, the file must have at most kJPEGMaxScans scans and at least a bit of
// entropy-coded data for every 8 x 8 block of every component (the least
// that a Huffman-coded JPEG of that size can hold).  Scans that do not
// follow a consistent progression are an error, and arithmetic-coded files
// are not decoded.  Each refusal prints a line starting "DecodeJPEG :: ".
uint8_t* DecodeJPEG(const uint8_t* data, size_t length, int* width, int* height);

// A progressive JPEG is decoded scan by scan over the whole image: every scan
// costs a pass over all of its blocks, however few bytes it has (a run of
// empty blocks is coded in a few bits).  A real one has about ten scans
// (libjpeg's own progression has 10 for colour, 6 for grey); ten times that
// is allowed.
constexpr int kJPEGMaxScans = 100;

// The first frame, drawn at its place on a transparent image of the logical
// screen's size, with the frame's own colour table (else the global one).
// The index named transparent by the frame's graphic-control extension gives
// alpha 0, every other index alpha 255; an index past the table gives opaque
// black.  A frame without any colour table answers null.
//
// The cost is bounded by what the frame shows: a first frame with no pixel
// on the screen is refused ("DecodeGIF :: a first frame of <w> x <h> pixels
// at (<x>, <y>) has no pixel on the screen of <sw> x <sh>"), and so is one
// that Image_SizeAccepted refuses ("DecodeGIF :: a first frame of <w> x <h>
// pixels, larger than an image may be (<pixels> pixels, <side> a side)"),
// before any of its data is decoded.  Decoding stops after the frame's last
// row on the screen: rows below it are never decoded, and a file whose data
// stops after that row decodes.  The screen is made only once the frame has
// decoded (a frame whose data stops earlier costs the rows it gave), and a
// screen of more than kGIFScreenFreePixels pixels may have at most
// kGIFScreenPixelsPerFramePixel of them for every pixel of the first frame
// that falls on it.  A larger one is refused with "DecodeGIF :: a screen of
// <w> x <h> pixels, more than a first frame covering <n> of them allows
// (<limit>)".
uint8_t* DecodeGIF(const uint8_t* data, size_t length, int* width, int* height);

// Any GIF may have a screen of 1024 x 1024.  Beyond that the first frame must
// cover a 64th of the screen: a GIF's first frame usually covers all of it,
// and a smaller one still leaves the screen's memory within 256 bytes for
// every pixel decoded.
constexpr int64_t kGIFScreenFreePixels = int64_t(1024) * 1024;
constexpr int64_t kGIFScreenPixelsPerFramePixel = 64;
