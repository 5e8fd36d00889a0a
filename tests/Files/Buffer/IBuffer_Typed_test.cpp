// Typed and raw access of IBuffer: alignment, the kinds at the end of the
// block, the data types, peek/poke, seek and the fast kind.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Buffer/BufferTestUtil.h"

using namespace buffertest;

namespace {

TEST(BufferLayout, AlignmentRoundsUpAndDataIsAligned)
{
    // A requested alignment of 1 or less gives 1. Larger values round up to the next power of two
    // with 1024 as the most, so 600 becomes 1024 and 5000 stays at 1024.
    struct {
        int32_t asked, got;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {3, 4}, {5, 8}, {600, 1024}, {1024, 1024}, {5000, 1024}};
    for (auto& c : cases) {
        Buffer_Standard b(24, eBuffer_Fixed, c.asked);
        EXPECT_EQ(b.m_Alignment, c.got) << c.asked;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.m_pData) % uintptr_t(c.got), 0u) << c.asked;
        // The raw block holds the 24 bytes plus one alignment of slack. This lets m_pData move
        // forward to an aligned address and still end inside the block, as the next two checks
        // confirm.
        EXPECT_EQ(b.m_BlockSize, 24 + c.got);
        EXPECT_GE(b.m_pData, static_cast<uint8_t*>(b.m_pRawBlock));
        EXPECT_LE(b.m_pData + 24, static_cast<uint8_t*>(b.m_pRawBlock) + b.m_BlockSize);
        EXPECT_EQ(b.m_UsedSize, 24);
        EXPECT_EQ(Bytes(b), std::vector<uint8_t>(24, 0)) << "zero-filled";
    }
    // A default-constructed buffer has no block at all, and later tests rely on it being a grow
    // buffer of size 0.
    IBuffer empty;
    EXPECT_EQ(empty.m_Kind, eBuffer_Grow);
    EXPECT_EQ(empty.m_Size, 0);
    EXPECT_EQ(empty.m_UsedSize, 0);
    EXPECT_EQ(empty.m_pData, nullptr);
}

TEST(BufferTyped, AlignedWriteSkipsPaddingAndReadsBack)
{
    Buffer_Standard b(16, eBuffer_Fixed, 4);
    // Filling with 0xAA makes padding visible, because bytes skipped by alignment keep this value
    // instead of being zeroed.
    memset(b.m_pData, 0xAA, 16);
    // The u8 lands at 0 and leaves the position at 1. The u32 then moves to the next multiple of
    // 4, so offsets 1 to 3 are skipped and the value is stored little-endian at 4 to 7.
    EXPECT_EQ(WriteReal(b, eBuffer_U8, 7), 0);
    EXPECT_EQ(WriteReal(b, eBuffer_U32, 0x01020304), 0);
    EXPECT_EQ(b.m_Position, 8);
    EXPECT_EQ(Bytes(b, 0, 8), (std::vector<uint8_t>{7, 0xAA, 0xAA, 0xAA, 4, 3, 2, 1}));
    b.Seek(0, 0);
    EXPECT_EQ(ReadReal(b, eBuffer_U8), 7);
    EXPECT_EQ(ReadReal(b, eBuffer_U32), double(0x01020304));
    EXPECT_EQ(b.m_Position, 8);
}

