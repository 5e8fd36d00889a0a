#pragma once
// PNG reading and writing, and the 2 x 2 box reduction that applies the
// global texture scale to decoded PNG images.
//
// The PNG decoder keeps one state (a global) from the first DecodePNG until
// DecodePNG_Free: while a state exists, DecodePNG answers that state's pixels
// whatever data it is given, so every decode is followed by DecodePNG_Free.
// Pixels are bytes R, G, B, A (a word 0xAABBGGRR), rows from the top.
//
// Every read is bounded by the data given: a truncated or damaged PNG fails
// with a console line, never reads past its end.  16-bit samples are reduced
// to 8 bits; images wider or higher than kImageMaxSide, or of more than
// kImageMaxPixels pixels, are refused, and so is an image whose compressed
// data (its IDAT chunks) could not hold its samples even at deflate's
// densest, a byte for 1032: "ReadPNG :: an image of <w> x <h> needs <n>
// bytes of image data or more, the file has <m>", before its pixels are made.
// Reading stops at the image's end: once its last row is decoded, no more
// than 1 KiB of the file is read (what closes the compressed data and its
// chunk), so compressed data past the image is never inflated; an image
// whose data goes on further is whole and decodes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Graphics_API/Image_Limits.h"

// The global texture scale (1 by default; set by texture_global_scale):
// images decoded with reduction allowed are halved while it is above 1.
extern int GR_TextureGlobalScale;

// The decoded pixels of the state, or null (width and height -1) when the data
// is not a PNG that decodes.  With `allowed`, the image is halved (in place)
// once for every factor of two of the global texture scale, stopping when a
// side is below 2; width and height are the size of the pixels answered.
uint8_t* DecodePNG(const uint8_t* data, size_t length, int* width, int* height, bool allowed);
// Releases the decoder state and its pixels.
void DecodePNG_Free();
// The size of the state's image before any halving (0 x 0 without a state).
void DecodePNG_FullSize(int* width, int* height);
// The size of the image the last decode made its pixels for (before any
// halving), whether its rows then decoded or not: an image that passed
// every check above, its data among them, so one its data can hold.  0 x 0
// when the last decode made none (not a PNG, or an image refused).
void DecodePNG_MadeSize(int* width, int* height);

// 2 x 2 box reduction of RGBA pixels in 16.16 fixed point: destination row i
// comes from source row (i * ystep) >> 16 and the one below, column j from
// (j * xstep) >> 16 and its right neighbour (clamped to the last row and
// column); each channel is the truncated mean of the four.  The destination
// may be the source.  Nothing happens for a destination of no pixels.
void HalfTextureRGBA(int dstWidth, int dstHeight, uint8_t* dst, int srcWidth, int srcHeight, const uint8_t* src);

// Reads only the PNG header: true with the image's size.  `what` names the
// caller in the console line of a failure ("<what> :: a PNG error occured").
bool PNG_ReadSize(const uint8_t* data, size_t length, int* width, int* height, const char* what);

// Encodes width x height pixels (rows from the top, 4 bytes per pixel, bytes
// R, G, B, A; with `bgra` the bytes are B, G, R, A) as an 8-bit RGBA PNG into
// `out`.  A libpng failure prints the "[write_png_file] ..." line of its step
// and answers false.
bool PNG_EncodeRGBA(const uint8_t* pixels, int width, int height, bool bgra, std::vector<uint8_t>& out);

// Stores RGBA pixels (rows from the top) as a PNG file at the save-area path
// of `name`, making the missing folders; true when the whole file was
// written.  A name that maps to no writable place answers false silently.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
