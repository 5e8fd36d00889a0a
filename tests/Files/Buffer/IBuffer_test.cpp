/*
 * Checks the core behaviour of IBuffer through its calls and public fields: alignment rounding,
 * padded little-endian typed writes, how fixed, grow and wrap buffers handle the end, strings, and
 * Seek. The three helpers build a real, read a typed value back as a double while releasing the
 * RValue, and load four bytes from any offset. Each test builds its own Buffer_Standard or default
 * IBuffer, so tests share no state. Strings returned by ReadString are freed with MEM_FREE.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

namespace {

RValue Real(double d) { return RValue_MakeReal(d); }

// Reads into an undefined RValue and passes the status code to rc when one is given. It copies val
// before RValue_Release frees any payload. The double returned is the val field, whatever kind the
// read produced.
double ReadReal(IBuffer& b, int32_t type, int* rc = nullptr)
{
    RValue r = RValue_MakeUndefined();
    int code = b.Read(type, &r);
    if (rc) *rc = code;
    double d = r.val;
    RValue_Release(&r);
    return d;
}

uint32_t U32At(const IBuffer& b, int32_t offset)
{
    // memcpy accepts offsets that are not multiples of 4, such as 3 below. The result is in host
    // byte order.
    uint32_t u;
    memcpy(&u, b.m_pData + offset, 4);
    return u;
}

TEST(IBufferMinimal, AlignmentRoundsUpToAPowerOfTwo)
{
    struct {
        int32_t asked, got;
    } cases[] = {{0, 1}, {1, 1}, {3, 4}, {600, 1024}, {1024, 1024}, {5000, 1024}};
    for (auto& c : cases) {
        Buffer_Standard b(8, eBuffer_Fixed, c.asked);
        EXPECT_EQ(b.m_Alignment, c.got) << c.asked;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.m_pData) % uintptr_t(c.got), 0u);
        EXPECT_EQ(b.m_UsedSize, 8);
    }
}

TEST(IBufferMinimal, TypedValuesAreAlignedAndLittleEndian)
{
    // The string "a" takes two bytes with its zero, so the u32 is padded from offset 2 to 4 and
    // the s32 follows at 8. Stored little-endian, -2 has 0xFE as its low byte.
    Buffer_Standard b(16, eBuffer_Fixed, 4);
    RValue s = RValue_MakeUndefined();
    RValue_SetString(&s, "a");
    RValue big = Real(4000000000.0), neg = Real(-2);
    EXPECT_EQ(b.Write(eBuffer_String, &s), 0);
    EXPECT_EQ(b.Write(eBuffer_U32, &big), 0);
    EXPECT_EQ(b.m_Position, 8) << "the u32 went to offset 4";
    EXPECT_EQ(U32At(b, 4), 4000000000u);
    EXPECT_EQ(b.Write(eBuffer_S32, &neg), 0);
    EXPECT_EQ(b.m_pData[8], 0xFE);

    b.Seek(0, 0);
    // ReadString consumes up to and including the zero, leaving the position at 2. The u32 read
    // that follows must therefore realign to 4 to find its value.
    char* text = b.ReadString();
    EXPECT_STREQ(text, "a");
    MEM_FREE(text);
    EXPECT_EQ(ReadReal(b, eBuffer_U32), 4000000000.0);
    EXPECT_EQ(ReadReal(b, eBuffer_S32), -2.0);
    RValue_Release(&s);
}

TEST(IBufferMinimal, FixedBuffersStopAtTheEnd)
{
    Buffer_Standard b(4, eBuffer_Fixed, 1);
    RValue v = Real(1);
    EXPECT_EQ(b.Write(eBuffer_U32, &v), 0);
    EXPECT_EQ(b.Write(eBuffer_U32, &v), -2);
    EXPECT_EQ(b.m_Position, 4);
    int rc;
    EXPECT_EQ(ReadReal(b, eBuffer_U32, &rc), BUFFER_READ_END);
    EXPECT_EQ(rc, -1);

    Buffer_Standard f(8, eBuffer_Fixed, 1);
    RValue d = Real(2.5);
    // From offset 1 an f64 would end at 9, past the eight bytes.
    f.Seek(0, 1);
    EXPECT_EQ(f.Write(eBuffer_F64, &d), -2) << "no room for 8 bytes at 1";
    EXPECT_EQ(f.Write(eBuffer_F16, &d), -1);
    // f16 is refused both ways: a write answers -1 and a read gives 0.0 with code -1.
    EXPECT_EQ(ReadReal(f, eBuffer_F16, &rc), 0.0);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(f.m_Position, 3) << "an f16 read still advances by 2";
}

TEST(IBufferMinimal, GrowBuffersDoubleUntilTheValueFits)
{
    Buffer_Standard b(4, eBuffer_Grow, 1);
    // A value at offset 3 needs 7 bytes, so the size of 4 doubles once to 8.
    b.Seek(0, 3);
    RValue v = Real(0x01020304);
    EXPECT_EQ(b.Write(eBuffer_S32, &v), 0);
    EXPECT_EQ(b.m_Size, 8);
    EXPECT_EQ(U32At(b, 3), 0x01020304u);
    EXPECT_EQ(b.m_UsedSize, 7) << "the used size ends where the value ends";

    // The default buffer starts at size 0 and grows for the f64. Its size is only bounded from
    // below, while the used size is exactly the eight bytes written.
    IBuffer empty;
    EXPECT_EQ(empty.m_Kind, eBuffer_Grow);
    RValue d = Real(1.25);
    EXPECT_EQ(empty.Write(eBuffer_F64, &d), 0);
    EXPECT_GE(empty.m_Size, 8);
    EXPECT_EQ(empty.m_UsedSize, 8);
    empty.Seek(0, 0);
    EXPECT_EQ(ReadReal(empty, eBuffer_F64), 1.25);
}

TEST(IBufferMinimal, WrapBuffersContinueAtTheStart)
{
    // In a ten-byte ring starting at 8, the bytes go to 8 and 9 and then to 0 and 1, in
    // little-endian order.
    Buffer_Standard b(10, eBuffer_Wrap, 1);
    b.Seek(0, 8);
    RValue v = Real(0x0A0B0C0D);
    EXPECT_EQ(b.Write(eBuffer_U32, &v), 0);
    EXPECT_EQ(b.m_Position, 2);
    EXPECT_EQ(b.m_pData[8], 0x0D);
    EXPECT_EQ(b.m_pData[9], 0x0C);
    EXPECT_EQ(b.m_pData[0], 0x0B);
    EXPECT_EQ(b.m_pData[1], 0x0A);
    b.Seek(0, 8);
    EXPECT_EQ(ReadReal(b, eBuffer_U32), double(0x0A0B0C0D));

    // With alignment 4 the values go to 0, 4 and 8, and the third ends at 2 after one turn. The
    // phase of 10 mod 4 = 2 makes physical offset 2 logical offset 12, which is already aligned,
    // so no padding is added.
    Buffer_Standard a(10, eBuffer_Wrap, 4);
    RValue x = Real(7);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.Write(eBuffer_U32, &x), 0);
    EXPECT_EQ(a.m_Position, 2);
    EXPECT_EQ(a.m_WrapPhase, 2);
    EXPECT_EQ(a.Write(eBuffer_U32, &x), 0);
    EXPECT_EQ(a.m_Position, 6) << "the next value starts at 2 in the logical stream";
}

TEST(IBufferMinimal, Strings)
{
    Buffer_Standard b(8, eBuffer_Fixed, 1);
    RValue s = RValue_MakeUndefined();
    RValue_SetString(&s, "abc");
    // A string write stores four bytes, a text write three, and a number is refused with -1.
    EXPECT_EQ(b.Write(eBuffer_String, &s), 0);
    EXPECT_EQ(b.m_Position, 4);
    EXPECT_EQ(b.Write(eBuffer_Text, &s), 0);
    EXPECT_EQ(b.m_Position, 7);
    RValue n = Real(3);
    EXPECT_EQ(b.Write(eBuffer_String, &n), -1) << "not a string";

    Buffer_Standard w(4, eBuffer_Fixed, 1);
    // A null string writes the two bytes checked below and leaves m_Scratch undefined.
    EXPECT_EQ(w.WriteString(nullptr), 0);
    EXPECT_EQ(w.m_pData[0], 0x04);
    EXPECT_EQ(w.m_pData[1], 0);
    EXPECT_EQ(w.m_Scratch.kind, uint32_t(VALUE_UNDEFINED));

    // No terminator before the used size: the bytes up to it, position one past.
    char raw[3] = {'x', 'y', 'z'};
    // The buffer sits over the caller's three bytes, which hold no zero, so the read runs up to
    // the used size of 3.
    Buffer_Standard r(raw, 3, eBuffer_Fixed, 1, false);
    char* text = r.ReadString();
    EXPECT_STREQ(text, "xyz");
    EXPECT_EQ(r.m_Position, 4);
    MEM_FREE(text);
    EXPECT_EQ(r.ReadString(), nullptr) << "at the end";
    RValue_Release(&s);
}

TEST(IBufferMinimal, Seek)
{
    // Base 0 counts from the start, base 1 from the position, and base 2 back from the size. A
    // negative result clamps to 0 and base 2 cannot pass the size, but base 0 lets 50 stand, and
    // the write there then fails.
    Buffer_Standard b(10, eBuffer_Fixed, 1);
    b.Seek(0, 1);
    EXPECT_EQ(b.Seek(1, -3), 0);
    EXPECT_EQ(b.Seek(2, 3), 7);
    EXPECT_EQ(b.Seek(2, 30), 0);
    EXPECT_EQ(b.Seek(0, 50), 50);
    RValue v = Real(1);
    EXPECT_EQ(b.Write(eBuffer_S32, &v), -2);
    EXPECT_EQ(b.Seek(9, 3), 50) << "an unknown base changes nothing";

    Buffer_Standard w(10, eBuffer_Wrap, 4);
    EXPECT_EQ(w.Seek(1, -3), 7);
    EXPECT_EQ(w.m_WrapPhase, 2) << "(0 - 10) mod 4";
    EXPECT_EQ(w.Seek(1, 25), 2);
}

}  // namespace