// Every numeric type: the bytes stored and the value read back.
TEST(BufferTyped, NumericTypesRoundTrip)
{
    // Each case gives the type, the real written, the exact bytes expected and the real read back.
    // For example, 258.9 as u8 stores 0x02, the low byte of 258, and 0x12345 as u16 keeps 0x2345.
    // 200 as s8 stores 0xC8, which reads back as -56, while 4e9 as s32 stores 0x80000000. f32
    // reads return the float-rounded value.
    struct {
        int32_t type;
        double in;
        std::vector<uint8_t> bytes;
        double out;
    } cases[] = {
        {eBuffer_U8, 255, {0xFF}, 255},
        {eBuffer_U8, -1, {0xFF}, 255},
        {eBuffer_U8, 258.9, {0x02}, 2},
        {eBuffer_S8, -1, {0xFF}, -1},
        {eBuffer_S8, 200, {0xC8}, -56},
        {eBuffer_U16, 65535, {0xFF, 0xFF}, 65535},
        {eBuffer_U16, 0x12345, {0x45, 0x23}, 0x2345},
        {eBuffer_S16, -32768, {0x00, 0x80}, -32768},
        {eBuffer_U32, 4000000000.0, {0x00, 0x28, 0x6B, 0xEE}, 4000000000.0},
        {eBuffer_S32, -5, {0xFB, 0xFF, 0xFF, 0xFF}, -5},
        {eBuffer_S32, 4000000000.0, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
        {eBuffer_F32, 1.5, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
        {eBuffer_F32, 0.1, {0xCD, 0xCC, 0xCC, 0x3D}, double(0.1f)},
        {eBuffer_F64, -2.25, {0, 0, 0, 0, 0, 0, 0x02, 0xC0}, -2.25},
        {eBuffer_Bool, 0.7, {1}, 1},
        {eBuffer_Bool, 0.2, {0}, 0},
    };
    for (auto& c : cases) {
        // With alignment 1 in a fresh buffer each value starts at offset 0, so the position after
        // the write equals the byte count of the type.
        Buffer_Standard b(8, eBuffer_Fixed, 1);
        ASSERT_EQ(WriteReal(b, c.type, c.in), 0) << c.type << " " << c.in;
        EXPECT_EQ(b.m_Position, int32_t(c.bytes.size()));
        EXPECT_EQ(Bytes(b, 0, int32_t(c.bytes.size())), c.bytes) << c.type << " " << c.in;
        b.Seek(0, 0);
        Value r;
        // Each numeric read in the table yields a real value.
        EXPECT_EQ(b.Read(c.type, r.p()), 0);
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL));
        EXPECT_EQ(r.v.val, c.out) << c.type << " " << c.in;
        Value p;
        // Peek takes an absolute offset, so it can be compared with the read that just consumed
        // the same bytes.
        b.Peek(0, c.type, p.p());
        EXPECT_EQ(p.v.val, c.out) << "peek gives what read gives";
    }
}

TEST(BufferTyped, U64KeepsAllEightBytesAsAnInt64)
{
    // The extremes, plus a value whose eight bytes all differ, show that no byte is lost or
    // reordered in a u64 slot.
    const int64_t cases[] = {5, -1, INT64_MAX, INT64_MIN, 0x0123456789ABCDEFll};
    for (int64_t x : cases) {
        Buffer_Standard b(8, eBuffer_Fixed, 8);
        Value in = Value::Int64(x);
        ASSERT_EQ(b.Write(eBuffer_U64, in.p()), 0);
        int64_t stored;
        // memcpy reads the eight stored bytes as they lie, so the check sees the raw bit pattern
        // rather than a converted value.
        memcpy(&stored, b.m_pData, 8);
        EXPECT_EQ(stored, x);
        b.Seek(0, 0);
        Value r;
        EXPECT_EQ(b.Read(eBuffer_U64, r.p()), 0);
        // A u64 read answers with a 64-bit integer value, not a real, which is why INT64_MIN and
        // -1 survive exactly.
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_INT64));
        EXPECT_EQ(r.v.v64, x) << "the payload holds the same eight bytes";
        Value p;
        b.Peek(0, eBuffer_U64, p.p());
        EXPECT_EQ(p.Kind(), uint32_t(VALUE_INT64));
        EXPECT_EQ(p.v.v64, x);
    }
    // A real is truncated to the 64-bit integer.
    Buffer_Standard b(8, eBuffer_Fixed, 1);
    // 5.9 goes in as a real and comes back as the integer 5.
    EXPECT_EQ(WriteReal(b, eBuffer_U64, 5.9), 0);
    b.Seek(0, 0);
    Value r;
    b.Read(eBuffer_U64, r.p());
    EXPECT_EQ(r.v.v64, 5);
}

TEST(BufferTyped, FixedBufferStopsAtTheEnd)
{
    // Four bytes hold exactly one u32, so the second write has no room, fails with -2, and leaves
    // the position at 4.
    Buffer_Standard b(4, eBuffer_Fixed, 1);
    EXPECT_EQ(WriteReal(b, eBuffer_U32, 1), 0);
    EXPECT_EQ(WriteReal(b, eBuffer_U32, 2), -2);
    EXPECT_EQ(b.m_Position, 4);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 0, 0, 0})) << "a failed write changes no byte";
    int rc;
    // At the end a read answers BUFFER_READ_END as its value and -1 as its code.
    EXPECT_EQ(ReadReal(b, eBuffer_U32, &rc), BUFFER_READ_END);
    EXPECT_EQ(rc, -1);

    // A value that does not fit in the bytes left fails without writing.
    b.Seek(0, 2);
    // From position 2 only two bytes are left for a four-byte value. Both the write and the read
    // fail, and neither moves the position.
    EXPECT_EQ(WriteReal(b, eBuffer_U32, 9), -2);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(ReadReal(b, eBuffer_U32, &rc), BUFFER_READ_END);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(b.m_Position, 2);

    // The vertex kind behaves the same.
    Buffer_Standard v(4, eBuffer_Vertex, 1);
    // Once the u32 fills the four bytes, even a one-byte write fails.
    EXPECT_EQ(WriteReal(v, eBuffer_U32, 1), 0);
    EXPECT_EQ(WriteReal(v, eBuffer_U8, 1), -2);
}

