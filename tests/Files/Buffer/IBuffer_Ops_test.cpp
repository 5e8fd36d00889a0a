// The whole-buffer operations: save and load, base64, digests, copy, fill and
// the pixel rows of the surface exchange.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Buffer/BufferTestUtil.h"

using namespace buffertest;

namespace {

// A fresh save area and bundle in a temporary folder.
class BufferFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/buffer_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        save = root + "/save/";
        bundle = root + "/bundle/";
        mkdir(save.c_str(), 0775);
        mkdir(bundle.c_str(), 0775);
        LoadSave_SetPaths(save.c_str(), bundle.c_str());
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    // Returns void because ASSERT_NE needs that, and a failure leaves this helper but not the
    // calling test. Mode "wb" replaces an older file, and closing it flushes the bytes before a
    // test loads them.
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // Gives the text "<missing>" for a file that can't be opened, so a test that expects "" proves
    // that an empty file was really made. Bytes are appended by count, so zero bytes in the file
    // are kept.
    static std::string ReadFile(const std::string& path)
    {
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) return "<missing>";
        std::string out;
        char chunk[256];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
        fclose(f);
        return out;
    }
    // The save and bundle paths end in a slash, so tests build a file's path by appending its name
    // directly.
    std::string root, save, bundle;
};

// Writes straight into the block, so neither the position nor m_UsedSize changes. Values wrap at
// 256 (byte 159 becomes 0), but any 256 bytes in a row are all different, so a shifted copy shows
// up.
void FillCounting(IBuffer& b)
{
    for (int32_t i = 0; i < b.m_Size; ++i) b.m_pData[i] = uint8_t('a' + i);
}

TEST_F(BufferFiles, SaveClampsTheRegionToTheBuffer)
{
    Buffer_Standard b(10, eBuffer_Fixed, 1);
    FillCounting(b);
    // With ten bytes, offset 20 is pulled back to the last byte and gives "j", while offset -3 is
    // raised to 0 and the size stays 2, giving "ab". A size of -1 means up to the end. All cases
    // write the same file, and the ten-byte one comes first, so the shorter results also prove
    // that a save replaces the old contents whole.
    struct {
        int32_t offset, size;
        std::string file;
    } cases[] = {
        {0, -1, "abcdefghij"}, {8, 5, "ij"}, {20, 5, "j"}, {-3, 2, "ab"}, {4, 0, ""}, {2, 3, "cde"},
    };
    for (auto& c : cases) {
        EXPECT_TRUE(b.Save("out.bin", c.offset, c.size));
        EXPECT_EQ(ReadFile(save + "out.bin"), c.file) << c.offset << "," << c.size;
    }
    // Folders are made on the way; a wrap buffer saves the straight slice.
    Buffer_Standard w(4, eBuffer_Wrap, 1);
    FillCounting(w);
    // Two bytes remain after offset 2 of "abcd", so the asked size of 4 is cut to "cd"; reading
    // round the end would have given "cdab".
    EXPECT_TRUE(w.Save("deep/er/w.bin", 2, 4));
    EXPECT_EQ(ReadFile(save + "deep/er/w.bin"), "cd");
    // A buffer without bytes saves an empty file.
    IBuffer empty;
    EXPECT_TRUE(empty.Save("empty.bin", 0, -1));
    EXPECT_EQ(ReadFile(save + "empty.bin"), "");
}

