// TBitmap (row lengths, lazily made image blocks, BMP reading with its
// bounds), BitmapLoader and TFont.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Platform/TBitmap.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the four bytes of v as they lie in memory to index at. The caller must already have sized
// b to hold at + 4, because memcpy never grows the vector.
void Put32(Bytes& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }
void Put16(Bytes& b, size_t at, uint16_t v) { memcpy(b.data() + at, &v, 2); }

// A BMP file: 14-byte file header, 40-byte info header, an optional palette
// of 4-byte entries, then the rows as given (bottom row first, as stored).
Bytes MakeBMP(int width, int height, int bits, const Bytes& palette, const Bytes& rows)
{
    // The pixel data begins right after the headers and palette. For example, a 256-entry palette
    // gives 54 + 1024 = 1078, and that value is written to byte 10.
    const size_t offset = 54 + palette.size();
    Bytes b(offset, 0);
    b[0] = 'B', b[1] = 'M';
    // Fields sit at their BMP positions: file size at 2, pixel offset at 10, info-header size at
    // 14, width at 18, height at 22, planes at 26 and bit count at 28. Compression at 30 stays
    // zero.
    Put32(b, 2, uint32_t(offset + rows.size()));
    Put32(b, 10, uint32_t(offset));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, uint16_t(bits));
    if (!palette.empty()) memcpy(b.data() + 54, palette.data(), palette.size());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// Loads the bytes through a stream that holds exactly them.
void Load(TBitmap& bitmap, const Bytes& bytes)
{
    // The stream holds exactly the file's bytes, so any read past them fails. The test cases for
    // cut files rely on this.
    CStream stream(int32_t(bytes.size()));
    stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
    // Rewinds so that LoadFromStream starts at the 'B' rather than where the write stopped.
    stream.SetPosition(0);
    bitmap.LoadFromStream(&stream);
}

TEST(TBitmap, RowLengthFollowsFormatAndWidth)
{
    const struct {
        int format, width, rowLength;
    } cases[] = {{1, 10, 1}, {2, 10, 5}, {3, 10, 10}, {4, 10, 20}, {5, 10, 20}, {6, 10, 30}, {7, 10, 40}};
    for (const auto& c : cases) {
        TBitmap b;
        b.SetWidth(c.width);
        b.SetPixelFormat(c.format);
        EXPECT_EQ(b.GetRowLength(), c.rowLength) << "format " << c.format;
    }
    EXPECT_EQ(TBitmap::FormatFromBits(15), 4);
    EXPECT_EQ(TBitmap::FormatFromBits(32), 7);
    // A bit count with no format of its own, such as 2, falls back to format 7.
    EXPECT_EQ(TBitmap::FormatFromBits(2), 7);
}

TEST(TBitmap, LockMakesAnEmptyImageOnce)
{
    TBitmap* b = TBitmap::Create();
    EXPECT_EQ(b->GetPixelFormat(), 7);
    b->SetWidth(4);
    b->SetHeight(3);
    uint8_t* row = nullptr;
    int rowLength = 0;
    // The first Lock builds the block. At width 4 in format 7 a row is 16 bytes, so 3 rows take 48
    // bytes after a 52-byte header, 100 in all. Row 2 starts 2 * 16 = 32 bytes into the pixels.
    uint8_t* pixels = b->Lock(2, &row, &rowLength);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(b->GetImageLength(), 100);
    EXPECT_EQ(pixels, b->GetImage() + 52);
    EXPECT_EQ(row, pixels + 32);
    EXPECT_EQ(rowLength, 16);
    uint32_t offset;
    // The block's header keeps the pixel offset at byte 8, not at byte 10 as in a BMP file.
    memcpy(&offset, b->GetImage() + 8, 4);
    EXPECT_EQ(offset, 52u);
    pixels[0] = 0xAB;
    EXPECT_EQ(b->Lock(0, nullptr, nullptr), pixels);  // the same block again
    EXPECT_EQ(pixels[0], 0xAB);
    delete b;
}