TEST(BufferTyped, FailedWriteKeepsTheAlignedPosition)
{
    Buffer_Standard b(8, eBuffer_Fixed, 4);
    b.Seek(0, 1);
    RValue s = RValue_MakeReal(1);
    // Writes of f16 and of an unknown type number such as 99 both answer -1, after the position
    // has already been rounded up from 1 to 4.
    EXPECT_EQ(b.Write(eBuffer_F16, &s), -1);
    EXPECT_EQ(b.m_Position, 4) << "aligned before the type was looked at";
    EXPECT_EQ(b.Write(99, &s), -1);
    b.Seek(0, 0);
    int rc;
    // An f16 read gives value 0 and code -1 yet moves the position by two bytes. An unknown read
    // type gives the same value and code.
    EXPECT_EQ(ReadReal(b, eBuffer_F16, &rc), 0);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(b.m_Position, 2) << "an f16 read consumes two bytes";
    EXPECT_EQ(ReadReal(b, 42, &rc), 0);
    EXPECT_EQ(rc, -1);
}

TEST(BufferTyped, GrowBufferDoublesUntilItFits)
{
    // Starting at 3, a u32 needs 7 bytes, so the size of 4 doubles once to 8.
    Buffer_Standard b(4, eBuffer_Grow, 1);
    b.Seek(0, 3);
    EXPECT_EQ(WriteReal(b, eBuffer_U32, 0x0A0B0C0D), 0);
    EXPECT_EQ(b.m_Size, 8);
    EXPECT_EQ(Bytes(b, 3, 4), (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A}));
    std::vector<int32_t> sizes;
    // Twenty u8 writes run from offset 7 to 26. The size doubles to 16 at the write to offset 8
    // and to 32 at offset 16, and sizes records each distinct size seen.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(WriteReal(b, eBuffer_U8, i), 0);
        if (sizes.empty() || sizes.back() != b.m_Size) sizes.push_back(b.m_Size);
    }
    EXPECT_EQ(sizes, (std::vector<int32_t>{8, 16, 32}));
    EXPECT_EQ(b.m_Position, 27);
    EXPECT_EQ(b.m_UsedSize, 27);
    EXPECT_EQ(b.m_pData[26], 19);

    // A seek past the end grows the buffer at the next write.
    Buffer_Standard g(4, eBuffer_Grow, 1);
    // A u8 at offset 50 needs 51 bytes, so the size of 4 doubles four times: 8, 16, 32, 64.
    g.Seek(0, 50);
    EXPECT_EQ(WriteReal(g, eBuffer_U8, 1), 0);
    EXPECT_EQ(g.m_Size, 64);
    EXPECT_EQ(g.m_pData[50], 1);
}

// Doubling from 0 never fits: a grow buffer without bytes starts from 1.
TEST(BufferTyped, GrowBufferOfSizeZeroGrowsToFit)
{
    IBuffer empty;
    // The u8 needs one byte, so the size becomes 1. The f64 at offset 1 then needs 9, so the size
    // doubles through 2, 4, 8 to 16, while the used size ends at 9.
    EXPECT_EQ(WriteReal(empty, eBuffer_U8, 3), 0);
    EXPECT_EQ(empty.m_Size, 1);
    EXPECT_EQ(WriteReal(empty, eBuffer_F64, 1.25), 0);
    EXPECT_EQ(empty.m_Size, 16);
    EXPECT_EQ(empty.m_UsedSize, 9);
    empty.Seek(0, 1);
    EXPECT_EQ(ReadReal(empty, eBuffer_F64), 1.25);

    Buffer_Standard resized(8, eBuffer_Grow, 4);
    // After Resize(0), the five letters of "hello" and the zero need six bytes, which the size
    // reaches by going 1, 2, 4, 8.
    resized.Resize(0);
    EXPECT_EQ(resized.WriteString("hello"), 0);
    EXPECT_EQ(resized.m_Size, 8);
    resized.Seek(0, 0);
    // ReadString returns a heap copy that the caller frees with MEM_FREE.
    char* text = resized.ReadString();
    EXPECT_STREQ(text, "hello");
    MEM_FREE(text);
}

