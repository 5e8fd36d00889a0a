#pragma once
// Bounded reading of the loaded game data.  Records refer to texts by offsets
// from the start of the game data (0 = none); every offset and count read from
// the data is checked against the bytes the reader was given.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct GameDataSpan {
    const uint8_t* base;  // start of the loaded game data
    size_t size;          // its length in bytes
};

inline uint32_t GameData_ReadU32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);  // little-endian data on a little-endian target
    return v;
}

inline int32_t GameData_ReadI32(const uint8_t* p) { return static_cast<int32_t>(GameData_ReadU32(p)); }

// The NUL-terminated text at `offset`, or null when the offset lies outside
// the data or the text does not end inside it.  Offset 0 gives null and sets
// `*ok` true; a bad offset sets `*ok` false.
inline const char* GameData_TextAt(const GameDataSpan& data, uint32_t offset, bool* ok)
{
    *ok = true;
    if (offset == 0) return nullptr;
    if (!data.base || offset >= data.size) {
        *ok = false;
        return nullptr;
    }
    const void* end = memchr(data.base + offset, 0, data.size - offset);
    if (!end) {
        *ok = false;
        return nullptr;
    }
    return reinterpret_cast<const char*>(data.base + offset);
}

// Bounded reads at offsets from the start of the game data.  A read that does
// not lie wholly inside the data clears `ok` and gives 0, and so does every
// read after it: a record is read through and checked once.
struct GameDataReader {
    const GameDataSpan& data;
    bool ok = true;

    // Whether `bytes` bytes at `offset` lie inside the data (and no read
    // before failed).
    bool Has(size_t offset, size_t bytes)
    {
        if (!data.base || offset > data.size || bytes > data.size - offset) ok = false;
        return ok;
    }
    uint32_t U32(size_t offset) { return Has(offset, 4) ? GameData_ReadU32(data.base + offset) : 0; }
    int32_t I32(size_t offset) { return int32_t(U32(offset)); }
    float F32(size_t offset)
    {
        uint32_t bits = U32(offset);
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    // The list at `offset`: its count, checked to fit the data with a 4-byte
    // entry each.  Offset 0 is an empty list.
    bool List(uint32_t offset, uint32_t* count)
    {
        *count = 0;
        if (offset == 0) return true;
        uint32_t n = U32(offset);
        if (!ok || n > (data.size - offset - 4) / 4) return ok = false;
        *count = n;
        return true;
    }
};