TEST_F(BufferFiles, LoadPlacesTheFileByKind)
{
    WriteFile(save + "six.bin", "ABCDEF");

    Buffer_Standard fixed(4, eBuffer_Fixed, 1);
    EXPECT_TRUE(fixed.Load("six.bin", 0, -1, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.m_pData), 4), "ABCD");

    Buffer_Standard grow(4, eBuffer_Grow, 1);
    EXPECT_TRUE(grow.Load("six.bin", 0, -1, 0));
    EXPECT_EQ(grow.m_Size, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow.m_pData), 6), "ABCDEF");

    Buffer_Standard wrap(4, eBuffer_Wrap, 1);
    wrap.Seek(0, 1);
    // From offset 2 the six bytes go to 2, 3, 0, 1, 2, 3, so E and F overwrite A and B and the
    // buffer ends as "CDEF".
    EXPECT_TRUE(wrap.Load("six.bin", 0, -1, 2));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.m_pData), 4), "CDEF");
    EXPECT_EQ(wrap.m_Position, 1) << "a load never moves the position";

    // Partial loads, and an offset past a fixed buffer's end.
    Buffer_Standard part(8, eBuffer_Fixed, 1);
    // The arguments are the offset in the file, the size and then the offset in the buffer. From
    // file offset 4 just "EF" is left, so the size 10 is cut to 2 and the bytes land at 1 and 2.
    EXPECT_TRUE(part.Load("six.bin", 4, 10, 1));
    EXPECT_EQ(Bytes(part, 0, 4), (std::vector<uint8_t>{0, 'E', 'F', 0}));
    // Offset 8 is the end of this eight-byte buffer, so there is no room for a byte. The load
    // still reports success, because the file was found.
    EXPECT_TRUE(part.Load("six.bin", 0, -1, 8));
    EXPECT_EQ(Bytes(part, 0, 4), (std::vector<uint8_t>{0, 'E', 'F', 0}));

    // A buffer without bytes grows to take the file.
    IBuffer empty;
    EXPECT_TRUE(empty.Load("six.bin", 0, -1, 0));
    EXPECT_EQ(empty.m_Size, 6);
    EXPECT_EQ(empty.m_UsedSize, 6);
}

TEST_F(BufferFiles, LoadLooksInTheSaveAreaThenTheBundle)
{
    WriteFile(bundle + "b.bin", "bundle");
    Buffer_Standard b(6, eBuffer_Fixed, 1);
    EXPECT_TRUE(b.Load("b.bin", 0, -1, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.m_pData), 6), "bundle");
    // The bundle's copy stays in place, so this second load shows that the save area wins when
    // both hold the name.
    WriteFile(save + "b.bin", "saved!");
    EXPECT_TRUE(b.Load("b.bin", 0, -1, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.m_pData), 6), "saved!");

    // Web addresses and missing files fail without touching the buffer; an
    // empty file loads nothing and succeeds.
    EXPECT_FALSE(b.Load("http://example.invalid/b.bin", 0, -1, 0));
    EXPECT_FALSE(b.Load("https://example.invalid/b.bin", 0, -1, 0));
    EXPECT_FALSE(b.Load("missing.bin", 0, -1, 0));
    EXPECT_FALSE(b.Load(nullptr, 0, -1, 0));
    WriteFile(save + "empty.bin", "");
    EXPECT_TRUE(b.Load("empty.bin", 0, -1, 0));
    // This one check covers the four failed loads and the empty file together, since "saved!" was
    // the last text loaded before them.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.m_pData), 6), "saved!");
}