TEST(BufferTyped, GrowthPastTheLargestBufferIsRefused)
{
    Buffer_Standard b(16, eBuffer_Grow, 1);
    // A u8 at INT32_MAX would need one byte beyond the int32 range. The write is refused and the
    // size stays 16.
    b.Seek(0, INT32_MAX);
    EXPECT_EQ(WriteReal(b, eBuffer_U8, 1), -2);
    EXPECT_EQ(b.m_Size, 16);
    // A u32 here would end two bytes past BUFFER_MAX_SIZE.
    b.Seek(0, BUFFER_MAX_SIZE - 2);
    EXPECT_EQ(WriteReal(b, eBuffer_U32, 1), -2) << "the doubled size would pass the limit";
    EXPECT_EQ(b.m_Size, 16);
    // A raw write at the same position writes nothing and reports a count of 0 rather than an
    // error code.
    EXPECT_EQ(b.WriteRaw("abcd", 4, 1), 0);
    EXPECT_EQ(b.m_Size, 16);
}

TEST(BufferTyped, WrapBufferStraddlesTheEnd)
{
    // In ten bytes starting at 8, the u32 puts its two low bytes at 8 and 9 and its two high bytes
    // at 0 and 1.
    Buffer_Standard b(10, eBuffer_Wrap, 1);
    b.Seek(0, 8);
    EXPECT_EQ(WriteReal(b, eBuffer_U32, 0x0A0B0C0D), 0);
    EXPECT_EQ(b.m_Position, 2);
    EXPECT_EQ(Bytes(b, 8, 2), (std::vector<uint8_t>{0x0D, 0x0C}));
    EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{0x0B, 0x0A}));
    b.Seek(0, 8);
    EXPECT_EQ(ReadReal(b, eBuffer_U32), double(0x0A0B0C0D));
    EXPECT_EQ(b.m_Position, 2);

    // With alignment 4 the phase keeps values aligned in the logical stream.
    Buffer_Standard a(10, eBuffer_Wrap, 4);
    // With alignment 4 the values go to 0, 4 and 8. The third crosses the end, so its zero high
    // bytes overwrite the first value's bytes at 0 and 1. m_WrapPhase then holds the logical
    // offset of physical byte 0 modulo 4, which is 10 mod 4 = 2.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(WriteReal(a, eBuffer_U32, i), 0);
    EXPECT_EQ(a.m_Position, 2);
    EXPECT_EQ(a.m_WrapPhase, 2);
    EXPECT_EQ(Bytes(a), (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 3, 0})) << "third value at 8, 9, 0, 1";
    // Physical position 2 is logical offset 12, a multiple of 4, so the fourth value goes there
    // without padding.
    EXPECT_EQ(WriteReal(a, eBuffer_U32, 4), 0);
    EXPECT_EQ(a.m_Position, 6) << "the fourth value starts at 2";
    EXPECT_EQ(a.m_pData[2], 4);

    // A string longer than the block goes round it: only the last turn stays.
    Buffer_Standard s(4, eBuffer_Wrap, 1);
    // Eight bytes go into a four-byte ring. "abcd" is written first and then overwritten by "efg"
    // and the zero, and the position returns to 8 mod 4 = 0.
    EXPECT_EQ(s.WriteString("abcdefg"), 0);  // 8 bytes with the zero
    EXPECT_EQ(s.m_Position, 0);
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{'e', 'f', 'g', 0}));
}

TEST(BufferTyped, StringsAndText)
{
    Buffer_Standard b(8, eBuffer_Fixed, 1);
    Value abc("abc");
    // A string write stores the text and its zero byte, four bytes here. A text write stores only
    // the three characters.
    EXPECT_EQ(b.Write(eBuffer_String, abc.p()), 0);
    EXPECT_EQ(b.m_Position, 4);
    EXPECT_EQ(b.Write(eBuffer_Text, abc.p()), 0);
    EXPECT_EQ(b.m_Position, 7);
    EXPECT_EQ(Bytes(b, 0, 7), (std::vector<uint8_t>{'a', 'b', 'c', 0, 'a', 'b', 'c'}));
    // Both types read up to the zero at offset 3 and consume it, so the position is 4 either way.
    for (int32_t type : {eBuffer_String, eBuffer_Text}) {
        b.Seek(0, 0);
        Value r;
        EXPECT_EQ(b.Read(type, r.p()), 0);
        EXPECT_EQ(r.Text(), "abc");
        EXPECT_EQ(b.m_Position, 4);
    }
    // Text with no zero byte before the used size runs to it.
    Value r;
    // From offset 4 the bytes are "abc" followed by the zero at 7 left by zero-filling, so the
    // position ends at 8.
    EXPECT_EQ(b.Read(eBuffer_String, r.p()), 0);
    EXPECT_EQ(r.Text(), "abc");
    // Lowering the used size to 6 stops the read after 'a' and 'b' at offsets 4 and 5, with no
    // zero found.
    b.m_UsedSize = 6;
    b.Seek(0, 4);
    EXPECT_EQ(b.Read(eBuffer_String, r.p()), 0);
    EXPECT_EQ(r.Text(), "ab");
    EXPECT_EQ(b.m_Position, 7) << "one past the used size";

    // A value that is not a string writes nothing.
    Value three(3.0);
    // The buffer still holds "abc" at 0, and both refused writes leave byte 0 as 'a'.
    b.Seek(0, 0);
    EXPECT_EQ(b.Write(eBuffer_String, three.p()), -1);
    EXPECT_EQ(b.Write(eBuffer_Text, three.p()), -1);
    EXPECT_EQ(b.m_pData[0], 'a');
}

