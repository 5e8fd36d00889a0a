/*
 * Implements MD5 and SHA-1 as block functions over 64-byte blocks, with incremental drivers around
 * them. MD5_Update and SHA1_Input copy input into the context's 64-byte buffer and run the block
 * function each time it fills. They also update a 64-bit bit count kept in two 32-bit words, and
 * MD5 hashes whole blocks straight from the caller's input. The finishing calls append 0x80, zeros
 * and the bit length so that the last block ends exactly on a 64-byte boundary. The text functions
 * then turn the result into lowercase hexadecimal.
 */
#include "Files/Base/Digest.h"

#include <algorithm>
#include <cstring>

namespace {

// Every call here passes n from 1 to 31, so neither shift reaches 32.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint32_t LoadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void StoreLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// ---- MD5 ------------------------------------------------------------------

// Sine-derived additive constants and per-step rotations of RFC 1321.
constexpr uint32_t kMD5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kMD5S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Each of the 64 steps picks a boolean function and a message word by round (i / 16). Round 1
// takes the words in order, round 2 takes (5i + 1) mod 16, round 3 takes (3i + 5) mod 16 and round
// 4 takes 7i mod 16; step 17, for example, uses word 6. The rotated sum is added to b while a, b,
// c and d shift one place.
void MD5_Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        const int round = i >> 4;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) & 15; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
        default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
        }
        const uint32_t rotated = RotateLeft(a + f + x[g] + kMD5T[i], kMD5S[round][i & 3]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- SHA-1 ----------------------------------------------------------------

void SHA1_ProcessBlock(SHA1Context* context)
{
    // Words 16 to 79 extend the 16 message words by xor and a one-bit rotation.
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = LoadBE32(context->messageBlock + 4 * t);
    for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = context->intermediateHash[0], b = context->intermediateHash[1],
             c = context->intermediateHash[2], d = context->intermediateHash[3],
             e = context->intermediateHash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    context->intermediateHash[0] += a;
    context->intermediateHash[1] += b;
    context->intermediateHash[2] += c;
    context->intermediateHash[3] += d;
    context->intermediateHash[4] += e;
    // Resetting the index here lets both SHA1_Input and the padding in SHA1_Result start a fresh
    // block after every processed one.
    context->blockIndex = 0;
}

}  // namespace

