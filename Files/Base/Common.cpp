/*
 * Holds the CRC-32 table and hash functions, a 16-word random generator state with a cursor that
 * each step moves back one place, and integer-to-text conversion. The CRC table is computed at
 * compile time, and CRC32_InitTable only writes the same values again. Every hash starts at
 * 0xFFFFFFFF and folds each byte through the table. Random_SetSeed rebuilds all 16 words from the
 * seed and resets the cursor. The other random functions draw from that shared state, so every
 * call changes what later calls return.
 */
#include "Files/Base/Common.h"

#include <cstring>

#include "Files/Code/RValue.h"

namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;

struct CrcTable {
    uint32_t entries[256];
};

// Each entry is the byte n shifted right eight times, with the polynomial xored in whenever the
// bit shifted out is 1.
constexpr CrcTable MakeCrcTable()
{
    CrcTable t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kCrcPolynomial : c >> 1;
        t.entries[n] = c;
    }
    return t;
}

// Constant-initialised, so hashing works even before CRC32_InitTable.
CrcTable g_crcTable = MakeCrcTable();


struct RandomGenerator {
    uint32_t s[16];
    int32_t index;
    int32_t seed;
    bool oldVersion;
};

RandomGenerator g_random = {{38, 162, 567, 1890, 6210, 20317, 849, 2811, 9218, 30140, 32927, 42028, 6212, 20324,
                             872, 2886},
                            0,
                            0,
                            false};

}  // namespace

void CRC32_InitTable()
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kCrcPolynomial : c >> 1;
        g_crcTable.entries[n] = c;
    }
}

// Masking the index keeps any int inside the 256 entries, so 257 reads entry 1.
uint32_t CRC32_TableEntry(int index) { return g_crcTable.entries[index & 0xFF]; }

uint32_t CRC32_String(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    if (!text) return crc;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        crc = (crc >> 8) ^ g_crcTable.entries[(crc ^ *p) & 0xFF];
    return crc;
}

uint32_t CRC32_Buffer(const void* bytes, int32_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    if (!bytes || n <= 0) return crc;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (int32_t i = 0; i < n; ++i) crc = (crc >> 8) ^ g_crcTable.entries[(crc ^ p[i]) & 0xFF];
    return crc;
}

// Seed 0 traces back to the static start state: the first word is 2531011 >> 16 = 38, and the next
// is (38 * 214013 + 2531011) >> 16 = 162. Each later word is a 32-bit product shifted right by 16,
// so it stays below 65536.
int32_t Random_SetSeed(int32_t seed)
{
    g_random.seed = seed;
    // Signed 32-bit step for the first word (wrapping, shifted with the sign).
    int32_t first = int32_t(uint32_t(seed) * 214013u + 2531011u);
    g_random.s[0] = uint32_t(first >> 16) & 0x7FFFFFFFu;
    for (int i = 1; i < 16; ++i) g_random.s[i] = (g_random.s[i - 1] * 214013u + 2531011u) >> 16;
    g_random.index = 0;
    return seed;
}

int32_t Random_GetSeed() { return g_random.seed; }

void Random_SetOldVersion(bool old) { g_random.oldVersion = old; }

bool Random_GetOldVersion() { return g_random.oldVersion; }

// Mixes the words at cursor offsets 0, 13 and 9 and stores the result at the cursor. It then steps
// the cursor back one place ((i + 15) mod 16) and returns the word it rewrites there.
uint32_t Random_UInt32()
{
    uint32_t* s = g_random.s;
    uint32_t i = uint32_t(g_random.index) & 15;
    uint32_t a = s[i];
    uint32_t b = s[(i + 13) & 15];
    uint32_t c = s[(i + 9) & 15];
    uint32_t t = a ^ b ^ (a << 16) ^ (b << 15);
    uint32_t u = c ^ (c >> 11);
    uint32_t v = t ^ u;
    s[i] = v;
    uint32_t mask = g_random.oldVersion ? 0xDA442D20u : 0xDA442D24u;
    uint32_t d = v ^ ((v << 5) & mask);
    i = (i + 15) & 15;
    uint32_t e = s[i];
    s[i] = e ^ t ^ d ^ (e << 2) ^ (t << 18) ^ (u << 28);
    g_random.index = int32_t(i);
    return s[i];
}

double Random_Real(double x) { return double(Random_UInt32()) * 2.3283064365386963e-10 * x; }

uint32_t Random_Int(int32_t n)
{
    uint32_t r = Random_UInt32();
    // |n| without overflow for the smallest int32.
    uint32_t m = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    // A remainder by 0 traps; n = 0 gives 0 (the step is still taken, so the
    // sequence does not depend on the argument).
    if (m == 0) return 0;
    return r % m;
}

void Random_GetState(RandomState* out)
{
    memcpy(out->words, g_random.s, sizeof out->words);
    out->index = g_random.index;
}

void Random_SetState(const RandomState* in)
{
    memcpy(g_random.s, in->words, sizeof g_random.s);
    // Masking keeps a saved index that is out of range from reading past the 16 words.
    g_random.index = in->index & 15;
}

char* IntToString(int32_t value, char* buffer, int base)
{
    // Position 35 is the digit 0: negative remainders pick from the left half,
    // so the smallest int32 needs no negation.
    static const char kDigits[] = "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
    static_assert(sizeof kDigits == 72, "71 characters and the NUL");
    buffer[0] = '\0';
    if (base < 2 || base > 36) return buffer;
    char* p = buffer;
    int32_t v = value;
    // C++ division truncates toward zero, so r has the sign of v. For -10 in base 10 the loop
    // writes '0', then '1' (kDigits[34]), then '-', and the reversal gives "-10".
    do {
        int32_t q = v / base;
        int32_t r = v - q * base;
        *p++ = kDigits[35 + r];
        v = q;
    } while (v != 0);
    if (value < 0) *p++ = '-';
    *p = '\0';
    for (char *lo = buffer, *hi = p - 1; lo < hi; ++lo, --hi) {
        char c = *lo;
        *lo = *hi;
        *hi = c;
    }
    return buffer;
}