// A load places the file's bytes exactly as a copy of the whole file's bytes
// would (CopyMemoryToBuffer with the load's region): for every kind, with
// the region's offset and size and the destination offset each before,
// inside and past their ends.
TEST_F(BufferFiles, LoadPlacesBytesAsTheCopyRulesDo)
{
    const std::string file = "0123456789";
    WriteFile(save + "ten.bin", file);
    const int sizes[] = {0, 4, 10, 16};
    const int kinds[] = {eBuffer_Fixed, eBuffer_Grow, eBuffer_Wrap, eBuffer_Fast};
    const int sourceOffsets[] = {-2, 0, 3, 9, 10, 40};
    const int regionSizes[] = {-1, 0, 1, 5, 10, 25};
    const int destOffsets[] = {-1, 0, 2, 9, 16, 30};
    for (int kind : kinds)
        for (int size : sizes)
            for (int so : sourceOffsets)
                for (int n : regionSizes)
                    for (int d : destOffsets) {
                        SCOPED_TRACE(testing::Message() << "kind " << kind << " size " << size << " load(" << so
                                                        << ", " << n << ", " << d << ")");
                        // Both buffers are built anew for each case, so growth in one case can't
                        // affect the next. They start with the same letters while the file holds
                        // digits, which makes bytes that should stay untouched part of the
                        // comparison. The fill runs to m_Size, the size the buffer really has.
                        Buffer_Standard loaded(size, kind, 1), copied(size, kind, 1);
                        for (Buffer_Standard* b : {&loaded, &copied})
                            for (int32_t i = 0; i < b->m_Size; ++i) b->m_pData[i] = uint8_t('a' + i);
                        // The load must succeed even where the copy has no room and returns -1, as
                        // with a fixed buffer of 4 and destination 16. The copy's result is
                        // therefore ignored, and the two buffers' sizes and bytes are compared
                        // instead.
                        ASSERT_TRUE(loaded.Load("ten.bin", so, n, d));
                        IBuffer::CopyMemoryToBuffer(&copied, file.data(), int32_t(file.size()), so, n, d,
                                                    copied.CanGrow(), kind == eBuffer_Wrap, false);
                        ASSERT_EQ(loaded.m_Size, copied.m_Size);
                        ASSERT_EQ(loaded.m_UsedSize, copied.m_UsedSize);
                        ASSERT_EQ(Bytes(loaded, 0, loaded.m_Size), Bytes(copied, 0, copied.m_Size));
                    }
}

