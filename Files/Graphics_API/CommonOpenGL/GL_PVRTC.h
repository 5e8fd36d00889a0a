#pragma once
// Decompression of PVRTC textures (2 and 4 bits per pixel) into RGBA pixels.
//
// The data is a grid of 64-bit blocks of 8 x 4 (2 bpp) or 4 x 4 texels (4 bpp)
// stored in twiddled (Morton) order.  Each block holds a 32-bit modulation
// word and a 32-bit colour word with two colours, A (low half) and B (high
// half), each either opaque (top bit set: RGB 5:5:5, A's blue 4 bits) or
// translucent (alpha 3 bits, RGB 4:4:4, A's blue 3 bits); bit 0 of the
// colour word selects the block's modulation mode.  Every texel blends A and
// B, each interpolated bilinearly between the four nearest block centres
// (the grid wraps around its edges), by its modulation weight out of 8:
//   4 bpp: 2 bits per texel; weights 0, 3, 5, 8, or with mode 1 0, 4, 4
//          (alpha 0: punch-through), 8.
//   2 bpp: mode 0: 1 bit per texel, weights 0 and 8; mode 1: 2-bit values
//          (weights 0, 3, 5, 8) for the texels of one checkerboard colour,
//          the others the mean of their stored neighbours (left, right, up and
//          down; or left and right only, or up and down only, as flag bits of
//          the word choose).
// The grid is at least 2 x 2 blocks: blocks across = width / block width,
// blocks down = height / 4, each raised to 2.

#include <cstddef>
#include <cstdint>

// Blocks across and down for an image of width x height.
void PVRTC_GridSize(bool twoBpp, int width, int height, int* blocksAcross, int* blocksDown);
// Bytes the compressed data of such an image holds.
size_t PVRTC_DataSize(bool twoBpp, int width, int height);
// The position of block (x, y) in the data, in blocks.
uint32_t PVRTC_BlockIndex(uint32_t x, uint32_t y, uint32_t blocksAcross, uint32_t blocksDown);

// Fills width x height RGBA pixels (rows from the top) into `out`.  False,
// with nothing written, when the size is not positive or beyond the decoder
// limits, or when `length` is shorter than the grid's data.
bool DecompressPVRTC(const uint8_t* data, size_t length, bool twoBpp, int width, int height, uint8_t* out);
