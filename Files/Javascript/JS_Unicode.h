#pragma once
// Unicode 8.0 properties of a code point: its general category and its simple
// uppercase and lowercase mappings (UnicodeData.txt fields 2, 12 and 13), for
// the String case methods and the white-space test of number conversion.
//
// The table is generated at build time (tools/unicode) as a two-stage lookup:
// stage 1, indexed by the code point shifted right by 8, gives the start of a
// 256-entry block of stage 2, whose entry is the code point's record.  Record
// 0 is the record of unassigned code points and of every value from 0x110000
// up.  A lookup is two table reads and a record read.

#include <cstdint>

// General categories as the table numbers them.
enum UnicodeCategory : uint8_t {
    UC_Cn = 0, UC_Lu, UC_Ll, UC_Lt, UC_Lm, UC_Lo, UC_Mn, UC_Mc, UC_Me, UC_Nd,
    UC_Nl, UC_No, UC_Pc, UC_Pd, UC_Ps, UC_Pe, UC_Pi, UC_Pf, UC_Po, UC_Sm,
    UC_Sc, UC_Sk, UC_So, UC_Zs, UC_Zl, UC_Zp, UC_Cc, UC_Cf, UC_Cs, UC_Co,
};

struct UnicodeRecord {
    uint8_t category;
    int32_t upperDelta;  // simple uppercase mapping minus the code point; 0: none
    int32_t lowerDelta;  // simple lowercase mapping minus the code point; 0: none
};

extern const uint16_t g_UnicodeStage1[0x1100];
extern const uint16_t g_UnicodeStage2[];
extern const UnicodeRecord g_UnicodeRecords[];
extern const int g_UnicodeRecordCount;

inline const UnicodeRecord* Unicode_GetProperties(uint32_t codePoint)
{
    if (codePoint >= 0x110000) return &g_UnicodeRecords[0];
    return &g_UnicodeRecords[g_UnicodeStage2[g_UnicodeStage1[codePoint >> 8] + (codePoint & 0xFF)]];
}

inline uint32_t Unicode_ToLower(uint32_t codePoint)
{
    return codePoint + uint32_t(Unicode_GetProperties(codePoint)->lowerDelta);
}

inline uint32_t Unicode_ToUpper(uint32_t codePoint)
{
    return codePoint + uint32_t(Unicode_GetProperties(codePoint)->upperDelta);
}

inline int Unicode_GetCategory(uint32_t codePoint) { return Unicode_GetProperties(codePoint)->category; }