TEST(TBitmap, AssignCopiesImageAndSize)
{
    TBitmap source;
    source.SetWidth(2);
    source.SetHeight(2);
    uint8_t* p = source.Lock(0, nullptr, nullptr);
    for (int i = 0; i < 16; ++i) p[i] = uint8_t(i);
    TBitmap copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(copy.GetHeight(), 2);
    EXPECT_EQ(copy.GetPixelFormat(), 7);
    uint8_t* q = copy.Lock(0, nullptr, nullptr);
    // The copy owns a block of its own, so writing to one bitmap cannot show through in the other.
    ASSERT_NE(q, p);
    // The copy's pixels are where the source keeps them, byte for byte.
    EXPECT_EQ(Bytes(q, q + 16), Bytes(p, p + 16));
}

TEST(TBitmap, ReadsBMPRowsTopFirst)
{
    // 2 x 2, 24 bits: rows are padded to 8 bytes in the file; the stored
    // bottom row comes back as row 1.
    Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    TBitmap b;
    Load(b, MakeBMP(2, 2, 24, {}, rows));
    ASSERT_NE(b.GetImage(), nullptr);
    // The two padding bytes of each file row are dropped, so a 2-pixel row of 24 bits is 6 bytes
    // long.
    EXPECT_EQ(b.GetPixelFormat(), 6);
    EXPECT_EQ(b.GetRowLength(), 6);
    uint8_t* top = nullptr;
    uint8_t* bottom = nullptr;
    b.Lock(0, &top, nullptr);
    b.Lock(1, &bottom, nullptr);
    EXPECT_EQ(Bytes(top, top + 6), Bytes({7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(Bytes(bottom, bottom + 6), Bytes({1, 2, 3, 4, 5, 6}));
}

TEST(TBitmap, ExpandsEightBitImagesThroughThePalette)
{
    // Palette entries are 4 bytes long. Only their first three bytes reach the pixel, and alpha is
    // always 255, so entry 3 gives 99, 0, 0, 255.
    Bytes palette(256 * 4, 0);
    palette[200 * 4] = 10, palette[200 * 4 + 1] = 20, palette[200 * 4 + 2] = 30;
    palette[3 * 4] = 99;
    // 4 x 1: indices 200, 3, 200, 0.
    TBitmap b;
    Load(b, MakeBMP(4, 1, 8, palette, {200, 3, 200, 0}));
    ASSERT_NE(b.GetImage(), nullptr);
    EXPECT_EQ(b.GetPixelFormat(), 7);
    // An 8-bit file is widened to format 7. Four pixels of 4 bytes plus the 52-byte header give
    // 68.
    EXPECT_EQ(b.GetImageLength(), 4 * 4 + 52);
    uint8_t* p = b.Lock(0, nullptr, nullptr);
    EXPECT_EQ(Bytes(p, p + 16), Bytes({10, 20, 30, 255, 99, 0, 0, 255, 10, 20, 30, 255, 0, 0, 0, 255}));

    // A palette cut short by a small pixel offset: an index whose entry lies
    // past the block gives opaque black instead of a read past it.
    Bytes shortFile = MakeBMP(2, 1, 8, Bytes(8, 7), {1, 255, 0, 0});
    TBitmap s;
    Load(s, shortFile);
    ASSERT_NE(s.GetImage(), nullptr);
    p = s.Lock(0, nullptr, nullptr);
    EXPECT_EQ(Bytes(p, p + 8), Bytes({7, 7, 7, 255, 0, 0, 0, 255}));
}

TEST(TBitmap, DamagedOrForeignStreamsLeaveItEmpty)
{
    // This valid 2 x 2 file at 32 bits holds 16 pixel bytes. Each case below damages one field of
    // a copy of it.
    Bytes good = MakeBMP(2, 2, 32, {}, Bytes(16, 5));
    Bytes farOffset = good;
    Put32(farOffset, 10, 0x7FFFFF00);
    Bytes tooTall = good;
    // A height of 3 needs 3 * 8 = 24 pixel bytes, but the file has only 16.
    Put32(tooTall, 22, 3);
    Bytes wide = good;
    Put32(wide, 18, 0x40000000);
    Bytes negativeWidth = good;
    Put32(negativeWidth, 18, 0xFFFFFFFE);
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"not BM", Bytes({'P', 'K', 3, 4, 0, 0, 0, 0})},
        {"header cut", Bytes(good.begin(), good.begin() + 30)},
        {"pixels cut", Bytes(good.begin(), good.end() - 1)},
        {"offset past the file", farOffset},
        {"more rows than bytes", tooTall},
        {"huge width", wide},
        {"negative width", negativeWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap b;
        Load(b, c.bytes);
        // Every refused stream must leave no block at all, not a partly filled one.
        EXPECT_EQ(b.GetImage(), nullptr);
    }
    // An empty stream reads nothing at all.
    CStream empty(0);
    TBitmap b;
    b.LoadFromStream(&empty);
    EXPECT_EQ(b.GetImage(), nullptr);
    // A top-down file (negative height) keeps its row order.
    Bytes topDown = MakeBMP(1, 2, 32, {}, {1, 1, 1, 1, 2, 2, 2, 2});
    // After the load the height reads as positive 2. The first stored row (the 1s) stays row 0.
    Put32(topDown, 22, uint32_t(-2));
    Load(b, topDown);
    ASSERT_NE(b.GetImage(), nullptr);
    EXPECT_EQ(b.GetHeight(), 2);
    EXPECT_EQ(b.Lock(0, nullptr, nullptr)[0], 1);
}

TEST(TBitmap, AttachImageChecksTheBlock)
{
    // The block header has the pixel offset 52 at byte 8, the width at 16 and the height at 20.
    // words[1] is never copied. The 8 pixel bytes fit 2 x 1 at 4 bytes each.
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(52 + 8, true));
    uint32_t words[] = {52, 40, 2, 1};
    memcpy(block + 8, &words[0], 4);
    memcpy(block + 16, &words[2], 4);
    memcpy(block + 20, &words[3], 4);
    TBitmap b;
    b.AttachImage(block, 60);
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.GetHeight(), 1);
    EXPECT_EQ(b.GetRowLength(), 8);
    EXPECT_EQ(b.Lock(0, nullptr, nullptr), block + 52);

    uint8_t* bad = static_cast<uint8_t*>(MEM_ALLOC(52 + 8, true));
    memcpy(bad + 8, &words[0], 4);
    uint32_t tall = 2;
    memcpy(bad + 16, &words[2], 4);
    memcpy(bad + 20, &tall, 4);  // 2 x 2 needs 16 bytes, the block has 8
    TBitmap c;
    c.AttachImage(bad, 60);
    EXPECT_EQ(c.GetImage(), nullptr);
}

