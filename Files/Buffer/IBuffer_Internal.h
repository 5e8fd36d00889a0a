#pragma once
// Helpers shared by the buffer's source files; not for other areas.

#include <cstdint>

#include "Files/Buffer/IBuffer.h"

namespace BufferDetail {

// The bytes of one typed value: numbers in `scratch`, texts in place.
struct EncodedValue {
    uint8_t scratch[8];
    const uint8_t* bytes;
    int64_t n;
};

int32_t RoundAlignment(int32_t alignment);
uint8_t* AlignedData(void* raw, int32_t alignment);
// value mod modulus in 0 .. modulus - 1 (modulus > 0).
int64_t PositiveMod(int64_t value, int64_t modulus);
// The bytes that Write, Poke and Fill store for a value; false for f16, an
// unknown code, or a string or text value without text.
bool EncodeValue(int32_t type, RValue* value, EncodedValue& out);
// The bytes a typed read consumes (0 for strings, text and unknown codes).
int32_t ValueSize(int32_t type);
// The value Read gives for the bytes of a numeric type.
void DecodeValue(int32_t type, const uint8_t* bytes, RValue* result);

// The surface queries of the pixel exchange.
bool SurfaceExists(int32_t surface);
bool SurfaceSize(int32_t surface, int32_t* width, int32_t* height);
// A new block (MEM_FREE) of width x height x 4 bytes, rows first to last.
uint8_t* SurfaceReadPixels(int32_t surface, int32_t width, int32_t height);

}  // namespace BufferDetail
