#include "Files/Support/CStream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

std::vector<uint8_t> Bytes(const CStream& s, int count)
{
    return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + count);
}

std::string Hex(CStream& s)
{
    char* text = nullptr;
    Stream_ToHex(&s, &text);
    if (!text) return "<null>";
    std::string out = text;
    MEM_FREE(text);
    return out;
}

std::string TakeText(char* text)
{
    if (!text) return "<null>";
    std::string out = text;
    MEM_FREE(text);
    return out;
}

TEST(CStream, WritesGrowByDoublingAndAreLittleEndian)
{
    CStream s(0);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetMemory(), nullptr);
    s.WriteInteger(0x04030201);
    EXPECT_EQ(s.GetSize(), 4);
    s.WriteInteger(-1);
    EXPECT_EQ(s.GetSize(), 8);
    s.WriteInteger(7);
    EXPECT_EQ(s.GetSize(), 16);
    EXPECT_EQ(s.GetPosition(), 12);
    EXPECT_EQ(Hex(s), "01020304FFFFFFFF07000000");  // only the bytes before the position
    EXPECT_EQ(Bytes(s, 16)[12], 0);                    // the tail of the block is zero

    CStream t(0);
    t.WriteString("abc");
    EXPECT_EQ(t.GetSize(), 8);  // 4 for the length, then doubled for the bytes
    t.WriteBoolean(true);
    t.WriteString(nullptr);
    EXPECT_EQ(Hex(t), "0300000061626301000000" "00000000");
}

TEST(CStream, ValuesReadBackAsWritten)
{
    CStream s(3);  // a small first block still grows correctly
    s.WriteInteger(INT32_MIN);
    s.WriteLong(INT64_C(-0x123456789ABCDEF0));
    s.WriteReal(-1.5e300);
    s.WriteBoolean(false);
    s.WriteBoolean(true);
    s.WriteString("hello");
    EXPECT_EQ(s.WriteBuffer("xyz", 3), 3);
    EXPECT_EQ(s.WriteBuffer(nullptr, 3), 0);
    EXPECT_EQ(s.WriteBytes("q", 0), 0);
    const int32_t written = s.GetPosition();

    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), INT32_MIN);
    EXPECT_EQ(s.ReadLong(), INT64_C(-0x123456789ABCDEF0));
    EXPECT_EQ(s.ReadReal(), -1.5e300);
    EXPECT_FALSE(s.ReadBoolean());
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_EQ(TakeText(s.ReadStringAlloc()), "hello");
    char buf[4] = {};
    EXPECT_EQ(s.ReadBytes(buf, 3), 3);
    EXPECT_STREQ(buf, "xyz");
    EXPECT_EQ(s.GetPosition(), written);
}

TEST(CStream, ReadsAtOrNearTheEndGiveZeroAndKeepThePosition)
{
    CStream s(0);
    s.WriteInteger(5);
    s.WriteBuffer("ab", 2);  // block is now 8 bytes: 4 + 2 written + 2 zero
    s.SetPosition(s.GetSize());
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.ReadReal(), 0.0);
    EXPECT_FALSE(s.ReadBoolean());
    EXPECT_EQ(s.ReadLong(), 0);
    EXPECT_EQ(s.GetPosition(), 8);

    // Fewer bytes than the width left: nothing is read past the block.
    s.SetPosition(5);
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.ReadLong(), 0);
    EXPECT_EQ(s.GetPosition(), 5);
    s.SetPosition(4);
    EXPECT_EQ(s.ReadInteger(), 0x6261);  // "ab" and two zero bytes of the tail

    // A negative position reads nothing and writes nothing.
    s.SetPosition(-2);
    EXPECT_EQ(s.ReadInteger(), 0);
    char c = 'x';
    EXPECT_EQ(s.ReadBuffer(&c, 1), 0);
    EXPECT_EQ(s.ReadStringAlloc(), nullptr);
    s.WriteInteger(99);
    EXPECT_EQ(s.WriteBuffer("zz", 2), 0);
    EXPECT_EQ(s.GetPosition(), -2);
    EXPECT_EQ(s.GetSize(), 8);
    EXPECT_EQ(Bytes(s, 4), (std::vector<uint8_t>{5, 0, 0, 0}));
}

