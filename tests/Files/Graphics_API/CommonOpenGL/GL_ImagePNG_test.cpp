// PNG decoding (colour types, transparency, 16-bit samples, the global
// texture scale, the one decoder state, reading that stops at the image's
// end), the box reduction and the PNG writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"
#include "support/ImageFixtures.h"
#include "support/RunnerTestUtil.h"

using namespace ImageFixtures;

namespace {

class PNGDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        GR_TextureGlobalScale = 1;
        DecodePNG_Free();
    }
    void TearDown() override
    {
        GR_TextureGlobalScale = 1;
        DecodePNG_Free();
    }
};

// An RGBA image whose pixel (x, y) is (x, y, x + y, 255).
Bytes Ramp(int width, int height)
{
    Bytes rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgba.push_back(uint8_t(x));
            rgba.push_back(uint8_t(y));
            rgba.push_back(uint8_t(x + y));
            rgba.push_back(255);
        }
    return rgba;
}

TEST_F(PNGDecode, EveryColourTypeComesBackAsRGBA)
{
    struct Case {
        const char* what;
        PNGSpec spec;
        std::vector<uint32_t> expected;  // 0xAABBGGRR, rows from the top
    };
    std::vector<Case> cases;
    {
        PNGSpec s;
        s.width = 2, s.colourType = 0, s.samples = {77, 200};
        cases.push_back({"grey", s, {0xFF4D4D4D, 0xFFC8C8C8}});
    }
    {
        // 1-bit grey: samples 1 and 0 become white and black, alpha 255
        // (not the 1-bit maximum of 1).
        PNGSpec s;
        s.width = 2, s.colourType = 0, s.bitDepth = 1, s.samples = {0x80};
        cases.push_back({"1-bit grey", s, {0xFFFFFFFF, 0xFF000000}});
    }
    {
        PNGSpec s;
        s.width = 2, s.colourType = 4, s.samples = {10, 20, 30, 40};
        cases.push_back({"grey with alpha", s, {0x140A0A0A, 0x281E1E1E}});
    }
    {
        PNGSpec s;
        s.width = 1, s.height = 2, s.colourType = 2, s.samples = {1, 2, 3, 4, 5, 6};
        cases.push_back({"RGB, rows from the top", s, {0xFF030201, 0xFF060504}});
    }
    {
        // Index 5 is transparent through tRNS; index 1 keeps alpha 255.
        PNGSpec s;
        s.width = 3, s.colourType = 3;
        s.palette.assign(6 * 3, 0);
        s.palette[3 * 1] = 9;
        s.palette[3 * 5 + 2] = 200;
        s.alphas = {255, 255, 255, 255, 255, 0};
        s.samples = {5, 1, 5};
        cases.push_back({"palette with tRNS", s, {0x00C80000, 0xFF000009, 0x00C80000}});
    }
    {
        PNGSpec s;
        s.width = 2, s.colourType = 3, s.palette = {1, 2, 3, 4, 5, 6}, s.samples = {1, 0};
        cases.push_back({"palette without tRNS", s, {0xFF060504, 0xFF030201}});
    }
    {
        // 16-bit samples keep their high byte.
        PNGSpec s;
        s.width = 1, s.colourType = 6, s.bitDepth = 16, s.samples = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
        cases.push_back({"16-bit RGBA", s, {0xDE9A5612}});
    }
    {
        PNGSpec s;
        s.width = 3, s.height = 3, s.interlaced = true, s.samples = Ramp(3, 3);
        cases.push_back({"interlaced", s, {0xFF000000, 0xFF010001, 0xFF020002, 0xFF010100, 0xFF020101, 0xFF030102,
                                           0xFF020200, 0xFF030201, 0xFF040202}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = MakePNG(c.spec);
        int w = 0, h = 0;
        uint8_t* pixels = DecodePNG(file.data(), file.size(), &w, &h, false);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(w, c.spec.width);
        ASSERT_EQ(h, c.spec.height);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(PixelAt(pixels, w, int(i) % w, int(i) / w), c.expected[i]) << "pixel " << i;
        DecodePNG_Free();
    }
}

TEST_F(PNGDecode, TheGlobalScaleHalvesOnlyWhenAllowed)
{
    Bytes big = MakeRGBAPNG(256, 128, Ramp(256, 128));
    int w = 0, h = 0;
    GR_TextureGlobalScale = 2;
    ASSERT_NE(DecodePNG(big.data(), big.size(), &w, &h, true), nullptr);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
    int fw = 0, fh = 0;
    DecodePNG_FullSize(&fw, &fh);
    EXPECT_EQ(fw, 256);
    EXPECT_EQ(fh, 128);
    DecodePNG_Free();

    ASSERT_NE(DecodePNG(big.data(), big.size(), &w, &h, false), nullptr);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    DecodePNG_Free();

    // Scale 4 halves a 256 x 2 image once and stops at a height of 1.
    Bytes flat = MakeRGBAPNG(256, 2, Ramp(256, 2));
    GR_TextureGlobalScale = 4;
    uint8_t* pixels = DecodePNG(flat.data(), flat.size(), &w, &h, true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 1);
    // Pixel 3 is the mean of source columns 6 and 7 over rows 0 and 1:
    // red (6 + 7 + 6 + 7) / 4 = 6, green (0 + 0 + 1 + 1) / 4 = 0,
    // blue (6 + 7 + 7 + 8) / 4 = 7.
    EXPECT_EQ(PixelAt(pixels, w, 3, 0), 0xFF070006u);
}

TEST_F(PNGDecode, TheStateAnswersItsImageUntilFreed)
{
    Bytes first = MakeRGBAPNG(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    Bytes second = MakeRGBAPNG(1, 1, {9, 9, 9, 9});
    int w = 0, h = 0;
    uint8_t* a = DecodePNG(first.data(), first.size(), &w, &h, false);
    uint8_t* b = DecodePNG(second.data(), second.size(), &w, &h, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(w, 2);
    DecodePNG_Free();
    b = DecodePNG(second.data(), second.size(), &w, &h, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(PixelAt(b, 1, 0, 0), 0x09090909u);
}

TEST_F(PNGDecode, BadDataFailsWithItsMessage)
{
    Bytes good = MakeRGBAPNG(16, 16, Ramp(16, 16));
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"not a PNG", Bytes(64, 'x'), "Not a PNG\nReadPNG :: a PNG error occured\n"},
        {"signature only", Bytes(good.begin(), good.begin() + 8), "ReadPNG :: a PNG error occured\n"},
        {"cut in the pixels", Bytes(good.begin(), good.end() - 30), "ReadPNG :: a PNG error occured\n"},
        {"empty", Bytes(), "Not a PNG\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerTest::ConsoleCapture capture;
        int w = 0, h = 0;
        EXPECT_EQ(DecodePNG(c.bytes.data(), c.bytes.size(), &w, &h, false), nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        // A failed decode leaves no state behind: the next one decodes.
        EXPECT_NE(DecodePNG(good.data(), good.size(), &w, &h, false), nullptr);
        DecodePNG_Free();
    }
}

// An image's samples come out of its compressed data, and no byte of a
// deflate stream gives more than 1032: a header that claims more than its
// IDAT chunks could hold is refused before the pixels are made.  The densest
// real files (all zeros, one bit a sample) decode.
TEST_F(PNGDecode, ImageDataMustHoldTheSamples)
{
    PNGSpec bits;
    bits.width = bits.height = 2048, bits.colourType = 0, bits.bitDepth = 1;
    bits.samples.assign(size_t(2048) * 2048 / 8, 0);
    PNGSpec interlaced = bits;
    interlaced.interlaced = true;
    PNGSpec wide;
    wide.width = wide.height = 512, wide.bitDepth = 16, wide.samples.assign(size_t(512) * 512 * 8, 0);
    struct Case {
        const char* what;
        Bytes bytes;
        int width, height;    // 0: refused
        const char* message;  // the start of a refusal's console text
        uint32_t pixel = 0;   // of the decoded image, at its last pixel
    };
    const Case cases[] = {
        {"one bit a sample, all zeros", MakePNG(bits), 2048, 2048, nullptr, 0xFF000000u},
        {"the same interlaced", MakePNG(interlaced), 2048, 2048, nullptr, 0xFF000000u},
        {"16-bit RGBA, all zeros", MakePNG(wide), 512, 512, nullptr, 0u},
        {"claiming twice its height", WithPNGSize(MakePNG(bits), 2048, 4096), 0, 0,
         "ReadPNG :: an image of 2048 x 4096 needs 1017 bytes of image data or more, the file has "},
        {"a 1 x 1 RGBA image claiming 8192 x 8192", WithPNGSize(MakeRGBAPNG(1, 1, {1, 2, 3, 4}), 8192, 8192), 0, 0,
         "ReadPNG :: an image of 8192 x 8192 needs 260112 bytes of image data or more, the file has 13\n"
         "ReadPNG :: a PNG error occured\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerTest::ConsoleCapture capture;
        int w = 0, h = 0;
        const uint8_t* pixels = DecodePNG(c.bytes.data(), c.bytes.size(), &w, &h, false);
        if (c.width == 0) {
            EXPECT_EQ(pixels, nullptr);
            EXPECT_EQ(capture.Text().rfind(c.message, 0), 0u) << capture.Text();
            continue;
        }
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(PixelAt(pixels, w, w - 1, h - 1), c.pixel);
        EXPECT_EQ(capture.Text(), "");
        DecodePNG_Free();
    }
}

// The image a decode made its pixels for: that of a file that decodes
// (before halving), and that of one cut in its rows, whose pixels were made
// before its rows failed; none for data that is not a PNG or an image its
// data cannot hold.
TEST_F(PNGDecode, TheMadeSizeIsThatOfTheImageWhosePixelsWereMade)
{
    const Bytes good = MakeRGBAPNG(16, 8, Ramp(16, 8));
    struct Case {
        const char* what;
        Bytes bytes;
        int scale;
        bool decodes;
        int width, height;  // made
    } cases[] = {
        {"decodes", good, 1, true, 16, 8},
        {"decodes, halved", good, 2, true, 16, 8},
        {"cut in its rows", Bytes(good.begin(), good.end() - 30), 1, false, 16, 8},
        {"claiming more than its data holds", WithPNGSize(good, 8192, 8192), 1, false, 0, 0},
        {"not a PNG", Bytes(64, 'x'), 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerTest::ConsoleCapture capture;
        // The one before leaves its size behind: each decode starts anew.
        int w = 0, h = 0;
        ASSERT_NE(DecodePNG(good.data(), good.size(), &w, &h, false), nullptr);
        DecodePNG_Free();
        GR_TextureGlobalScale = c.scale;
        EXPECT_EQ(DecodePNG(c.bytes.data(), c.bytes.size(), &w, &h, true) != nullptr, c.decodes);
        DecodePNG_MadeSize(&w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        DecodePNG_Free();
        GR_TextureGlobalScale = 1;
    }
}

// Reading stops at the image's end: once the last row has come, no more
// than what closes the compressed data is read, so data past the image is
// neither inflated nor needed.  A file whose data goes on past its image,
// and is cut there, decodes whole; one cut or damaged where a whole image's
// end is read still fails.
TEST_F(PNGDecode, ReadingStopsAtTheImagesEnd)
{
    PNGSpec interlaced;
    interlaced.width = interlaced.height = 16, interlaced.interlaced = true, interlaced.samples = Ramp(16, 16);
    const Bytes plain = MakeRGBAPNG(16, 16, Ramp(16, 16));
    // The last IDAT chunk's CRC (the 4 bytes before IEND's 12).
    const size_t lastCRC = plain.size() - 12 - 4;
    Bytes badCRC = plain;
    badCRC[lastCRC] ^= 1;
    const Bytes trailing = WithTrailingData(plain, 64, 1 << 20);
    const Bytes interlacedTrailing = WithTrailingData(MakePNG(interlaced), 64, 8192);
    // Half of such a file is well past its image (about a kilobyte of 64).
    auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + long(b.size() / 2)); };
    struct Case {
        const char* what;
        Bytes bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"64 MiB past the image, in one chunk", trailing, true},
        {"the same, cut in half", half(trailing), true},
        {"64 MiB past the image, in chunks of 100 bytes", WithTrailingData(plain, 64, 100), true},
        {"interlaced, 64 MiB past the image", interlacedTrailing, true},
        {"interlaced, cut in half", half(interlacedTrailing), true},
        {"nothing past the image, the stream made anew", WithTrailingData(plain, 0, 8192), true},
        {"a whole image cut in its last CRC", Bytes(plain.begin(), plain.begin() + long(lastCRC) + 2), false},
        {"a whole image whose last CRC is wrong", badCRC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerTest::ConsoleCapture capture;
        int w = 0, h = 0;
        const uint8_t* pixels = DecodePNG(c.bytes.data(), c.bytes.size(), &w, &h, false);
        if (!c.decodes) {
            EXPECT_EQ(pixels, nullptr);
            EXPECT_EQ(capture.Text(), "ReadPNG :: a PNG error occured\n");
            continue;
        }
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 16);
        EXPECT_EQ(Bytes(pixels, pixels + 16 * 16 * 4), Ramp(16, 16));
        EXPECT_EQ(capture.Text(), "");
        DecodePNG_Free();
    }
}

TEST_F(PNGDecode, ReadSizeReadsTheHeaderOnly)
{
    Bytes file = MakeRGBAPNG(300, 7, Bytes(300 * 7 * 4, 0));
    int w = 0, h = 0;
    // The header suffices: the pixel data is cut away.
    EXPECT_TRUE(PNG_ReadSize(file.data(), 33 + 8, &w, &h, "getTextureInfo"));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 7);
    RunnerTest::ConsoleCapture capture;
    EXPECT_FALSE(PNG_ReadSize(file.data(), 20, &w, &h, "getTextureInfo"));
    EXPECT_EQ(capture.Text(), "getTextureInfo :: a PNG error occured\n");
}

TEST(HalfTexture, BoxMeanTruncatesAndMayWorkInPlace)
{
    // 2 x 2 to 1 x 1: each channel the truncated mean of the four.
    uint8_t pixels[16] = {0, 10, 255, 1, 1, 10, 255, 1, 2, 10, 255, 1, 2, 11, 255, 0};
    HalfTextureRGBA(1, 1, pixels, 2, 2, pixels);
    EXPECT_EQ(pixels[0], 1);    // (0 + 1 + 2 + 2) / 4 = 1.25
    EXPECT_EQ(pixels[1], 10);   // 41 / 4
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[3], 0);    // 3 / 4

    // A destination no smaller than the source reads no pixel past its edges.
    std::vector<uint8_t> src(3 * 4, 100), dst(3 * 4, 0);
    HalfTextureRGBA(3, 1, dst.data(), 3, 1, src.data());
    EXPECT_EQ(dst, src);
    HalfTextureRGBA(0, 5, dst.data(), 3, 1, src.data());  // nothing to do
}

class PNGWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = area.Write("bundle/game.ios", std::string("FORM"));
        Runner_SetText(&GamePath, game.c_str());
        WorkingDirectory_Init(GamePath);
        Mac_ResetDirectories();
    }
    void TearDown() override
    {
        Runner_SetText(&GamePath, nullptr);
        WorkingDirectory_Init(nullptr);
        Mac_ResetDirectories();
        DecodePNG_Free();
    }
    RunnerTest::TempArea area;
    std::string game;
};

TEST_F(PNGWrite, ATwoPixelImageReadsBackIdenticalInTheSaveArea)
{
    const uint8_t pixels[8] = {255, 0, 0, 255, 1, 2, 3, 4};
    ASSERT_TRUE(write_png_file("shots/new/shot.png", pixels, 2, 1));
    Bytes file = area.Read(area.saveArea + "/shots/new/shot.png");
    ASSERT_FALSE(file.empty());
    int w = 0, h = 0;
    uint8_t* back = DecodePNG(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(Bytes(back, back + 8), Bytes(pixels, pixels + 8));
}

TEST_F(PNGWrite, FailuresAnswerFalse)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    {
        // A name outside the save area cannot be opened: false, and the
        // failure is named on the console.
        RunnerTest::ConsoleCapture capture;
        EXPECT_FALSE(write_png_file("/proc/no/such.png", pixel, 1, 1));
        EXPECT_EQ(capture.Text(), "Could not write image file /proc/no/such.png\n");
    }
    {
        // An image with no pixels fails in the encoder, which says where.
        RunnerTest::ConsoleCapture capture;
        EXPECT_FALSE(write_png_file("empty.png", pixel, 0, 1));
        EXPECT_EQ(capture.Text(),
                  "[write_png_file] Error during writing header\nCould not write image file empty.png\n");
    }
}

}  // namespace