// Loading a file costs about the file's size: its bytes are read into the
// buffer's own block, and a part of a file costs only that part.
TEST_F(BufferFiles, LoadingAFileCostsAboutItsSize)
{
    const int64_t size = 32ll << 20;
    {
        // The inner scope frees this 32 MiB string before the measuring starts. The first byte of
        // each 4096-byte page holds the low eight bits of the page number, so a load from a wrong
        // offset is noticed.
        std::string bytes(size_t(size), '\0');
        for (size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = char(i >> 12);
        WriteFile(save + "big.bin", bytes);
    }
    MemoryStats before{}, after{};
    MemoryManager::GetStats(before);
    // The peak is restarted right after the baseline is read, so peakBytes minus the earlier
    // totalBytes is the most extra memory the load held at one time. A high mark left by earlier
    // work would otherwise be counted.
    MemoryManager::ResetPeak();
    IBuffer* whole = new Buffer_Standard();
    ASSERT_TRUE(whole->Load("big.bin", 0, -1, 0));
    MemoryManager::GetStats(after);
    EXPECT_EQ(whole->m_Size, size);
    // Page 300 is marked 300 - 256 = 44. The page picked here must have a mark below 128: m_pData
    // is unsigned, and where char is signed a larger mark would compare as a negative number.
    EXPECT_EQ(whole->m_pData[4096 * 300], char(300));
    // The slack is 1 MiB, so a second temporary copy of the file, about 64 MiB in all, would fail
    // here.
    EXPECT_LT(after.peakBytes - before.totalBytes, size + (1 << 20)) << "the whole file";
    // Freed before the next baseline is taken. Freed later, its 32 MiB would drop out of the total
    // during the measurement and could hide memory used by the partial load.
    delete whole;

    MemoryManager::GetStats(before);
    MemoryManager::ResetPeak();
    Buffer_Standard part(1, eBuffer_Grow, 1);
    ASSERT_TRUE(part.Load("big.bin", 4096 * 5, 1 << 20, 0));
    MemoryManager::GetStats(after);
    EXPECT_EQ(part.m_Size, 1 << 20);
    EXPECT_EQ(part.m_pData[0], char(5));
    EXPECT_LT(after.peakBytes - before.totalBytes, (1 << 20) + (256 << 10)) << "a mebibyte of it";
}

TEST(BufferBase64, EncodeRegions)
{
    Buffer_Standard b(4, eBuffer_Fixed, 1);
    memcpy(b.m_pData, "catz", 4);
    Value r;
    b.Base64Encode(r.p(), 0, 3);
    EXPECT_EQ(r.Text(), "Y2F0");
    b.Base64Encode(r.p(), 0, 1);
    EXPECT_EQ(r.Text(), "Yw==");
    b.Base64Encode(r.p(), 2, -1);
    EXPECT_EQ(r.Text(), "dHo=");
    // Offset 9 is pulled back to 3, the last byte, and the size is cut to 1, so "z" alone is
    // encoded. This is the same clamping as in Save.
    b.Base64Encode(r.p(), 9, 9);
    EXPECT_EQ(r.Text(), "eg==") << "clamped to the last byte";
    b.Base64Encode(r.p(), 0, 0);
    EXPECT_EQ(r.Text(), "");
    IBuffer empty;
    empty.Base64Encode(r.p(), 0, -1);
    EXPECT_EQ(r.Text(), "");
}

TEST(BufferBase64, DecodePutsTheBytesAndFourZeros)
{
    IBuffer fresh;
    EXPECT_TRUE(fresh.Base64Decode("Y2F0", 0, -1));
    // The size follows from the text's length and not from the bytes decoded: 4 characters * 3 / 4
    // + 4 = 7. The nine characters of the next text give 6 + 4 = 10, although decoding stops after
    // three bytes there and the rest is zero.
    EXPECT_EQ(fresh.m_Size, 7);
    EXPECT_EQ(Bytes(fresh), (std::vector<uint8_t>{'c', 'a', 't', 0, 0, 0, 0}));

    // Decoding stops at the first character outside the alphabet.
    IBuffer stop;
    EXPECT_TRUE(stop.Base64Decode("Y2F0 Y2F0", 0, -1));
    EXPECT_EQ(stop.m_Size, 10);
    EXPECT_EQ(Bytes(stop), (std::vector<uint8_t>{'c', 'a', 't', 0, 0, 0, 0, 0, 0, 0}));

    // Into a fixed buffer: cut at its end, at the given offset.
    Buffer_Standard fixed(5, eBuffer_Fixed, 1);
    memset(fixed.m_pData, 0xEE, 5);
    EXPECT_TRUE(fixed.Base64Decode("Y2F0", 3, -1));
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 'c', 'a'}));
    // The size counts decoded bytes, not characters: 2 places 'c' and 'a' at 1 and 2 and leaves
    // the bytes from the decode before at 3 and 4.
    EXPECT_TRUE(fixed.Base64Decode("Y2F0", 1, 2));
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0xEE, 'c', 'a', 'c', 'a'}));
    EXPECT_FALSE(fixed.Base64Decode(nullptr, 0, -1));

    // Into a wrap buffer: round the end.
    Buffer_Standard wrap(4, eBuffer_Wrap, 1);
    // The three bytes go to 2, 3 and 0. The size of 3 keeps the zeros after them out, and byte 1
    // is zero from the start.
    EXPECT_TRUE(wrap.Base64Decode("Y2F0", 2, 3));
    EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{'t', 0, 'c', 'a'}));
}

// Digests the bytes without any buffer, so the region tests can name the exact bytes a region
// should cover. The text needs 33 characters: 32 hex digits and the terminator. The context must
// be finished before its text is taken.
std::string Md5Of(const std::string& bytes)
{
    MD5Context c;
    MD5_Init(&c);
    MD5_Update(&c, bytes.data(), bytes.size());
    MD5_Final(&c);
    char text[33];
    MD5_DigestText(&c, text);
    return text;
}