TEST(CStream, StringReadsAreBoundedByTheData)
{
    const struct { const char* hex; const char* expect; int endPos; } cases[] = {
        {"00000000", "<null>", 4},              // length 0
        {"", "<null>", 0},                      // no length to read
        {"FFFFFFFF616263", "<null>", 4},        // negative length
        {"0A000000616263", "abc", 7},           // says 10, holds 3
        {"FFFFFF7F6162", "ab", 6},              // says 2^31 - 1, holds 2
        {"0300000061626364", "abc", 7},
        {"030000", "<null>", 0},                // a cut length word
    };
    for (const auto& c : cases) {
        CStream s(0);
        Stream_FromHex(&s, c.hex);
        char* text = reinterpret_cast<char*>(1);
        s.ReadString(&text);
        EXPECT_EQ(TakeText(text), c.expect) << c.hex;
        EXPECT_EQ(s.GetPosition(), c.endPos) << c.hex;
    }
}

TEST(CStream, SeekOrigins)
{
    CStream s(0);
    s.WriteInteger(1);
    s.WriteInteger(2);
    s.WriteInteger(3);  // size 16, position 12
    EXPECT_EQ(s.Seek(100, 3), 12);
    EXPECT_EQ(s.GetPosition(), 12);
    EXPECT_EQ(s.Seek(0, 2), 16);  // past the last byte written
    EXPECT_EQ(s.Seek(-6, 1), 10);
    EXPECT_EQ(s.Seek(4, 0), 4);
    EXPECT_EQ(s.Seek(-8, 1), -4);  // no clamping
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.Seek(INT32_MAX, 2), INT32_MIN + 15);  // 32-bit arithmetic wraps
}

TEST(CStream, WritingPastTheSizeLeavesAZeroGap)
{
    CStream s(0);
    s.SetPosition(6);
    s.WriteInteger(0x11111111);
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(Bytes(s, 10), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11}));

    // Beyond 2^31 - 1 bytes nothing is written (and nothing allocated); a
    // string never leaves its length without its bytes.
    CStream big(0);
    big.SetPosition(INT32_MAX - 2);
    big.WriteInteger(1);
    big.SetPosition(INT32_MAX - 4);
    big.WriteString("ab");
    EXPECT_EQ(big.WriteBuffer("abcdef", 6), 0);
    EXPECT_EQ(big.GetSize(), 0);
    EXPECT_EQ(big.GetPosition(), INT32_MAX - 4);

    // A block reused at a smaller size (here by the hex reader) must not show
    // its old bytes when it grows again.
    CStream t(0);
    for (int i = 0; i < 50; ++i) t.WriteInteger(-1);
    Stream_FromHex(&t, "AB");
    ASSERT_EQ(t.GetSize(), 1);
    t.SetPosition(3);
    t.WriteInteger(0x22222222);
    ASSERT_EQ(t.GetSize(), 7);
    EXPECT_EQ(Bytes(t, 7), (std::vector<uint8_t>{0xAB, 0, 0, 0x22, 0x22, 0x22, 0x22}));
}

TEST(CStream, ReserveAndAttach)
{
    CStream s(0);
    EXPECT_EQ(s.Reserve(0), 0);
    EXPECT_EQ(s.Reserve(-5), 0);
    EXPECT_EQ(s.Reserve(10), 10);
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(s.GetPosition(), 0);

    auto* block = static_cast<uint8_t*>(MEM_ALLOC(300, true));
    block[0] = 42;
    s.Attach(block, 300);  // the old block is freed, the new one owned
    EXPECT_EQ(s.GetMemory(), block);
    EXPECT_EQ(s.GetSize(), 300);
    EXPECT_EQ(s.ReadInteger(), 42);
}

