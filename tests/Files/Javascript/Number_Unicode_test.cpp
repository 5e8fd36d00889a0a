// Number text (shortest round-trip digits and the layout) and the Unicode 8.0
// case and category table.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Number.h"
#include "Files/Javascript/JS_Unicode.h"

namespace {

// Copies the conversion's text out of a 256-byte stack buffer, so each case compares as a
// std::string.
std::string Format(double d)
{
    char buffer[256];
    JS_NumberToString(d, buffer);
    return buffer;
}

TEST(NumberText, ShortestDigitsAndLayout)
{
    double smallestSubnormal;
    uint64_t one = 1;
    // The bit pattern 1, read as a double, is the smallest positive subnormal, 2^-1074. Its
    // shortest round-trip text is the single digit 5 with exponent -324.
    memcpy(&smallestSubnormal, &one, 8);
    // Each case pairs a double with its exact expected text, and that text also labels the case
    // when it fails.
    struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.5, "-0.5"},
        {123.456, "123.456"},
        {0.000001, "0.000001"},
        {0.0000015, "0.0000015"},
        {1e-7, "1e-7"},
        {1.2345e-7, "1.2345e-7"},
        {1e20, "100000000000000000000"},
        {1.23e20, "123000000000000000000"},
        {1e21, "1e+21"},
        {1.5e21, "1500000000000000000000"},
        {1.5e22, "1.5e+22"},
        {9007199254740992.0, "9007199254740992"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {smallestSubnormal, "5e-324"},
        {-1e-300, "-1e-300"},
        {1.2345678901234567e36, "1234567890123456700000000000000000000"},
        {1.2345678901234567e37, "1.2345678901234568e+37"},
        {0.0, "0"},
        {-0.0, "0"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    // The cases fix where the layouts meet. Small numbers stay plain down to 0.000001 and switch
    // to exponent form at 1e-7. Large ones stay plain while at most 20 zeros pad the digits: 1e20
    // and 1.5e21 each pad 20, and so do the 17 digits of 1.2345678901234567e36. They switch once
    // 21 would be needed, as with 1e21, 1.5e22 and the e37 case. Negative zero prints as 0.
    for (const auto& c : cases) EXPECT_EQ(Format(c.value), c.text) << c.text;
}

TEST(NumberText, LayoutRefusesAShortBuffer)
{
    // 123.456: six digits need at least twelve bytes.
    char buffer[64];
    // A size below what the layout needs makes the call return nullptr instead of writing cut-off
    // text.
    EXPECT_EQ(Dtoa_FormatNumber(buffer, 123.456, 11), nullptr);
    // On success the return points just past the written text: seven characters here, so buffer +
    // 7.
    char* end = Dtoa_FormatNumber(buffer, 123.456, 12);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(buffer, "123.456");
    EXPECT_EQ(end, buffer + 7);
    // Padding zeros need room of their own.
    EXPECT_EQ(Dtoa_FormatNumber(buffer, 1e20, 20), nullptr);
    // 1e20 is 21 characters, so a size of 20 is refused and 22 is accepted.
    EXPECT_NE(Dtoa_FormatNumber(buffer, 1e20, 22), nullptr);
    EXPECT_STREQ(buffer, "100000000000000000000");
    // The longest texts fit the conversion's buffer.
    EXPECT_NE(Dtoa_FormatNumber(buffer, -1.2345678901234567e36, 39), nullptr);
    EXPECT_STREQ(buffer, "-1234567890123456700000000000000000000");
}

TEST(NumberText, DigitsRoundTripEveryScale)
{
    // Whatever the scale, the digits read back as the same double and no
    // shorter digit string does.
    for (int e = -320; e <= 308; e += 7) {
        // e runs -320, -313, ... up to 303, crossing subnormal, normal and near-maximum doubles. A
        // product that overflows, or underflows to zero, is skipped.
        double d = 1.2345678901234567 * std::pow(10.0, e);
        if (!std::isfinite(d) || d == 0) continue;
        char buffer[64];
        ASSERT_NE(Dtoa_FormatNumber(buffer, d, sizeof buffer), nullptr);
        // strtod of the formatted text must give back the identical double.
        EXPECT_EQ(strtod(buffer, nullptr), d) << buffer;
        DtoaDigits digits;
        Dtoa_Digits(d, &digits);
        ASSERT_GE(digits.count, 1);
        if (digits.count > 1) {
            char shorter[64];
            // Precision count - 2 prints count - 1 significant digits, one fewer than Dtoa_Digits
            // chose. For example, count 17 gives precision 15 and 16 digits. Rounding to that many
            // digits must land on a different double, or the chosen digits were not the shortest.
            snprintf(shorter, sizeof shorter, "%.*e", digits.count - 2, d);
            EXPECT_NE(strtod(shorter, nullptr), d) << buffer << " has a shorter form " << shorter;
        }
    }
}

TEST(UnicodeTable, CaseMappings)
{
    struct {
        uint32_t c, upper, lower;
    } cases[] = {
        {0x41, 0x41, 0x61},        {0x61, 0x41, 0x61},        {0x35, 0x35, 0x35},        {0x21, 0x21, 0x21},
        {0xDF, 0xDF, 0xDF},        {0x1E9E, 0x1E9E, 0xDF},    {0x130, 0x130, 0x69},      {0x131, 0x49, 0x131},
        {0x1C5, 0x1C4, 0x1C6},     {0x3A3, 0x3A3, 0x3C3},     {0x3C2, 0x3A3, 0x3C2},     {0x345, 0x399, 0x345},
        {0xB5, 0x39C, 0xB5},       {0x1F80, 0x1F88, 0x1F80},  {0x1F88, 0x1F88, 0x1F80},  {0x2126, 0x2126, 0x3C9},
        {0x212A, 0x212A, 0x6B},    {0x10400, 0x10400, 0x10428},
        // Mappings new in 8.0.
        {0x13F8, 0x13F0, 0x13F8},  {0xAB70, 0x13A0, 0xAB70},  {0x13A0, 0x13A0, 0xAB70},
        // Case pairs that came after 8.0 are not there.
        {0x10D0, 0x10D0, 0x10D0},  {0x1E900, 0x1E900, 0x1E900}, {0x1C90, 0x1C90, 0x1C90},
        {0x110000, 0x110000, 0x110000}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // Values past 0x10FFFF, such as 0x110000 and 0xFFFFFFFF, come back unchanged, as do
        // characters with no single-character mapping, like the uppercase of 0xDF.
        EXPECT_EQ(Unicode_ToUpper(c.c), c.upper) << std::hex << c.c;
        EXPECT_EQ(Unicode_ToLower(c.c), c.lower) << std::hex << c.c;
    }
}

TEST(UnicodeTable, GeneralCategories)
{
    struct {
        uint32_t c;
        int category;
    } cases[] = {
        {0x20, UC_Zs},   {0x2028, UC_Zl}, {0xAD, UC_Cf},   {0xD800, UC_Cs},   {0xE000, UC_Co},  {0x903, UC_Mc},
        {0x41, UC_Lu},   {0x61, UC_Ll},   {0x3000, UC_Zs}, {0x85, UC_Cc},     {0x110000, UC_Cn},
        // Assigned after 8.0: unassigned here.
        {0x1E900, UC_Cn}, {0x1C90, UC_Cn}, {0x0860, UC_Cn},
        // Categories that changed after 8.0 keep their 8.0 one.
        {0x1734, UC_Mn}, {0x10D0, UC_Lo}, {0x10FA, UC_Lo}, {0x10FD, UC_Lo}, {0x166D, UC_Po}, {0x1885, UC_Lo},
        {0x1CF2, UC_Mc}, {0xA9BD, UC_Mc}, {0x111C9, UC_Po},
    };
    for (const auto& c : cases) EXPECT_EQ(Unicode_GetCategory(c.c), c.category) << std::hex << c.c;
    // A code point past 0x10FFFF resolves to the first record of g_UnicodeRecords.
    EXPECT_EQ(Unicode_GetProperties(0x110000), &g_UnicodeRecords[0]);
    // These pin the enum's numbers: 0x903 and 0x1734 were checked above against UC_Mc and UC_Mn,
    // so UC_Mc is 7 and UC_Mn is 6.
    EXPECT_EQ(Unicode_GetCategory(0x903), 7);
    EXPECT_EQ(Unicode_GetCategory(0x1734), 6);
}

}  // namespace