TEST(BufferDigest, RegionsAndTexts)
{
    Buffer_Standard b(3, eBuffer_Fixed, 1);
    memcpy(b.m_pData, "abc", 3);
    Value r;
    b.MD5(r.p(), 0, -1);
    EXPECT_EQ(r.Text(), "900150983cd24fb0d6963f7d28e17f72");
    b.SHA1(r.p(), 0, -1);
    EXPECT_EQ(r.Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    b.MD5(r.p(), 1, 0);
    EXPECT_EQ(r.Text(), "d41d8cd98f00b204e9800998ecf8427e") << "an empty region digests no bytes";
    // Offset 7 is clamped to the last byte and the size to 1, so the digest is that of "c".
    b.MD5(r.p(), 7, 100);
    EXPECT_EQ(r.Text(), Md5Of("c"));
    b.SHA1(r.p(), -5, 2);
    EXPECT_EQ(r.Text().size(), 40u);

    // A wrap region runs round the end as often as it needs.
    Buffer_Standard w(4, eBuffer_Wrap, 1);
    memcpy(w.m_pData, "wxyz", 4);
    w.MD5(r.p(), 2, 6);
    EXPECT_EQ(r.Text(), Md5Of("yzwxyz"));
    // A negative offset counts back from the end in a wrap buffer: -2 is 2 modulo 4, so the region
    // reads y, z and then w.
    w.MD5(r.p(), -2, 3);
    EXPECT_EQ(r.Text(), Md5Of("yzw"));

    // A buffer of size 0 sets no result.
    IBuffer empty;
    // Starts with a known number, so a result written by either digest would show as a changed
    // kind or value. A caller must put its own default in the result first. Base64Encode differs
    // here: for a buffer without bytes it sets an empty text.
    Value untouched(42.0);
    empty.MD5(untouched.p(), 0, -1);
    empty.SHA1(untouched.p(), 0, -1);
    EXPECT_EQ(untouched.Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(untouched.v.val, 42.0);
}

TEST(BufferCopy, PlacementRules)
{
    Buffer_Standard src(8, eBuffer_Fixed, 1);
    FillCounting(src);

    Buffer_Standard small(4, eBuffer_Fixed, 1);
    src.Copy(0, 8, &small, 2);
    EXPECT_EQ(Bytes(small), (std::vector<uint8_t>{0, 0, 'a', 'b'}));

    Buffer_Standard grow(2, eBuffer_Grow, 1);
    src.Copy(6, -1, &grow, 3);
    EXPECT_EQ(grow.m_Size, 5) << "grows to exactly what the copy needs";
    EXPECT_EQ(Bytes(grow), (std::vector<uint8_t>{0, 0, 0, 'g', 'h'}));

    Buffer_Standard wrap(4, eBuffer_Wrap, 1);
    wrap.Seek(0, 1);
    src.Copy(0, 6, &wrap, 3);
    EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{'f', 'c', 'd', 'e'})) << "a..f went to 3, 0, 1, 2, 3, 0";
    EXPECT_EQ(wrap.m_Position, 1);

    // A wrapping source is read round its end.
    Buffer_Standard ring(3, eBuffer_Wrap, 1);
    memcpy(ring.m_pData, "xyz", 3);
    Buffer_Standard out(8, eBuffer_Fixed, 1);
    // A wrap source doesn't cut the size to its own length: seven bytes are read from a ring of
    // three, starting at 'z'.
    ring.Copy(2, 7, &out, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.m_pData), 7), "zxyzxyz");

    // Copying a buffer onto itself while it grows keeps the bytes it copies.
    Buffer_Standard self(200, eBuffer_Grow, 1);
    FillCounting(self);
    // Source and destination overlap at 150 to 199, and growing from 200 to 350 bytes may move the
    // block. A plain forward copy would read byte 150 after it was overwritten and find 'a' there
    // in place of 'a' + 150.
    self.Copy(0, 200, &self, 150);
    ASSERT_EQ(self.m_Size, 350);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(self.m_pData[150 + i], uint8_t('a' + i)) << i;
}

