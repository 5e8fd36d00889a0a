#pragma once
// The images compiled into the program: the particle shapes and the overlay
// font's glyph sheet, in one read-only table of encoded images (generated at
// build time by tools/mkimages).
//
// Table layout (little-endian): u32 count, then count x {u32 size, u32
// offset from the table start}; each entry is a PNG file or a raw image
// {"RAW ", width, height, format, RGBA rows}.  Entry 15 is the 256 x 128
// glyph sheet of the overlay font; entries 1 to 14 are the particle shapes.

#include <cstddef>
#include <cstdint>

struct GLTexture;

// The generated table, and the overlay font's glyph table that matches its
// entry 15: 4 bytes {x, y, width, height} for each character from
// OVERLAY_FONT_FIRST to OVERLAY_FONT_LAST.
extern const uint8_t g_BuiltinImageTable[];
extern const uint32_t g_BuiltinImageTableLength;
extern const uint8_t g_OverlayFontGlyphs[];
constexpr int OVERLAY_FONT_FIRST = 32;
constexpr int OVERLAY_FONT_LAST = 136;
constexpr int BUILTIN_IMAGE_OVERLAY_FONT = 15;

// Remembers the table and adds up the sizes of its entries.
void BuiltinImages_Init(const uint8_t* table);
// Entry n's data, or null when n is not below the count.
const uint8_t* BuiltinImages_GetData(int n);
// Entry n's size, or 0 when n is not below the count.
uint32_t BuiltinImages_GetSize(int n);
// The total of the entries' sizes.
uint32_t BuiltinImages_GetTotalSize();
// A texture of entry n, made on the GPU at its first bind (the data stays in
// the table); for an n past the table, a texture of no data.
GLTexture* BuiltinImages_CreateTexture(int n);
// The pointer lies inside the entries (from the table start to start +
// total).
bool BuiltinImages_Contains(const void* pointer);
