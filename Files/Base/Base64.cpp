/*
 * Converts bytes to and from the standard Base64 alphabet with "=" padding. Encoding writes four
 * characters for each three input bytes, pads a final one- or two-byte remainder and terminates
 * the text. Decoding reads groups of four through a compile-time table and stops at the first
 * character outside the alphabet, so padding, the terminator or any other character ends it.
 */
#include "Files/Base/Base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six-bit value of each character, -1 outside the alphabet ("=" and the
// terminator included).
struct DecodeTable {
    int8_t value[256];
    constexpr DecodeTable() : value()
    {
        for (int i = 0; i < 256; ++i) value[i] = -1;
        for (int i = 0; i < 64; ++i) value[uint8_t(kAlphabet[i])] = int8_t(i);
    }
};
constexpr DecodeTable kDecode;

}  // namespace

void Base64Encode(const void* data, int length, char* out)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    char* o = out;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *o++ = kAlphabet[(group >> 18) & 63];
        *o++ = kAlphabet[(group >> 12) & 63];
        *o++ = kAlphabet[(group >> 6) & 63];
        *o++ = kAlphabet[group & 63];
    }
    // The output needs 4 x ceil(length / 3) + 1 bytes; "Ma" leaves 2 bytes here, and group
    // 0x4D6100 gives "TWE=".
    const int left = length - i;
    if (left > 0) {
        const uint32_t group = uint32_t(in[i]) << 16 | (left == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        *o++ = kAlphabet[(group >> 18) & 63];
        *o++ = kAlphabet[(group >> 12) & 63];
        *o++ = left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        *o++ = '=';
    }
    *o = '\0';
}

int Base64Decode(const char* text, int outSize, void* out, bool terminate)
{
    uint8_t* o = static_cast<uint8_t*>(out);
    // One byte is always held back for the terminator, even when terminate is false; bytes past
    // the limit are dropped, but decoding goes on.
    const int limit = outSize > 0 ? outSize - 1 : 0;
    int written = 0;
    auto put = [&](uint8_t byte) {
        if (written < limit) o[written++] = byte;
    };

    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (;;) {
        uint32_t group = 0;
        int count = 0;
        while (count < 4) {
            const int v = kDecode.value[p[count]];
            if (v < 0) break;
            group = group << 6 | uint32_t(v);
            ++count;
        }
        if (count == 4) {
            put(uint8_t(group >> 16));
            put(uint8_t(group >> 8));
            put(uint8_t(group));
            p += 4;
            continue;
        }
        // A group cut short: 2 or 3 characters still give 1 or 2 bytes, and
        // the decoding ends there.
        if (count == 2) {
            // Example: "TW" is 19 and 22, group 1238, and 1238 >> 4 gives 77, "M"; a lone
            // character gives nothing.
            put(uint8_t(group >> 4));
        } else if (count == 3) {
            put(uint8_t(group >> 10));
            put(uint8_t(group >> 2));
        }
        break;
    }
    // written never exceeds limit, so the terminator lands inside the buffer.
    if (terminate && outSize > 0) o[written] = 0;
    return written;
}