TEST(BufferCopy, RoutineResults)
{
    uint8_t source[6] = {1, 2, 3, 4, 5, 6};
    Buffer_Standard fixed(4, eBuffer_Fixed, 1);
    // The result is the destination offset just after the last byte written, or -1 when nothing
    // can be placed: a null side, a source of no bytes, or a start at the end of a buffer that may
    // not grow. A size of 0 isn't a failure and returns the start offset.
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&fixed, nullptr, 6, 0, -1, 0, false, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(nullptr, source, 6, 0, -1, 0, false, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&fixed, source, 0, 0, -1, 0, false, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&fixed, source, 6, 0, -1, 4, false, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&fixed, source, 6, 4, -1, 1, false, false, false), 3);
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0, 5, 6, 0}));
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&fixed, source, 6, 0, 0, 2, false, false, false), 2);

    Buffer_Standard wrap(4, eBuffer_Wrap, 1);
    // Bytes 1, 2 and 3 go to 3, 0 and 1, so the copy ends at (3 + 3) % 4 = 2.
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&wrap, source, 6, 0, 3, 3, false, true, false), 2);
    EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{2, 3, 0, 1}));
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&wrap, source, 6, 0, 2, 6, false, true, false), 4)
        << "offset 6 is 2 modulo 4; a copy that does not wrap ends at offset + size";

    uint8_t dest[5] = {};
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(dest, 5, source, 6, -1, 9, 1, false, false), 5);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 5), (std::vector<uint8_t>{0, 1, 2, 3, 4}));
    // Both sides wrap: source offsets 5, 0, 1, 2 give 6, 1, 2, 3, which go to 3, 4, 0, 1. Byte 2
    // keeps its 2 from the copy before, and the end is (3 + 4) % 5 = 2.
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(dest, 5, source, 6, 5, 4, 3, true, true), 2);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 5), (std::vector<uint8_t>{2, 3, 2, 6, 1}));
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(dest, 0, source, 6, 0, 1, 0, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(dest, 5, source, 6, 0, 1, 5, false, false), -1);
}