void MD5_Init(MD5Context* context)
{
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5_Update(MD5Context* context, const void* bytes, size_t length)
{
    if (length == 0) return;
    const uint8_t* input = static_cast<const uint8_t*>(bytes);

    // The number of bytes already buffered comes from the bit count before it grows: (bits / 8)
    // mod 64.
    size_t index = (context->count[0] >> 3) & 63;
    const uint64_t bits = (uint64_t(context->count[1]) << 32 | context->count[0]) + uint64_t(length) * 8;
    context->count[0] = uint32_t(bits);
    context->count[1] = uint32_t(bits >> 32);

    // With 60 bytes buffered and 10 more, 4 bytes fill the buffer and it is hashed. The loop stops
    // at once because 4 + 63 >= 10, and the last 6 bytes start a new buffer.
    const size_t partLength = 64 - index;
    size_t i = 0;
    if (length >= partLength) {
        memcpy(context->buffer + index, input, partLength);
        MD5_Transform(context->state, context->buffer);
        for (i = partLength; i + 63 < length; i += 64) MD5_Transform(context->state, input + i);
        index = 0;
    }
    memcpy(context->buffer + index, input + i, length - i);
}

void MD5_Final(MD5Context* context)
{
    // The length is captured before padding, because the two Update calls below raise the count.
    uint8_t bits[8];
    StoreLE32(bits, context->count[0]);
    StoreLE32(bits + 4, context->count[1]);

    static const uint8_t kPadding[64] = {0x80};
    const size_t index = (context->count[0] >> 3) & 63;
    // Padding brings the buffered bytes to 56 mod 64 and always adds at least one byte: index 55
    // pads 1 byte, and index 56 pads 64. The 8 length bytes then complete the block.
    const size_t padLength = index < 56 ? 56 - index : 120 - index;
    MD5_Update(context, kPadding, padLength);
    MD5_Update(context, bits, 8);

    for (int i = 0; i < 4; ++i) StoreLE32(context->digest + 4 * i, context->state[i]);
}

void SHA1_Reset(SHA1Context* context)
{
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->blockIndex = 0;
    context->intermediateHash[0] = 0x67452301;
    context->intermediateHash[1] = 0xEFCDAB89;
    context->intermediateHash[2] = 0x98BADCFE;
    context->intermediateHash[3] = 0x10325476;
    context->intermediateHash[4] = 0xC3D2E1F0;
    context->computed = false;
    context->corrupted = false;
}

void SHA1_Input(SHA1Context* context, const void* bytes, size_t length)
{
    if (length == 0) return;
    // Input after SHA1_Result, or after an overflow, only marks the context corrupted, so
    // SHA1_Result then fails.
    if (context->computed || context->corrupted) {
        context->corrupted = true;
        return;
    }
    const uint8_t* input = static_cast<const uint8_t*>(bytes);

    // Bytes that fit before the bit length reaches 2^64; the byte that makes it
    // wrap is still taken, then the context is corrupted.
    const uint64_t total = uint64_t(context->lengthHigh) << 32 | context->lengthLow;
    // room is the number of whole bytes that still fit. With 16 bits left before wrapping, ~total
    // is 15 and room is 1, so a 5-byte input is cut to 2 bytes and the total wraps to 0.
    const uint64_t room = ~total >> 3;
    bool overflow = false;
    if (length > room) {
        length = size_t(room) + 1;
        overflow = true;
    }
    const uint64_t newTotal = total + uint64_t(length) * 8;
    context->lengthLow = uint32_t(newTotal);
    context->lengthHigh = uint32_t(newTotal >> 32);

    while (length > 0) {
        // Copies at most the free space of the block; a full block is hashed and blockIndex goes
        // back to 0.
        const size_t take = std::min<size_t>(length, size_t(64 - context->blockIndex));
        memcpy(context->messageBlock + context->blockIndex, input, take);
        context->blockIndex += int32_t(take);
        input += take;
        length -= take;
        if (context->blockIndex == 64) SHA1_ProcessBlock(context);
    }
    if (overflow) context->corrupted = true;
}

bool SHA1_Result(SHA1Context* context)
{
    if (context->corrupted) return false;
    if (!context->computed) {
        // Pad: 0x80, zeros to 56 bytes modulo 64 (through an extra block when
        // fewer than 8 bytes are left), then the bit length big-endian.
        context->messageBlock[context->blockIndex++] = 0x80;
        // blockIndex is 0 to 63 before the 0x80 byte is added. With 55 bytes buffered, exactly 8
        // bytes remain for the length; with 56, an extra block is needed.
        if (context->blockIndex > 56) {
            memset(context->messageBlock + context->blockIndex, 0, size_t(64 - context->blockIndex));
            SHA1_ProcessBlock(context);
        }
        memset(context->messageBlock + context->blockIndex, 0, size_t(56 - context->blockIndex));
        const uint32_t words[2] = {context->lengthHigh, context->lengthLow};
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < 4; ++i) context->messageBlock[56 + 4 * w + i] = uint8_t(words[w] >> (24 - 8 * i));
        SHA1_ProcessBlock(context);
        // The block and the length are cleared after the final hash, so later calls only return
        // true with the same digest.
        memset(context->messageBlock, 0, sizeof context->messageBlock);
        context->lengthLow = 0;
        context->lengthHigh = 0;
        context->computed = true;
    }
    return true;
}

void MD5_DigestText(const MD5Context* context, char out[33])
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[context->digest[i] >> 4];
        out[2 * i + 1] = kDigits[context->digest[i] & 15];
    }
    out[32] = '\0';
}

void SHA1_DigestText(const SHA1Context* context, char out[41])
{
    static const char kDigits[] = "0123456789abcdef";
    for (int w = 0; w < 5; ++w)
        for (int i = 0; i < 8; ++i) out[8 * w + i] = kDigits[(context->intermediateHash[w] >> (28 - 4 * i)) & 15];
    out[40] = '\0';
}