TEST(BufferTyped, WriteStringOfNullAndReadString)
{
    Buffer_Standard b(4, eBuffer_Fixed, 1);
    // A null string writes the two bytes checked below, leaving two of the four bytes free, and
    // m_Scratch ends up undefined.
    EXPECT_EQ(b.WriteString(nullptr), 0);
    EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{0x04, 0x00}));
    EXPECT_EQ(b.m_Scratch.kind & KIND_MASK, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(b.WriteString("xyz"), -2) << "four bytes do not fit in the two left";
    b.Seek(0, 0);
    // Read back from 0, those bytes up to the zero come back as a copy the caller frees. At
    // position 4, the end, the result is nullptr.
    char* text = b.ReadString();
    EXPECT_STREQ(text, "\x04");
    MEM_FREE(text);
    b.Seek(0, 4);
    EXPECT_EQ(b.ReadString(), nullptr);
    EXPECT_EQ(b.m_Scratch.kind & KIND_MASK, uint32_t(VALUE_UNDEFINED));
}

TEST(BufferTyped, PeekAndPokeAtTheEdge)
{
    // In a fixed buffer of four bytes with alignment 4, a u16 poke at 3 would end at 5, so it is
    // dropped entirely.
    Buffer_Standard f(4, eBuffer_Fixed, 4);
    RValue v = RValue_MakeReal(0x1234);
    f.Poke(3, eBuffer_U16, &v);
    EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{0, 0, 0, 0})) << "does not fit: nothing";
    f.m_pData[3] = 9;
    Value r;
    // Peek answers 0 when the value does not fit. It reads an unaligned offset as given, so the u8
    // at 3 gives the 9 stored just above.
    f.Peek(3, eBuffer_U16, r.p());
    EXPECT_EQ(r.v.val, 0);
    f.Peek(3, eBuffer_U8, r.p());
    EXPECT_EQ(r.v.val, 9) << "no alignment for peek";
    // A negative offset peeks 0. Pokes at -1, of an f16, and of type 14 all change nothing, and
    // none of these calls moves the position.
    f.Peek(-1, eBuffer_U8, r.p());
    EXPECT_EQ(r.v.val, 0);
    f.Poke(-1, eBuffer_U8, &v);
    f.Poke(0, eBuffer_F16, &v);
    f.Poke(0, 14, &v);
    EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{0, 0, 0, 9}));
    EXPECT_EQ(f.m_Position, 0);

    Buffer_Standard w(4, eBuffer_Wrap, 1);
    // In a four-byte ring a u16 at 3 stores its low byte 0x34 at 3 and its high byte 0x12 at 0.
    w.Poke(3, eBuffer_U16, &v);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x12, 0, 0, 0x34}));
    w.Peek(3, eBuffer_U16, r.p());
    EXPECT_EQ(r.v.val, 0x1234);
    w.Peek(7, eBuffer_U16, r.p());
    EXPECT_EQ(r.v.val, 0x1234) << "the offset is taken modulo the size";
    // Peeks and pokes leave both the position and the phase as they were.
    EXPECT_EQ(w.m_Position, 0);
    EXPECT_EQ(w.m_WrapPhase, 0);

    // Grow buffers do not grow on a poke.
    Buffer_Standard g(2, eBuffer_Grow, 1);
    // A u32 at 1 needs 5 bytes of a two-byte grow buffer, and the poke is dropped instead of
    // growing.
    g.Poke(1, eBuffer_U32, &v);
    EXPECT_EQ(g.m_Size, 2);
    EXPECT_EQ(Bytes(g), (std::vector<uint8_t>{0, 0}));

    // Peeked strings answer as a read would, without moving.
    Buffer_Standard s(8, eBuffer_Fixed, 1);
    Value hi("hi");
    // The poked string takes offsets 2 to 4 with its zero. A peek at 8, the end of this fixed
    // buffer, replaces the text in r with a real.
    s.Poke(2, eBuffer_String, hi.p());
    s.Peek(2, eBuffer_String, r.p());
    EXPECT_EQ(r.Text(), "hi");
    s.Peek(8, eBuffer_String, r.p());
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL));
}

