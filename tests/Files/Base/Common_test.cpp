/*
 * Checks the base helpers against fixed values: the CRC-32 routines and their table, the global
 * random generator's start state, seeding, ranges and step count, integer-to-text conversion
 * including bases it refuses, and the length-prefixed strings written into debug packets. The
 * generator is one shared state, so each test seeds it before drawing. Only the death test reads
 * the state as no call has left it, and it does so in a child process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Packet.h"

namespace {

// CRC32_String and CRC32_Buffer give the standard CRC with every bit flipped, so an empty text, a
// null text and a length of zero or less all give 0xFFFFFFFF. The table is built by
// CRC32_InitTable before any of them runs.
TEST(CRC32, MatchesTheComplementOfTheStandardCrc)
{
    CRC32_InitTable();
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(~CRC32_String("abc"), 0x352441C2u);
    EXPECT_EQ(CRC32_String("123456789"), 0x340BC6D9u);
    EXPECT_EQ(CRC32_Buffer("abc", 3), 0xCADBBE3Du);
    // The buffer form reads past the embedded zero byte, so all three bytes count.
    EXPECT_EQ(CRC32_Buffer("a\0c", 3), ~0x62EF48E7u) << "bytes, not a text";
    EXPECT_EQ(CRC32_Buffer("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Buffer("abc", -4), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_TableEntry(1), 0x77073096u);
    EXPECT_EQ(CRC32_TableEntry(255), 0x2D02EF8Du);
}

// The sixteen words the generator holds, with index 0, before any seed is set and again after
// Random_SetSeed(0).
const uint32_t kStartWords[16] = {38,   162,   567,   1890,  6210, 20317, 849, 2811,
                                  9218, 30140, 32927, 42028, 6212, 20324, 872, 2886};

// First outputs from the start state, from an independent implementation of
// the generator.
const uint32_t kFirstOutputs[4] = {0xCF0C5FECu, 0xE6E40FCEu, 0x4D8D590Eu, 0xEE447205u};

// EXPECT_EXIT runs the block in a child process, where no other test has advanced the shared
// generator. The child reports through its exit code: 0 only when the state, the seed and the
// first output all match.
TEST(Random, AnUnseededGeneratorStartsFromTheDocumentedState)
{
    // A fresh process: nothing has touched the generator yet.
    EXPECT_EXIT(
        {
            RandomState st;
            Random_GetState(&st);
            bool ok = memcmp(st.words, kStartWords, sizeof kStartWords) == 0 && st.index == 0 &&
                      Random_GetSeed() == 0 && Random_UInt32() == kFirstOutputs[0];
            _exit(ok ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Random, SeedZeroGivesTheStartState)
{
    EXPECT_EQ(Random_SetSeed(0), 0);
    RandomState st;
    Random_GetState(&st);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(st.words[i], kStartWords[i]) << "word " << i;
    EXPECT_EQ(st.index, 0);
    for (uint32_t expected : kFirstOutputs) EXPECT_EQ(Random_UInt32(), expected);
}

TEST(Random, SeedingIsReproducibleAndSigned)
{
    Random_SetSeed(12345);
    RandomState st;
    Random_GetState(&st);
    EXPECT_EQ(st.words[0], 2147458464u) << "the first step is signed, then masked";
    EXPECT_EQ(st.words[1], 16102u);
    EXPECT_EQ(Random_UInt32(), 0x8E600B78u);
    EXPECT_EQ(Random_UInt32(), 0xD85CCA32u);
    EXPECT_EQ(Random_GetSeed(), 12345);

    // A negative seed is accepted and sets start words of its own.
    Random_SetSeed(-1);
    Random_GetState(&st);
    EXPECT_EQ(st.words[0], 35u);
    EXPECT_EQ(st.words[1], 152u);

    Random_SetSeed(77);
    // Two runs from the same seed must give the same 40 outputs.
    std::vector<uint32_t> a, b;
    for (int i = 0; i < 40; ++i) a.push_back(Random_UInt32());
    Random_SetSeed(77);
    for (int i = 0; i < 40; ++i) b.push_back(Random_UInt32());
    EXPECT_EQ(a, b);

    // The old-version switch is only set and read back, then turned off again so later tests see
    // the default.
    Random_SetOldVersion(true);
    EXPECT_TRUE(Random_GetOldVersion());
    Random_SetOldVersion(false);
}

TEST(Random, RangesAndZero)
{
    Random_SetSeed(3);
    for (int i = 0; i < 1000; ++i) {
        double r = Random_Real(10.0);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 10.0);
        EXPECT_LT(Random_Int(6), 6u);
        // A negative bound counts by its absolute value, so -6 still gives 0 to 5.
        EXPECT_LT(Random_Int(-6), 6u) << "modulo the absolute value";
    }
    EXPECT_EQ(Random_Int(0), 0u) << "no remainder by zero";
    // INT32_MIN has no positive int32 counterpart; the result must still stay below 0x80000000.
    EXPECT_LT(Random_Int(INT32_MIN), 0x80000000u);

    // Random_Int(0) still takes a step: the sequence does not depend on it.
    Random_SetSeed(9);
    // Random_Int(0) uses up one output like any other call, so the next output equals the second
    // output after seeding 9.
    Random_Int(0);
    uint32_t after = Random_UInt32();
    Random_SetSeed(9);
    Random_UInt32();
    EXPECT_EQ(Random_UInt32(), after);

    Random_SetSeed(9);
    uint32_t raw = Random_UInt32();
    Random_SetSeed(9);
    // Random_Real(1.0) is the raw word of the same step times a fixed factor, with nothing else
    // drawn.
    EXPECT_DOUBLE_EQ(Random_Real(1.0), raw * 2.3283064365386963e-10);
}

TEST(IntToString, Bases)
{
    struct {
        int32_t value;
        int base;
        const char* text;
    } cases[] = {
        {-255, 16, "-ff"},
        {5, 1, ""},
        {5, 37, ""},
        {-2147483648, 10, "-2147483648"},
        {2147483647, 10, "2147483647"},
        {0, 2, "0"},
        {255, 2, "11111111"},
        {35, 36, "z"},
        {-35, 36, "-z"},
        {2147483647, 36, "zik0zj"},
        {-2147483648, 2, "-10000000000000000000000000000000"},
    };
    for (auto& c : cases) {
        // 34 bytes fit the longest case: a minus sign, 32 binary digits and the terminator. The
        // 'x' fill shows any missing terminator.
        char buffer[34];
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(IntToString(c.value, buffer, c.base), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " base " << c.base;
    }
}

TEST(DebugWriteString, LengthThenText)
{
    Buffer_Standard b(0, eBuffer_Grow, 1);
    // Each string is a 4-byte little-endian length that counts the terminator, then the text and
    // the terminator. A null text is written as "<null>", so its length is 7; "hi" gives 3.
    Debug_WriteString(&b, nullptr);
    Debug_WriteString(&b, "hi");
    const uint8_t expected[] = {7, 0, 0, 0, '<', 'n', 'u', 'l', 'l', '>', 0, 3, 0, 0, 0, 'h', 'i', 0};
    ASSERT_EQ(b.m_UsedSize, int32_t(sizeof expected));
    EXPECT_EQ(memcmp(b.m_pData, expected, sizeof expected), 0);
}

}  // namespace
