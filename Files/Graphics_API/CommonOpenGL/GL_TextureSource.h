#pragma once
// Recognising the encoded image a texture is made from, with every header
// field checked against the bytes there are.
//
//   PNG:  the first four bytes 0x89 "PNG" (size read later from its header);
//   RAW:  {"RAW ", width, height, type} then the pixels at byte 16: 2 bytes
//         per pixel for type 1 (RGBA 4-4-4-4), else 4;
//   PVR:  header length at byte 0, height at 4, width at 8, bits per pixel at
//         24, "PVR!" at 44; the PVRTC data follows the header.
// A RAW or PVR image whose size is not 1..8192 per side, whose header runs
// past the data or whose pixels the data does not hold is not recognised.

#include <cstddef>
#include <cstdint>

struct TextureSource {
    enum Kind { kUnknown, kPNG, kRaw, kPVR };
    Kind kind = kUnknown;
    int width = 0, height = 0;
    int rawType = 0;               // RAW: the type word
    bool twoBpp = false;           // PVR: 2 bits per pixel
    const uint8_t* pixels = nullptr;  // RAW and PVR: the pixel data
    size_t pixelBytes = 0;            // bytes from pixels to the end of the data
};

TextureSource TextureSource_Parse(const uint8_t* data, size_t length);