// A poke of a u32 stores what a write stores, values from 2^31 on included
// (read as a signed int32 they would become 0x80000000).
TEST(BufferTyped, PokeU32StoresTheUnsignedValue)
{
    Buffer_Standard b(8, eBuffer_Fixed, 1);
    RValue v = RValue_MakeReal(4000000000.0);
    // The poke at 0 and the write at position 0 both store 4e9 at offset 0, and the second poke
    // stores it at 4, so the two four-byte groups must match.
    b.Poke(0, eBuffer_U32, &v);
    EXPECT_EQ(b.Write(eBuffer_U32, &v), 0);  // at position 0 as well: compare by offset
    b.Poke(4, eBuffer_U32, &v);
    EXPECT_EQ(Bytes(b, 0, 4), Bytes(b, 4, 4));
    Value r;
    b.Peek(4, eBuffer_U32, r.p());
    // A u32 peek at offset 4 gives back the full unsigned value.
    EXPECT_EQ(r.v.val, 4000000000.0);
    EXPECT_EQ(b.m_UsedSize, 8);
}

TEST(BufferTyped, Seek)
{
    Buffer_Standard b(10, eBuffer_Fixed, 1);
    // Here base 0 counts from the start, 1 from the position, and 2 back from the size. From
    // position 1, -3 clamps to 0; 10 - 3 is 7; 10 - (-3) = 13 clamps to 10; and 10 - 30 clamps to
    // 0.
    b.Seek(0, 1);
    EXPECT_EQ(b.Seek(1, -3), 0);
    EXPECT_EQ(b.Seek(2, 3), 7);
    EXPECT_EQ(b.Seek(2, -3), 10);
    EXPECT_EQ(b.Seek(2, 30), 0);
    // Base 0 clamps a negative offset to 0 but lets an absolute 50 stand past the size, and the
    // write there fails with -2.
    EXPECT_EQ(b.Seek(0, -4), 0);
    EXPECT_EQ(b.Seek(0, 50), 50);
    EXPECT_EQ(WriteReal(b, eBuffer_U8, 1), -2);
    EXPECT_EQ(b.Seek(7, 3), 50) << "an unknown base changes nothing";
    // The sum of two int32s stops at the end of the range.
    b.Seek(0, INT32_MAX - 1);
    // (INT32_MAX - 1) + INT32_MAX would overflow int32, so the result saturates at INT32_MAX and a
    // read there fails with code -1.
    EXPECT_EQ(b.Seek(1, INT32_MAX), INT32_MAX);
    int rc;
    ReadReal(b, eBuffer_U8, &rc);
    EXPECT_EQ(rc, -1);

    Buffer_Standard w(10, eBuffer_Wrap, 4);
    EXPECT_EQ(w.Seek(1, -3), 7);
    EXPECT_EQ(w.m_WrapPhase, 2) << "(0 - 10) mod 4";
    // From 7, adding 25 gives 32, which lands on 32 mod 10 = 2, and the phase ends at 0.
    EXPECT_EQ(w.Seek(1, 25), 2);
    EXPECT_EQ(w.m_WrapPhase, 0) << "two turns forward";
    // INT32_MIN from position 2 lands on 4, the floored remainder of 2 + INT32_MIN divided by 10.
    // The phase must still lie in 0 to 3.
    EXPECT_EQ(w.Seek(1, INT32_MIN), 4);
    EXPECT_GE(w.m_WrapPhase, 0);
    EXPECT_LT(w.m_WrapPhase, 4);
}

// A wrap buffer whose size became 0 cannot wrap.
TEST(BufferTyped, EmptyWrapBufferDoesNothing)
{
    // After Resize(0) the ring has no bytes. Writes fail with -2, reads give the end marker, seeks
    // stay at 0, raw transfers count 0, and peek and poke do nothing.
    Buffer_Standard w(8, eBuffer_Wrap, 1);
    w.Resize(0);
    EXPECT_EQ(w.m_Size, 0);
    EXPECT_EQ(WriteReal(w, eBuffer_U8, 1), -2);
    int rc;
    EXPECT_EQ(ReadReal(w, eBuffer_U8, &rc), BUFFER_READ_END);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(w.Seek(1, 5), 0);
    EXPECT_EQ(w.WriteRaw("ab", 1, 2), 0);
    char out[2];
    EXPECT_EQ(w.ReadRaw(out, 1, 2), 0);
    RValue v = RValue_MakeReal(1);
    w.Poke(0, eBuffer_U8, &v);
    Value r;
    w.Peek(0, eBuffer_U8, r.p());
    EXPECT_EQ(r.v.val, 0);
}