TEST(CStream, ReadBufferStreamAndSkipBlock)
{
    CStream s(0);
    s.WriteInteger(3);
    s.WriteBuffer("abc", 3);
    s.WriteInteger(0);
    s.WriteInteger(2);
    s.WriteBuffer("zz", 2);
    s.WriteInteger(100);  // claims more than is left
    s.WriteBuffer("tail", 4);
    const int32_t end = s.GetPosition();
    CStream src(0);
    s.SetPosition(0);
    ASSERT_EQ(src.CopyFrom(&s, end, false), end);  // exact size: the data ends where written
    src.SetPosition(0);

    CStream* a = src.ReadStream();
    EXPECT_EQ(a->GetSize(), 3);
    EXPECT_EQ(a->GetPosition(), 0);
    EXPECT_EQ(Bytes(*a, 3), (std::vector<uint8_t>{'a', 'b', 'c'}));
    CStream* empty = src.ReadStream();
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_EQ(src.GetPosition(), 11);  // only past the length
    src.SkipBlock();
    EXPECT_EQ(src.GetPosition(), 17);
    CStream* rest = src.ReadStream();
    EXPECT_EQ(rest->GetSize(), 4);
    EXPECT_EQ(src.GetPosition(), end);
    CStream* none = src.ReadStream();  // at the end: length 0
    EXPECT_EQ(none->GetSize(), 0);
    CStream_Delete(a);
    CStream_Delete(empty);
    CStream_Delete(rest);
    CStream_Delete(none);
    CStream_Delete(nullptr);

    char buf[8];
    src.SetPosition(end - 2);
    EXPECT_EQ(src.ReadBuffer(buf, 8), 2);
    EXPECT_EQ(src.GetPosition(), end);
    EXPECT_EQ(src.ReadBuffer(buf, 8), 0);

    CStream neg(0);
    Stream_FromHex(&neg, "F6FFFFFF00");  // length -10
    CStream* n = neg.ReadStream();
    EXPECT_EQ(n->GetSize(), 0);
    CStream_Delete(n);
    neg.SetPosition(0);
    neg.SkipBlock();  // a negative length never moves backwards
    EXPECT_EQ(neg.GetPosition(), 4);
}