TEST(BufferFill, ValuesGapsAndEnds)
{
    RValue u8 = RValue_MakeReal(7);
    RValue u32 = RValue_MakeReal(0x01020304);

    Buffer_Standard a4(12, eBuffer_Fixed, 4);
    memset(a4.m_pData, 0xAA, 12);
    a4.Fill(0, -1, eBuffer_U8, &u8, 0, true);
    EXPECT_EQ(Bytes(a4), (std::vector<uint8_t>{7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0}));

    Buffer_Standard a1(8, eBuffer_Fixed, 1);
    a1.Fill(0, 8, eBuffer_U32, &u32, 0, true);
    EXPECT_EQ(Bytes(a1), (std::vector<uint8_t>{4, 3, 2, 1, 4, 3, 2, 1}));

    // The bytes after the last whole value are left as they were.
    Buffer_Standard tail(10, eBuffer_Fixed, 4);
    memset(tail.m_pData, 0xAA, 10);
    // Values fit at 0 and 4, but a third would need bytes 8 to 11 of 10. Zeroing the gaps covers
    // space between values, not this rest.
    tail.Fill(0, -1, eBuffer_U32, &u32, 0, true);
    EXPECT_EQ(Bytes(tail), (std::vector<uint8_t>{4, 3, 2, 1, 4, 3, 2, 1, 0xAA, 0xAA}));

    // An unaligned offset starts at the next multiple of the alignment.
    Buffer_Standard off(12, eBuffer_Fixed, 4);
    memset(off.m_pData, 0xAA, 12);
    // The region is bytes 1 to 9. The start moves up to 4 and the next value goes to 8; the one
    // after that would start at 12, past the region.
    off.Fill(1, 9, eBuffer_U8, &u8, 0, false);
    EXPECT_EQ(Bytes(off), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 7, 0xAA, 0xAA, 0xAA, 7, 0xAA, 0xAA, 0xAA}));

    // A stride, with a value longer than the stride cut to it.
    Buffer_Standard s(9, eBuffer_Fixed, 1);
    memset(s.m_pData, 0xAA, 9);
    s.Fill(0, -1, eBuffer_U32, &u32, 3, false);
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{4, 3, 2, 4, 3, 2, 4, 3, 2}));
    // Values go to 1, 4 and 7, and zeros to the two bytes after each of the first two. The region
    // ends at 8, so the last gap is cut to nothing and byte 8 keeps its 2.
    s.Fill(1, 7, eBuffer_U8, &u8, 3, true);
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{4, 7, 0, 0, 7, 0, 0, 7, 2}));

    // A wrap fill runs round the end.
    Buffer_Standard w(4, eBuffer_Wrap, 1);
    RValue u16 = RValue_MakeReal(0x0201);
    w.Fill(3, 4, eBuffer_U16, &u16, 0, false);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{2, 1, 2, 1}));

    // Values without bytes, unknown types and bad offsets fill nothing, and
    // every fill ends.
    Buffer_Standard n(4, eBuffer_Fixed, 1);
    Value emptyText("");
    Value number(1.0);
    // A value of no bytes would never move a fill forward with alignment 1, so it has to be turned
    // away before the loop. All seven calls use the same buffer, and the single check after them
    // covers them together.
    n.Fill(0, -1, eBuffer_Text, emptyText.p(), 0, true);
    n.Fill(0, -1, eBuffer_String, emptyText.p(), 0, true);
    n.Fill(0, -1, eBuffer_String, number.p(), 0, true);
    n.Fill(0, -1, eBuffer_F16, &u8, 0, true);
    n.Fill(0, -1, 0, &u8, 0, true);
    n.Fill(-1, -1, eBuffer_U8, &u8, 0, true);
    n.Fill(4, -1, eBuffer_U8, &u8, 0, true);
    EXPECT_EQ(Bytes(n), (std::vector<uint8_t>{0, 0, 0, 0}));
    Value ab("ab");
    n.Fill(0, -1, eBuffer_Text, ab.p(), 0, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(n.m_pData), 4), "abab");
}