TEST(BufferFast, OneByteValuesOnly)
{
    // A fast buffer handles only u8, so u16, s8 and string calls answer -4. Its alignment of 8
    // adds no padding, since the two u8 writes land at 0 and 1, and 0x1FF keeps only its low byte
    // 0xFF.
    Buffer_Fast b(2, eBuffer_Fast, 8);
    RValue v = RValue_MakeReal(0x1FF);
    EXPECT_EQ(b.Write(eBuffer_U16, &v), -4);
    EXPECT_EQ(b.Write(eBuffer_U8, &v), 0);
    EXPECT_EQ(b.Write(eBuffer_U8, &v), 0);
    EXPECT_EQ(b.Write(eBuffer_U8, &v), -2);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(b.WriteString("x"), -4);
    b.Seek(0, 0);
    int rc;
    EXPECT_EQ(ReadReal(b, eBuffer_U8, &rc), 255);
    // The failed s8 read consumes nothing, so the next u8 still reads the byte at offset 1.
    EXPECT_EQ(ReadReal(b, eBuffer_S8, &rc), 0);
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(ReadReal(b, eBuffer_U8, &rc), 255);
    // Past the end a fast read returns 0 with code -2, rather than BUFFER_READ_END with -1.
    EXPECT_EQ(ReadReal(b, eBuffer_U8, &rc), 0) << "no end marker from a fast buffer";
    EXPECT_EQ(rc, -2);
    EXPECT_EQ(b.ReadString(), nullptr);

    RValue seven = RValue_MakeReal(7);
    // Only the u8 poke inside the two bytes takes effect. Offset 2 is past the end, and the u32
    // poke is not applied.
    b.Poke(1, eBuffer_U8, &seven);
    b.Poke(2, eBuffer_U8, &seven);
    b.Poke(0, eBuffer_U32, &seven);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFF, 7}));
    Value r;
    b.Peek(1, eBuffer_U8, r.p());
    EXPECT_EQ(r.v.val, 7);
    b.Peek(2, eBuffer_U8, r.p());
    EXPECT_EQ(r.v.val, 0);
}

TEST(BufferRaw, EachKindAtTheEnd)
{
    const char data[] = "0123456789";

    Buffer_Standard fixed(4, eBuffer_Fixed, 4);
    fixed.Seek(0, 1);
    // The two counts multiply to the bytes asked, 2 × 3 = 6. From position 1, unaligned, this is
    // cut to the 3 bytes left, and the number of bytes written is returned.
    EXPECT_EQ(fixed.WriteRaw(data, 2, 3), 3) << "cut to the bytes left, no alignment";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.m_pData) + 1, 3), "012");
    EXPECT_EQ(fixed.m_Position, 4);
    EXPECT_EQ(fixed.WriteRaw(data, 1, 1), 0);

    Buffer_Standard grow(4, eBuffer_Grow, 1);
    grow.Seek(0, 3);
    // From 3, six bytes end at 9, and the size becomes exactly 9 instead of the 16 that doubling
    // would reach.
    EXPECT_EQ(grow.WriteRaw(data, 1, 6), 6);
    EXPECT_EQ(grow.m_Size, 9) << "raw writes grow to exactly what they need";
    EXPECT_EQ(grow.m_UsedSize, 9);

    Buffer_Standard wrap(4, eBuffer_Wrap, 1);
    wrap.Seek(0, 2);
    // Two bytes from 2 end exactly at the size. The next three bytes then start at offset 0, so
    // '2', '3' and '4' overwrite 0 to 2.
    EXPECT_EQ(wrap.WriteRaw(data, 1, 2), 2);
    EXPECT_EQ(wrap.m_Position, 4) << "fits before the end: may equal the size";
    EXPECT_EQ(wrap.WriteRaw(data + 2, 1, 3), 3);
    EXPECT_EQ(wrap.m_Position, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.m_pData), 4), "2341");
    // Ten bytes from 3 visit 3, 0, 1, 2, 3, 0, 1, 2, 3, 0. The last turn leaves '9', '6', '7',
    // '8', and the position is 13 mod 4 = 1.
    EXPECT_EQ(wrap.WriteRaw(data, 1, 10), 10) << "more than the size: earlier bytes overwritten";
    EXPECT_EQ(wrap.m_Position, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.m_pData), 4), "9678");

    char out[12] = {};
    wrap.Seek(0, 3);
    // Ten bytes read from 3 follow the same cycle over "9678", giving 8 9 6 7 repeated.
    EXPECT_EQ(wrap.ReadRaw(out, 1, 10), 10) << "a wrap read goes round as often as it needs";
    EXPECT_EQ(std::string(out, 10), "8967896789");
    EXPECT_EQ(wrap.m_Position, 1);

    memset(out, 0, sizeof out);
    grow.Seek(0, 7);
    // From 7, the size of 9 leaves two of the twelve bytes asked. After that a read returns 0.
    EXPECT_EQ(grow.ReadRaw(out, 4, 3), 2) << "bounded by the size";
    EXPECT_EQ(grow.m_Position, 9);
    EXPECT_EQ(grow.ReadRaw(out, 1, 1), 0);
}