TEST(CStream, CopyFromWholeLimitedAndShared)
{
    CStream src(0);
    src.WriteBuffer("0123456789", 10);  // block 10 bytes
    src.SetPosition(3);

    CStream whole(0);
    whole.WriteInteger(-1);
    EXPECT_EQ(whole.CopyFrom(&src, 0, true), 10);  // appended after the integer
    EXPECT_FALSE(whole.SharesMemory());
    EXPECT_EQ(whole.GetPosition(), 14);
    EXPECT_EQ(src.GetPosition(), 10);

    src.SetPosition(6);
    CStream part(0);
    EXPECT_EQ(part.CopyFrom(&src, 100, false), 4);  // only what is left
    EXPECT_EQ(src.GetPosition(), 10);
    EXPECT_EQ(Bytes(part, 4), (std::vector<uint8_t>{'6', '7', '8', '9'}));
    EXPECT_EQ(part.CopyFrom(&src, 5, false), 0);  // nothing left

    src.SetPosition(4);
    EXPECT_EQ(part.CopyFrom(&src, -3, false), 0);  // a negative count takes nothing
    EXPECT_EQ(src.GetPosition(), 4);

    CStream view(0);
    view.WriteInteger(7);  // an owned block the view replaces (freed, not leaked)
    EXPECT_EQ(view.CopyFrom(&src, 4, true), 4);
    EXPECT_TRUE(view.SharesMemory());
    EXPECT_EQ(view.GetMemory(), src.GetMemory() + 4);
    EXPECT_EQ(view.GetSize(), 4);
    EXPECT_EQ(view.GetPosition(), 4);
    EXPECT_EQ(src.GetPosition(), 8);

    // Writing through a view copies it first: the source keeps its bytes.
    view.SetPosition(0);
    view.WriteInteger(0x58585858);
    EXPECT_FALSE(view.SharesMemory());
    EXPECT_EQ(Bytes(src, 10), (std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    view.WriteInteger(0x59595959);  // and growth works on the copy
    EXPECT_EQ(view.GetSize(), 8);

    EXPECT_EQ(src.CopyFrom(&src, 0, false), 0);  // a stream never copies itself
}

TEST(CStream, HexText)
{
    const struct { const char* text; std::vector<uint8_t> bytes; } cases[] = {
        {"0A1b", {0x0A, 0x1B}},
        {"ABC", {0xAB}},
        {"0G41", {0x10}},  // one valid pair, decoded from the first pair
        {"ff00Ff", {0xFF, 0x00, 0xFF}},
        {"zz", {}},
        {"1", {}},
    };
    for (const auto& c : cases) {
        CStream s(0);
        s.WriteInteger(1);
        Stream_FromHex(&s, c.text);
        EXPECT_EQ(s.GetSize(), int(c.bytes.size())) << c.text;
        EXPECT_EQ(s.GetPosition(), 0) << c.text;
        EXPECT_EQ(Bytes(s, s.GetSize()), c.bytes) << c.text;
    }

    CStream s(0);
    s.WriteInteger(0x12345678);
    Stream_FromHex(&s, "");  // unchanged
    EXPECT_EQ(s.GetPosition(), 4);
    Stream_FromHex(&s, nullptr);
    EXPECT_EQ(s.GetPosition(), 4);
    EXPECT_EQ(Hex(s), "78563412");
    s.SetPosition(0);
    EXPECT_EQ(Hex(s), "<null>");

    // A position set past the block codes only the bytes that exist.
    s.SetPosition(1000);
    EXPECT_EQ(Hex(s), "78563412");
    CStream empty(0);
    empty.SetPosition(5);
    EXPECT_EQ(Hex(empty), "<null>");

    // Round trip of every byte value.
    CStream all(0);
    for (int i = 0; i < 256; ++i) {
        const uint8_t b = uint8_t(i);
        all.WriteBuffer(&b, 1);
    }
    const std::string text = Hex(all);
    CStream back(0);
    Stream_FromHex(&back, text.c_str());
    ASSERT_EQ(back.GetSize(), 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(back.GetMemory()[i], i);
}

TEST(CStream, HexIntoAViewLeavesTheViewedBytesAlone)
{
    CStream src(0);
    src.WriteBuffer("abcdef", 6);
    src.SetPosition(0);
    CStream view(0);
    view.CopyFrom(&src, 6, true);
    Stream_FromHex(&view, "0102");
    EXPECT_FALSE(view.SharesMemory());
    EXPECT_EQ(Bytes(view, 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(Bytes(src, 6), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
}

// A source whose block is exactly its data (as callers hand it in).
CStream* PatternStream(int n)
{
    CStream* s = new CStream(n);
    for (int i = 0; i < n; ++i) s->GetMemory()[i] = uint8_t((i * 31) ^ (i >> 7));
    return s;
}

TEST(CStream, CompressedBlockRoundTrip)
{
    for (int n : {0, 1, 100, 16384, 70000}) {
        CStream* src = PatternStream(n);
        src->SetPosition(n / 2);

        CStream dest(0);
        dest.WriteInteger(0x0BADF00D);  // blocks sit inside larger records
        ZCompressStream(&dest, src);
        dest.WriteInteger(0x600DF00D);
        EXPECT_EQ(src->GetPosition(), n / 2) << n;

        dest.SetPosition(4);
        testing::internal::CaptureStdout();
        CStream* out = ZDecompressStream(&dest);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(out, nullptr) << n;
        EXPECT_NE(log.find("ZDecompressStream "), std::string::npos);
        EXPECT_NE(log.find("Done ZDecompressStream\n"), std::string::npos);
        EXPECT_EQ(out->GetPosition(), 0);
        ASSERT_GE(out->GetSize(), n);
        if (n > 0) {
            EXPECT_EQ(memcmp(out->GetMemory(), src->GetMemory(), size_t(n)), 0) << n;
        }
        EXPECT_EQ(dest.ReadInteger(), 0x600DF00D) << "the source moves past the block";
        CStream_Delete(out);
        CStream_Delete(src);
    }
}

// The bytes of a compressed block of `n` pattern bytes, with its prefix.
std::vector<uint8_t> CompressedBlock(int n)
{
    CStream* src = PatternStream(n);
    CStream dest(0);
    ZCompressStream(&dest, src);
    CStream_Delete(src);
    return Bytes(dest, dest.GetPosition());
}

CStream* StreamOf(const std::vector<uint8_t>& bytes)
{
    CStream* s = new CStream(int32_t(bytes.size()));
    if (!bytes.empty()) memcpy(s->GetMemory(), bytes.data(), bytes.size());
    return s;
}

int32_t Prefix(const std::vector<uint8_t>& block)
{
    int32_t v;
    memcpy(&v, block.data(), 4);
    return v;
}

TEST(CStream, BadCompressedBlocksFailCleanly)
{
    const std::vector<uint8_t> good = CompressedBlock(40000);
    testing::internal::CaptureStdout();

    // Size prefix 0: null, positioned just after the prefix.
    {
        CStream* s = StreamOf({0, 0, 0, 0, 0x78, 0x9C});
        EXPECT_EQ(ZDecompressStream(s), nullptr);
        EXPECT_EQ(s->GetPosition(), 4);
        CStream_Delete(s);
    }
    // Bytes that end before the zlib stream does (the prefix still claims the
    // whole block, so the view is limited to what is there).
    {
        std::vector<uint8_t> cut(good.begin(), good.begin() + 4 + (Prefix(good) / 3));
        CStream* s = StreamOf(cut);
        EXPECT_EQ(ZDecompressStream(s), nullptr);
        EXPECT_EQ(s->GetPosition(), int32_t(cut.size()));
        CStream_Delete(s);
    }
    // A prefix shorter than the zlib stream.
    {
        std::vector<uint8_t> shortPrefix = good;
        const int32_t len = 20;
        memcpy(shortPrefix.data(), &len, 4);
        CStream* s = StreamOf(shortPrefix);
        EXPECT_EQ(ZDecompressStream(s), nullptr);
        EXPECT_EQ(s->GetPosition(), 24);
        CStream_Delete(s);
    }
    // Negative prefix, garbage, a wrong header, and a preset-dictionary header.
    for (const std::vector<uint8_t>& bad : {
             std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x9C, 1, 2},
             std::vector<uint8_t>{8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8},
             std::vector<uint8_t>{4, 0, 0, 0, 0x78, 0x9C},
             std::vector<uint8_t>{10, 0, 0, 0, 0x78, 0xBB, 0, 0, 0, 1, 0x4B, 0x04, 0, 0},
             std::vector<uint8_t>{1, 0},
             std::vector<uint8_t>{},
         }) {
        CStream* s = StreamOf(bad);
        EXPECT_EQ(ZDecompressStream(s), nullptr);
        EXPECT_LE(s->GetPosition(), s->GetSize());
        CStream_Delete(s);
    }
    // Damaged bytes anywhere in the block: never a read outside the data.
    uint32_t seed = 12345;
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = good;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            const size_t at = 4 + (seed >> 8) % (damaged.size() - 4);
            damaged[at] ^= uint8_t(1u << ((seed >> 4) & 7));
        }
        CStream* s = StreamOf(damaged);
        CStream* out = ZDecompressStream(s);
        if (!out) ++failures;
        CStream_Delete(out);
        CStream_Delete(s);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(failures, 250);  // the adler-32 check catches (almost) every change
}

TEST(CStream, InflateStatusCodes)
{
    const std::vector<uint8_t> good = CompressedBlock(1000);
    CStream* zlibBytes = StreamOf(std::vector<uint8_t>(good.begin() + 4, good.end()));
    CStream out(0);
    EXPECT_EQ(ZInflate(zlibBytes, &out), 0);
    EXPECT_EQ(out.GetPosition(), 1000);
    CStream_Delete(zlibBytes);

    CStream empty(0);
    CStream out2(0);
    EXPECT_EQ(ZInflate(&empty, &out2), -3);

    CStream dictionary(0);
    Stream_FromHex(&dictionary, "78BB000000014B040000");
    EXPECT_EQ(ZInflate(&dictionary, &out2), -3);

    CStream raw(0);
    raw.WriteBuffer("aaaaaaaaaaaaaaaaaaaa", 20);
    raw.SetPosition(0);
    CStream packed(0);
    EXPECT_EQ(ZDeflate(&raw, &packed, 9), 0);
    EXPECT_EQ(raw.GetPosition(), raw.GetSize());
    packed.SetPosition(0);
    CStream unpacked(0);
    EXPECT_EQ(ZInflate(&packed, &unpacked), 0);
    EXPECT_EQ(unpacked.GetPosition(), 20);
    EXPECT_EQ(ZDeflate(&raw, &packed, 42), -2);  // a bad level is returned unchanged
}

TEST(CStream, UnscrambleRestoresScrambledBytes)
{
    uint8_t table[256];
    CStream_ScrambleTable(40718, table);
    bool seen[256] = {};
    int moved = 0;
    for (int i = 0; i < 256; ++i) {
        seen[table[i]] = true;
        if (table[i] != i) ++moved;
    }
    for (bool b : seen) ASSERT_TRUE(b) << "not a permutation";
    EXPECT_GT(moved, 200);
    uint8_t other[256];
    CStream_ScrambleTable(40719, other);
    EXPECT_NE(memcmp(table, other, 256), 0);

    // The script text flow: a stored string scrambled whole, copied, restored
    // and read from the start.
    CStream stored(0);
    stored.WriteString("var a = 1;");
    CStream exact(0);
    stored.SetPosition(0);
    exact.CopyFrom(&stored, 14, false);
    exact.Scramble(40718, 0, 0);
    EXPECT_NE(Bytes(exact, 14), Bytes(stored, 14));

    CStream copy(0);
    copy.CopyFrom(&exact, 0, false);
    copy.Unscramble(40718, 0, 0);
    copy.SetPosition(0);
    char* text = nullptr;
    copy.ReadString(&text);
    EXPECT_EQ(TakeText(text), "var a = 1;");
    EXPECT_NE(Bytes(exact, 14), Bytes(copy, 14)) << "the stored copy stays scrambled";

    // Ranges: only [start, start + count) inside the block changes.
    CStream r(0);
    r.WriteBuffer("ABCDEFGH", 8);
    const std::vector<uint8_t> before = Bytes(r, 8);
    r.Scramble(7, 2, 3);
    std::vector<uint8_t> after = Bytes(r, 8);
    EXPECT_EQ(after[0], 'A');
    EXPECT_EQ(after[1], 'B');
    EXPECT_EQ(after[5], 'F');
    r.Unscramble(7, 2, 3);
    EXPECT_EQ(Bytes(r, 8), before);
    r.Unscramble(7, 8, -1);   // start at the size, to the end: nothing
    r.Unscramble(7, 6, 100);  // past the block: bounded
    r.Scramble(7, 6, 100);
    r.Unscramble(7, -4, 6);   // before the block: bounded
    r.Scramble(7, -4, 6);
    EXPECT_EQ(Bytes(r, 8), before);
}

class CStreamFiles : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/corvane-stream-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        ASSERT_EQ(mkdir((root + "/save").c_str(), 0775), 0);
        ASSERT_EQ(mkdir((root + "/bundle").c_str(), 0775), 0);
        LoadSave_SetPaths((root + "/save/").c_str(), (root + "/bundle/").c_str());
    }
    void TearDown() override
    {
        for (const char* f : {"/save/both.dat", "/bundle/both.dat", "/bundle/only.dat", "/save/out.dat"})
            remove((root + f).c_str());
        rmdir((root + "/save").c_str());
        rmdir((root + "/bundle").c_str());
        rmdir(root.c_str());
        LoadSave_SetPaths("", "");
    }
    void Put(const char* relative, const std::string& bytes)
    {
        FILE* f = fopen((root + relative).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string root;
};

TEST_F(CStreamFiles, LoadPrefersTheSaveAreaThenTheBundle)
{
    Put("/save/both.dat", "SAVE-DATA");
    Put("/bundle/both.dat", "BUNDLE");
    Put("/bundle/only.dat", "ONLY-IN-BUNDLE");

    CStream s(0);
    s.WriteInteger(1);
    s.LoadFromFile("both.dat", 0);
    EXPECT_EQ(s.GetSize(), 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetMemory()), 9), "SAVE-DATA");
    EXPECT_EQ(s.GetPosition(), 4);  // the position is not changed

    s.LoadFromFile("only.dat", 5);
    EXPECT_EQ(s.GetSize(), 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetMemory()), 9), "IN-BUNDLE");

    s.LoadFromFile("missing.dat", 0);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetMemory(), nullptr);
    s.LoadFromFile("only.dat", 100);  // an offset past the file: empty
    EXPECT_EQ(s.GetSize(), 0);
    s.LoadFromFile("only.dat", -1);
    EXPECT_EQ(s.GetSize(), 0);
}

TEST_F(CStreamFiles, SaveWritesTheWholeBlock)
{
    CStream s(0);
    s.WriteInteger(0x44434241);
    s.WriteBuffer("E", 1);  // block is 8 bytes: the zero tail is written too
    const std::string path = root + "/save/out.dat";
    ASSERT_TRUE(s.SaveToFile(path.c_str()));
    CStream back(0);
    back.LoadFromFile("out.dat", 0);
    ASSERT_EQ(back.GetSize(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.GetMemory()), 8), std::string("ABCDE\0\0\0", 8));

    CStream empty(0);
    EXPECT_FALSE(empty.SaveToFile(path.c_str()));
    EXPECT_FALSE(s.SaveToFile((root + "/no/such/dir/x").c_str()));
}

}  // namespace
