// 32-bit bitmaps: construction (colour, gradients, TBitmaps, rectangles,
// the stream forms), background removal, smoothing, stretching, bounds and
// the PNG file form.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/CStream.h"
#include "support/ImageFixtures.h"
#include "support/RunnerTestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t At(const CBitmap32& b, int x, int y) { return b.GetPixels()[y * b.GetWidth() + x]; }

// A bitmap of the given pixel words, w wide.
CBitmap32 Make(int w, int h, const std::vector<uint32_t>& words)
{
    CBitmap32 b(w, h, 0);
    memcpy(b.GetPixels(), words.data(), words.size() * 4);
    return b;
}

TEST(CBitmap32, ColourBitmaps)
{
    CBitmap32 tiny(0, -5, 0x0000FF);
    EXPECT_TRUE(tiny.IsValid());
    EXPECT_EQ(tiny.GetWidth(), 1);
    EXPECT_EQ(tiny.GetHeight(), 1);
    EXPECT_EQ(At(tiny, 0, 0), 0xFFFF0000u);  // script red is pixel red
    CBitmap32 b(3, 2, 0x123456);
    EXPECT_EQ(b.GetPixelArray().byteLength, 24);
    EXPECT_EQ(At(b, 2, 1), 0xFF563412u);
}

TEST(CBitmap32, Gradients)
{
    // Each case: kind, size, and the grey levels expected along a row or
    // column (black to white).
    struct Case {
        int kind, w, h;
        bool alongRow;  // sample row 0 (else column 0)
        std::vector<int> levels;
    } cases[] = {
        {0, 4, 1, true, {0, 64, 128, 191}},  // x / 4: 191.25 and the tie 127.5 to even
        {1, 1, 4, false, {0, 64, 128, 191}},
        {4, 4, 1, true, {0, 128, 128, 0}},
        {5, 1, 4, false, {0, 128, 128, 0}},
        {9, 3, 1, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CBitmap32 b(c.w, c.h, 0x000000, 0xFFFFFF, c.kind);
        for (size_t i = 0; i < c.levels.size(); ++i) {
            uint32_t v = uint32_t(c.levels[i]);
            uint32_t expected = 0xFF000000u | v << 16 | v << 8 | v;
            EXPECT_EQ(c.alongRow ? At(b, int(i), 0) : At(b, 0, int(i)), expected) << i;
        }
    }
    // Kind 2: towards the centre of a 5 x 5, t = distance to the edge / 2.5.
    CBitmap32 box(5, 5, 0x000000, 0xFFFFFF, 2);
    EXPECT_EQ(At(box, 2, 2) & 0xFF, 204u);
    EXPECT_EQ(At(box, 1, 2) & 0xFF, 102u);
    EXPECT_EQ(At(box, 0, 3) & 0xFF, 0u);
    // Kind 3 on 4 x 4: ring 1 (t 0.5) covers the pixels within 1 of the
    // centre (2, 2); (1, 1) is only in ring 0 and (0, 0) in none.
    CBitmap32 rings(4, 4, 0x000000, 0xFFFFFF, 3);
    for (auto [x, y] : {std::pair{2, 2}, {1, 2}, {2, 1}}) EXPECT_EQ(At(rings, x, y), 0xFF808080u) << x << "," << y;
    EXPECT_EQ(At(rings, 1, 1), 0xFF000000u);
    EXPECT_EQ(At(rings, 0, 0), 0xFF000000u);
    // Channels keep their places: script red to script blue.
    CBitmap32 hue(2, 1, 0x0000FF, 0xFF0000, 0);
    EXPECT_EQ(At(hue, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(hue, 1, 0), 0xFF800080u);
    // No size: one black pixel.
    CBitmap32 none(0, 3, 0xFFFFFF, 0xFFFFFF, 0);
    EXPECT_EQ(none.GetWidth(), 1);
    EXPECT_EQ(At(none, 0, 0), 0xFF000000u);
}

TEST(CBitmap32, StreamForms)
{
    {
        // 800: 2 x 1 with a full block, then the next value in the stream.
        CStream s(64);
        s.WriteInteger(800), s.WriteInteger(2), s.WriteInteger(1), s.WriteInteger(8);
        s.WriteInteger(int32_t(0x80112233)), s.WriteInteger(0x01020304), s.WriteInteger(77);
        s.SetPosition(0);
        CBitmap32 b(&s);
        ASSERT_TRUE(b.IsValid());
        EXPECT_EQ(At(b, 0, 0), 0x80112233u);
        EXPECT_EQ(At(b, 1, 0), 0x01020304u);
        EXPECT_EQ(s.ReadInteger(), 77);
    }
    {
        // 800 whose block holds one pixel of two: the other stays 0.
        CStream s(64);
        s.WriteInteger(800), s.WriteInteger(2), s.WriteInteger(1), s.WriteInteger(4);
        s.WriteInteger(0x7F000001), s.WriteInteger(55);
        s.SetPosition(0);
        CBitmap32 b(&s);
        ASSERT_TRUE(b.IsValid());
        EXPECT_EQ(At(b, 0, 0), 0x7F000001u);
        EXPECT_EQ(At(b, 1, 0), 0u);
        EXPECT_EQ(s.ReadInteger(), 55);
    }
    {
        // 540 round trip through WriteToStream.
        CBitmap32 source = Make(2, 2, {1, 0xFF00FF00, 3, 0x12345678});
        CStream s(0);
        source.WriteToStream(&s);
        s.WriteInteger(99);
        s.SetPosition(0);
        CBitmap32 b(&s);
        ASSERT_TRUE(b.IsValid());
        EXPECT_EQ(b.GetWidth(), 2);
        EXPECT_EQ(Bytes(reinterpret_cast<uint8_t*>(b.GetPixels()), reinterpret_cast<uint8_t*>(b.GetPixels()) + 16),
                  Bytes(reinterpret_cast<uint8_t*>(source.GetPixels()),
                        reinterpret_cast<uint8_t*>(source.GetPixels()) + 16));
        EXPECT_EQ(s.ReadInteger(), 99);
    }
    {
        // An invalid bitmap writes the version and the flag only.
        CBitmap32 invalid(CBitmap32(1, 1, 0), 1, 0, 1, 1);
        EXPECT_FALSE(invalid.IsValid());
        CStream s(0);
        invalid.WriteToStream(&s);
        EXPECT_EQ(s.GetPosition(), 8);
        s.SetPosition(0);
        CBitmap32 b(&s);
        EXPECT_FALSE(b.IsValid());
        EXPECT_EQ(s.GetPosition(), 8);
    }
    {
        // Another version: invalid, the stream just past the version word.
        CStream s(16);
        s.WriteInteger(700), s.WriteInteger(1), s.WriteInteger(1);
        s.SetPosition(0);
        CBitmap32 b(&s);
        EXPECT_FALSE(b.IsValid());
        EXPECT_EQ(b.GetWidth(), 0);
        EXPECT_EQ(b.GetPixels(), nullptr);
        EXPECT_EQ(s.GetPosition(), 4);
    }
    {
        // Sizes that cannot be: invalid, and the stream still moves past the
        // block so that the record after it reads right.
        for (int32_t w : {-1, 100000}) {
            CStream s(64);
            s.WriteInteger(800), s.WriteInteger(w), s.WriteInteger(100000), s.WriteInteger(4);
            s.WriteInteger(1), s.WriteInteger(66);
            s.SetPosition(0);
            CBitmap32 b(&s);
            EXPECT_FALSE(b.IsValid()) << w;
            EXPECT_EQ(s.ReadInteger(), 66) << w;
        }
    }
    {
        // 540 whose compressed block is not zlib data: invalid.
        CStream s(64);
        s.WriteInteger(540), s.WriteInteger(1), s.WriteInteger(1), s.WriteInteger(1);
        s.WriteInteger(4), s.WriteInteger(0x01020304), s.WriteInteger(44);
        s.SetPosition(0);
        CBitmap32 b(&s);
        EXPECT_FALSE(b.IsValid());
        EXPECT_EQ(s.ReadInteger(), 44);
    }
}

TEST(CBitmap32, RectanglesAndCopies)
{
    CBitmap32 source = Make(3, 2, {1, 2, 3, 4, 5, 6});
    CBitmap32 part(source, 1, 0, 2, 2);
    ASSERT_TRUE(part.IsValid());
    EXPECT_EQ(At(part, 0, 0), 2u);
    EXPECT_EQ(At(part, 1, 1), 6u);
    const struct {
        int x, y, w, h;
    } outside[] = {{-1, 0, 1, 1}, {0, 0, 4, 1}, {2, 1, 2, 1}, {0, 0, 1, -1}};
    for (const auto& r : outside) EXPECT_FALSE(CBitmap32(source, r.x, r.y, r.w, r.h).IsValid());
    CBitmap32 copy(source);
    EXPECT_EQ(At(copy, 2, 1), 6u);
    EXPECT_NE(copy.GetPixels(), source.GetPixels());
    CBitmap32 assigned(1, 1, 0);
    assigned.Assign(part);
    EXPECT_EQ(assigned.GetWidth(), 2);
    EXPECT_EQ(At(assigned, 1, 1), 6u);
}

TEST(CBitmap32, RemoveBackgroundKeysOnTheBottomLeftAndBleeds)
{
    const uint32_t W = 0xFFFFFFFF, R = 0xFFFF0000, G = 0xFF00FF00;
    // 3 x 2: the bottom-left pixel is white, so every white pixel is keyed.
    CBitmap32 b = Make(3, 2, {R, W, G, W, W, W});
    b.RemoveBackground();
    EXPECT_EQ(At(b, 0, 0), R);
    EXPECT_EQ(At(b, 1, 0), R & 0xFFFFFF);  // left neighbour first
    EXPECT_EQ(At(b, 2, 0), G);
    EXPECT_EQ(At(b, 0, 1), R & 0xFFFFFF);  // no left or right: the one above
    EXPECT_EQ(At(b, 1, 1), 0x00FFFFFFu);   // no opaque neighbour: keeps the key
    EXPECT_EQ(At(b, 2, 1), G & 0xFFFFFF);  // right neighbour is keyed: above
}

TEST(CBitmap32, SmoothEdgesSoftensNextToTransparency)
{
    // An opaque pixel between two transparent ones loses 0x20 twice.
    CBitmap32 b = Make(3, 1, {0x00000000, 0xFF102030, 0x00000000});
    b.SmoothEdges();
    EXPECT_EQ(At(b, 1, 0), 0xBF102030u);
    // A pixel taken to alpha 0 becomes transparent and softens what follows.
    CBitmap32 chain = Make(3, 1, {0x00000000, 0x20000000, 0xFF000000});
    chain.SmoothEdges();
    EXPECT_EQ(At(chain, 1, 0), 0u);
    EXPECT_EQ(At(chain, 2, 0), 0xDF000000u);
    // The TBitmap constructor smooths only with background removal.
    TBitmap* t = Make(2, 1, {0x00FFFFFF, 0xFF000000}).ToTBitmap32();
    CBitmap32 onlySmooth(t, false, true, true);
    EXPECT_EQ(At(onlySmooth, 1, 0), 0xFF000000u);
    CBitmap32 both(t, true, true, true);  // bottom-left key, then smoothing
    EXPECT_EQ(At(both, 1, 0), 0xDF000000u);
    delete t;
}

TEST(CBitmap32, StretchBoundsAndAlpha)
{
    CBitmap32 b = Make(2, 2, {1, 2, 3, 4});
    b.Stretch(4, 4);
    EXPECT_EQ(b.GetWidth(), 4);
    EXPECT_EQ(b.GetPixelArray().byteLength, 64);
    const uint32_t expected[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At(b, i % 4, i / 4), expected[i]) << i;

    CBitmap32 clear(10, 8, 0);
    clear.SetAlpha(0);
    CBitmap32::Bounds none = clear.GetOpaqueBounds();
    EXPECT_EQ(none.left, 9);
    EXPECT_EQ(none.top, 7);
    EXPECT_EQ(none.right, 0);
    EXPECT_EQ(none.bottom, 0);
    clear.GetPixels()[3 * 10 + 2] = 0x01000000;
    clear.GetPixels()[5 * 10 + 6] = 0x01000000;
    CBitmap32::Bounds two = clear.GetOpaqueBounds();
    EXPECT_EQ(two.left, 2);
    EXPECT_EQ(two.top, 3);
    EXPECT_EQ(two.right, 6);
    EXPECT_EQ(two.bottom, 5);
    CBitmap32::Bounds invalid = CBitmap32(clear, 5, 5, 9, 9).GetOpaqueBounds();
    EXPECT_EQ(invalid.left, 0);
    EXPECT_EQ(invalid.right, 0);

    // Alpha from another's brightness, over the overlap only.
    CBitmap32 target = Make(2, 1, {0xFF000000, 0x40000000});
    CBitmap32 mask = Make(1, 1, {0xFF306090});  // (0x30 + 0x60 + 0x90) / 3 = 0x60
    target.SetAlphaFrom(&mask);
    EXPECT_EQ(At(target, 0, 0), 0x60000000u);
    EXPECT_EQ(At(target, 1, 0), 0x40000000u);
}

TEST(CBitmap32, ConvertsToAndFromTBitmaps)
{
    CBitmap32 source = Make(2, 1, {0x80112233, 0x00445566});
    TBitmap* t32 = source.ToTBitmap32();
    TBitmap* t24 = source.ToTBitmap24();
    ASSERT_NE(t32, nullptr);
    ASSERT_NE(t24, nullptr);
    EXPECT_EQ(t24->GetPixelFormat(), 6);
    uint8_t* p24 = t24->Lock(0, nullptr, nullptr);
    EXPECT_EQ(Bytes(p24, p24 + 6), Bytes({0x33, 0x22, 0x11, 0x66, 0x55, 0x44}));

    CBitmap32 keep(t32, false, false, true);
    EXPECT_EQ(At(keep, 0, 0), 0x80112233u);
    EXPECT_EQ(At(keep, 1, 0), 0x00445566u);
    CBitmap32 opaque(t32, false, false);
    EXPECT_EQ(At(opaque, 1, 0), 0xFF445566u);
    CBitmap32 from24(t24, false, false);
    EXPECT_EQ(At(from24, 0, 0), 0xFF112233u);
    // Keeping alpha needs 32 bits; other formats and null are invalid.
    EXPECT_FALSE(CBitmap32(t24, false, false, true).IsValid());
    t24->SetPixelFormat(3);
    EXPECT_FALSE(CBitmap32(t24, false, false).IsValid());
    EXPECT_FALSE(CBitmap32(static_cast<TBitmap*>(nullptr), false, false).IsValid());
    // A TBitmap whose size grew past its image is not read.
    t32->SetHeight(50);
    EXPECT_FALSE(CBitmap32(t32, false, false).IsValid());
    delete t32;
    delete t24;
    EXPECT_EQ(CBitmap32(source, 0, 0, 5, 5).ToTBitmap32(), nullptr);
}

TEST(CBitmap32, PNGFileKeepsRedAndBlue)
{
    RunnerTest::TempArea area;
    CBitmap32 b = Make(2, 1, {0xFFFF0000, 0x800000FF});  // red, half-transparent blue
    const std::string path = area.root + "/frame.png";
    ASSERT_TRUE(b.write_png_file(path.c_str()));
    Bytes file = area.Read(path);
    int w = 0, h = 0;
    uint8_t* rgba = DecodePNG(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(ImageFixtures::PixelAt(rgba, w, 0, 0), 0xFF0000FFu);  // bytes R, G, B, A: red
    EXPECT_EQ(ImageFixtures::PixelAt(rgba, w, 1, 0), 0x80FF0000u);
    DecodePNG_Free();

    RunnerTest::ConsoleCapture capture;
    const std::string bad = area.root + "/no/such/folder/frame.png";
    EXPECT_FALSE(b.write_png_file(bad.c_str()));
    EXPECT_EQ(capture.Text(), "[write_png_file] File " + bad + " could not be opened for writing\n");
}

}  // namespace