// The product of item size and count is taken in 64 bits: an int32 product
// of 65536 x 65536 would be 0, of 65537 x 65537 a small count.
TEST(BufferRaw, OverflowingAndNegativeCountsAreRefused)
{
    Buffer_Standard b(16, eBuffer_Grow, 1);
    char data[16] = {};
    // Each refused call reports 0 and moves nothing. This covers products too large for any
    // buffer, negative sizes or counts even when their product is positive, and a null source.
    EXPECT_EQ(b.WriteRaw(data, 65536, 65536), 0);
    EXPECT_EQ(b.WriteRaw(data, 65537, 65537), 0);
    EXPECT_EQ(b.WriteRaw(data, -4, -4), 0) << "two negatives make no count";
    EXPECT_EQ(b.WriteRaw(data, 4, -1), 0);
    EXPECT_EQ(b.WriteRaw(nullptr, 1, 1), 0);
    EXPECT_EQ(b.ReadRaw(data, 65536, 65536), 0);
    EXPECT_EQ(b.ReadRaw(data, -4, -4), 0);
    EXPECT_EQ(b.m_Size, 16);
    EXPECT_EQ(b.m_Position, 0);
}

// Bytes taken from the buffer's own block survive the growth they cause.
TEST(BufferRaw, WritingFromTheOwnBlockWhileGrowing)
{
    Buffer_Standard b(256, eBuffer_Grow, 1);
    for (int i = 0; i < 256; ++i) b.m_pData[i] = uint8_t(i);
    b.Seek(0, 256);
    // The first 256 bytes of the block are written onto its end, which forces growth from 256 to
    // 512 while the source still points into the block being grown. The result must still read 0
    // to 255 twice.
    EXPECT_EQ(b.WriteRaw(b.m_pData, 1, 256), 256);
    ASSERT_EQ(b.m_Size, 512);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(b.m_pData[i], uint8_t(i)) << i;

    Buffer_Standard s(200, eBuffer_Grow, 1);
    // The 199 'q' bytes and the zero at 199 from zero-filling form a 199-character string. Written
    // with its zero from 200, it needs 400 bytes, which doubling reaches exactly.
    memset(s.m_pData, 'q', 199);
    s.Seek(0, 200);
    EXPECT_EQ(s.WriteString(reinterpret_cast<const char*>(s.m_pData)), 0);
    EXPECT_EQ(s.m_Size, 400);
    EXPECT_EQ(s.m_pData[398], 'q');
    EXPECT_EQ(s.m_pData[399], 0);
}

TEST(BufferResize, KeepsBytesMovesThePositionAndRefusesBadSizes)
{
    Buffer_Standard b(8, eBuffer_Fixed, 4);
    for (int i = 0; i < 8; ++i) b.m_pData[i] = uint8_t(i + 1);
    b.Seek(0, 8);
    // Resize returns the size in force afterwards, both when it succeeds and when it refuses.
    EXPECT_EQ(b.Resize(8), 8);
    EXPECT_EQ(b.m_Position, 0) << "a position at the new size goes back to 0";
    b.Seek(0, 6);
    // Growing to 12 copies the eight bytes and zero-fills the four new ones. It keeps position 6
    // because 6 is below the new size, and m_pData is aligned to 4 again.
    EXPECT_EQ(b.Resize(12), 12);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    EXPECT_EQ(b.m_Position, 6);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.m_pData) % 4, 0u);
    // Shrinking to 3 cuts the used size to 3 and resets position 6, which lies past the new size.
    EXPECT_EQ(b.Resize(3), 3);
    EXPECT_EQ(b.m_Position, 0);
    EXPECT_EQ(b.m_UsedSize, 3);

    // A negative size or one past the largest buffer is refused.
    EXPECT_EQ(b.Resize(-1), 3);
    EXPECT_EQ(b.Resize(INT32_MIN), 3);
    EXPECT_EQ(b.Resize(INT32_MAX), 3);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3}));

    // A buffer over caller memory owns its new block.
    uint8_t mine[4] = {9, 8, 7, 6};
    // The buffer is built over the caller's four-byte array. After Resize it owns a new block that
    // holds the four old bytes and two zeros.
    Buffer_Standard c(mine, 4, eBuffer_Fixed, 1, false);
    EXPECT_EQ(c.Resize(6), 6);
    EXPECT_TRUE(c.m_OwnsMemory);
    EXPECT_EQ(Bytes(c), (std::vector<uint8_t>{9, 8, 7, 6, 0, 0}));
}

}  // namespace