// Long wrap fills skip the turns that later turns overwrite exactly; the
// result must be what writing every value in turn gives.
TEST(BufferFill, LongWrapFillsEqualTheValueByValueResult)
{
    // These numbers must match the byte lists the model below writes, lowest byte first: AA BB and
    // 11 22 33 44.
    RValue u16 = RValue_MakeReal(0xBBAA);
    RValue u32 = RValue_MakeReal(0x44332211);
    struct {
        int32_t size, alignment, offset, total, type, stride;
        bool zeroGaps;
    } cases[] = {
        {5, 1, 3, 1001, eBuffer_U16, 0, false},  {7, 4, 2, 5000, eBuffer_U16, 0, true},
        {6, 4, 5, 777, eBuffer_U32, 0, false},   {9, 1, 0, 20000, eBuffer_U32, 5, true},
        {8, 2, 1, 12345, eBuffer_U16, 3, false}, {13, 8, 4, 999, eBuffer_U32, 0, false},
        {3, 1, 1, 100, eBuffer_U32, 2, true},    {16, 16, 0, 4099, eBuffer_U16, 0, true},
    };
    for (auto& c : cases) {
        Buffer_Standard b(c.size, eBuffer_Wrap, c.alignment);
        // The starting bytes E0 to EF differ from zero and from all the value bytes, so a byte
        // that wrongly stays or wrongly changes is visible.
        for (int32_t i = 0; i < c.size; ++i) b.m_pData[i] = uint8_t(0xE0 + i);
        std::vector<uint8_t> want = Bytes(b);
        b.Fill(c.offset, c.total, c.type, c.type == eBuffer_U16 ? &u16 : &u32, c.stride, c.zeroGaps);

        // The rule, one value at a time.
        const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
        const uint8_t* value = c.type == eBuffer_U16 ? reinterpret_cast<const uint8_t*>("\xAA\xBB") : bytes;
        int64_t n = c.type == eBuffer_U16 ? 2 : 4;
        if (c.stride > 0 && n > c.stride) n = c.stride;
        int64_t a = b.m_Alignment;
        // Alignment applies to the running offset, not to the place in the buffer. With size 7,
        // alignment 4 and offset 2, the start moves to 4 and the next value to 8, which is byte 1.
        // Each turn can therefore land on other bytes, so turns can't be skipped freely. The end
        // is taken before the start is aligned, so aligning shortens the fill. With a stride no
        // alignment is done.
        int64_t start = c.offset % c.size, end = start + c.total;
        if (c.stride <= 0) start = (start + a - 1) / a * a;
        // A value that would cross the end isn't written at all, not even in part.
        while (start + n <= end) {
            for (int64_t i = 0; i < n; ++i) want[size_t((start + i) % c.size)] = value[i];
            int64_t next = c.stride > 0 ? start + c.stride : (start + n + a - 1) / a * a;
            // Keeps the zeros of the last gap inside the region.
            if (next > end) next = end;
            if (c.zeroGaps)
                for (int64_t p = start + n; p < next; ++p) want[size_t(p % c.size)] = 0;
            start = next;
        }
        EXPECT_EQ(Bytes(b), want) << c.size << " " << c.total << " " << c.stride;
    }

    // The longest fill a caller can ask for ends after a few turns.
    Buffer_Standard big(3, eBuffer_Wrap, 1);
    RValue u8 = RValue_MakeReal(5);
    big.Fill(0, INT32_MAX, eBuffer_U8, &u8, 0, true);
    EXPECT_EQ(Bytes(big), (std::vector<uint8_t>{5, 5, 5}));
}

TEST(BufferSurface, PixelRowsLeaveGapsAndStayInside)
{
    const uint8_t pixels[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    Buffer_Standard tooSmall(19, eBuffer_Fixed, 1);
    // Each row is 2 * 4 = 8 bytes, and the last argument adds 4 bytes between rows. One byte is
    // lacking for the second row, and the first isn't written either: the copy is all or nothing.
    tooSmall.CopyPixelRows(pixels, 2, 2, 0, 4);
    EXPECT_EQ(Bytes(tooSmall), std::vector<uint8_t>(19, 0)) << "rows at 0 and 12 need 20 bytes";

    Buffer_Standard b(20, eBuffer_Fixed, 1);
    memset(b.m_pData, 0xAA, 20);
    b.CopyPixelRows(pixels, 2, 2, 0, 4);
    std::vector<uint8_t> want = {1, 1, 1, 1, 2, 2, 2, 2, 0xAA, 0xAA, 0xAA, 0xAA,
                                 3, 3, 3, 3, 4, 4, 4, 4};
    EXPECT_EQ(Bytes(b), want);

    // Rows that would start before the buffer are refused.
    Buffer_Standard n(20, eBuffer_Fixed, 1);
    // A gap of -20 puts the second row at 8 - 20 = -12. The first row would fit at 0 but is left
    // out as well. In the next call the offset of -4 already puts the first row before the buffer.
    n.CopyPixelRows(pixels, 2, 2, 0, -20);
    n.CopyPixelRows(pixels, 2, 2, -4, 0);
    EXPECT_EQ(Bytes(n), std::vector<uint8_t>(20, 0));

    // No surface exists yet: the exchange leaves the buffer alone.
    n.GetSurface(0, 0, 0, 0);
    n.SetSurface(0, 0, 0);
    EXPECT_EQ(Bytes(n), std::vector<uint8_t>(20, 0));
}

}  // namespace