TEST(BitmapLoader, OneFrameOfThePixels)
{
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Eight bytes make two 4-byte pixels in one row.
    BitmapLoader* loader = BitmapLoader::CreateFromPixels(pixels, 2, 1);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetFrameCount(), 1);
    EXPECT_EQ(loader->GetFrameDelay(), 0);
    // Only frame 0 exists, so asking for frame 1 gives null.
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    TBitmap* frame = loader->GetFrame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 2);
    EXPECT_EQ(frame->GetHeight(), 1);
    EXPECT_EQ(frame->GetPixelFormat(), 7);
    uint8_t* p = frame->Lock(0, nullptr, nullptr);
    EXPECT_EQ(Bytes(p, p + 8), Bytes(pixels, pixels + 8));
    uint16_t bits;
    // The frame's block header records the bit count at byte 26, as in a BMP info header.
    memcpy(&bits, frame->GetImage() + 26, 2);
    EXPECT_EQ(bits, 32);
    delete frame;
    delete loader;
    EXPECT_EQ(BitmapLoader::CreateFromPixels(nullptr, 2, 2), nullptr);
}

TEST(TFont, AssignCopiesTheDescription)
{
    TFont a;
    a.SetName("Sans");
    a.SetSize(12);
    a.SetStyle(3);
    a.SetFirstProperty(7);
    TFont b;
    b.Assign(&a);
    EXPECT_STREQ(b.GetName(), "Sans");
    EXPECT_EQ(b.GetSize(), 12);
    EXPECT_EQ(b.GetStyle(), 3);
    EXPECT_EQ(b.GetFirstProperty(), 7);
    // Clearing the source's name leaves the copy's "Sans" intact, so Assign copied the text rather
    // than sharing it. A null name reads back as "".
    a.SetName(nullptr);
    EXPECT_STREQ(a.GetName(), "");
    EXPECT_STREQ(b.GetName(), "Sans");
}

}  // namespace
