// JPEG and GIF decoding: component and colour-table rules (CMYK and YCCK
// made RGB), transparency, frames smaller than the screen, damaged files
// that must answer null, the bounds that keep a JPEG's cost to what its
// data holds (its scans, its scan data) and a GIF's to what its screen
// shows (frames refused, rows below the screen left undecoded).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Graphics_API/Image_JPEG.h"
#include "Platform/MemoryManager.h"
#include "support/ImageFixtures.h"
#include "support/RunnerTestUtil.h"

using namespace ImageFixtures;

namespace {

// Owns one decoder result and frees it with MEM_FREE when it goes out of scope, so an ASSERT that
// leaves a test early still frees it.
struct Decoded {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    ~Decoded() { MEM_FREE(pixels); }
    uint32_t At(int x, int y) const { return PixelAt(pixels, width, x, y); }
};

// JPEG is lossy, so values are allowed to miss by up to 2.
bool Near(int a, int b) { return std::abs(a - b) <= 2; }

TEST(JPEGDecode, ComponentsBecomeRGBA)
{
    {
        Decoded d;
        // An 8 x 8 one-component image with every sample at 77 must come out as grey RGBA: R = G =
        // B near 77, with alpha 255.
        Bytes file = MakeJPEG(8, 8, 1, Bytes(64, 77));
        d.pixels = DecodeJPEG(file.data(), file.size(), &d.width, &d.height);
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.width, 8);
        EXPECT_EQ(d.height, 8);
        for (int i = 0; i < 64; ++i) {
            const uint8_t* p = d.pixels + 4 * i;
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
            EXPECT_TRUE(Near(p[0], 77)) << int(p[0]);
            EXPECT_EQ(p[3], 255);
        }
    }
    {
        // Left half red, right half blue, 16 x 8.
        Bytes rgb;
        // Row-major, three bytes per pixel: columns 0 to 7 are red and columns 8 to 15 are blue.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                rgb.push_back(x < 8 ? 250 : 0);
                rgb.push_back(0);
                rgb.push_back(x < 8 ? 0 : 250);
            }
        Decoded d;
        Bytes file = MakeJPEG(16, 8, 3, rgb);
        d.pixels = DecodeJPEG(file.data(), file.size(), &d.width, &d.height);
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.width, 16);
        // Row 4, column 2 is pixel 66, byte 264; column 13 is on the blue side. Both are kept away
        // from the colour change at column 8.
        const uint8_t* left = d.pixels + (4 * 16 + 2) * 4;
        const uint8_t* right = d.pixels + (4 * 16 + 13) * 4;
        // The loose 200 and 60 bounds allow for the lossy colour coding.
        EXPECT_GT(left[0], 200);
        EXPECT_LT(left[2], 60);
        EXPECT_LT(right[0], 60);
        EXPECT_GT(right[2], 200);
        EXPECT_EQ(left[3], 255);
        EXPECT_EQ(right[3], 255);
    }
}

TEST(JPEGDecode, DamagedFilesAnswerNull)
{
    Bytes good = MakeJPEG(32, 32, 3, Bytes(32 * 32 * 3, 90));
    Bytes bigHeader = good;
    // The frame header's height and width (after the FFC0 marker) claim
    // 65000 x 65000: refused before anything of that size is made.
    for (size_t i = 0; i + 9 < bigHeader.size(); ++i)
        if (bigHeader[i] == 0xFF && bigHeader[i + 1] == 0xC0) {
            // In a JPEG frame header, two length bytes and one precision byte follow the marker,
            // then the big-endian height and width; 0xFDE8 is 65000.
            bigHeader[i + 5] = 0xFD, bigHeader[i + 6] = 0xE8;
            bigHeader[i + 7] = 0xFD, bigHeader[i + 8] = 0xE8;
            break;
        }
    Bytes noise(200);
    // Noise that is not constant: `i * 37 + 11` taken modulo 256.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut in the header", Bytes(good.begin(), good.begin() + 40)},
        {"cut in the scan", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"no end marker", Bytes(good.begin(), good.end() - 2)},
        {"huge size", bigHeader},
        {"noise", noise},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message from this pass of the loop.
        SCOPED_TRACE(c.what);
        Decoded d;
        d.pixels = DecodeJPEG(c.bytes.data(), c.bytes.size(), &d.width, &d.height);
        EXPECT_EQ(d.pixels, nullptr);
    }
}

// A progressive file is decoded scan by scan over the whole image, so the
// scans are counted first: kJPEGMaxScans decode, one more is refused before
// any of them is decoded.  A scan that does not follow on from the ones
// before is a damaged file.
TEST(JPEGDecode, ScansPastTheBoundOrOutOfProgressionAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;  // null: decodes to the flat grey of the image
    };
    const Case cases[] = {
        {"a DC and an AC scan", MakeRepeatedScansJPEG(24, 16, 0), nullptr},
        {"the AC scan sent again up to the bound", MakeRepeatedScansJPEG(24, 16, kJPEGMaxScans - 2), nullptr},
        {"one scan more", MakeRepeatedScansJPEG(24, 16, kJPEGMaxScans - 1),
         "DecodeJPEG :: 101 scans, more than a JPEG may have (100)\n"},
        {"a thousand scans", MakeRepeatedScansJPEG(24, 16, 998),
         "DecodeJPEG :: 1000 scans, more than a JPEG may have (100)\n"},
        {"an AC scan of point transform 1 alone", MakeRepeatedScansJPEG(24, 16, 0, 1), nullptr},
        {"sent twice: the second asks again for bits the first sent", MakeRepeatedScansJPEG(24, 16, 1, 1), ""},
    };
    static_assert(kJPEGMaxScans == 100, "the messages above");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerTest::ConsoleCapture capture;
        Decoded d;
        d.pixels = DecodeJPEG(c.bytes.data(), c.bytes.size(), &d.width, &d.height);
        if (c.message) {
            EXPECT_EQ(d.pixels, nullptr);
            EXPECT_EQ(capture.Text(), c.message);
            continue;
        }
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.width, 24);
        EXPECT_EQ(d.height, 16);
        EXPECT_EQ(d.At(0, 0), 0xFF808080u);
        EXPECT_EQ(d.At(23, 15), 0xFF808080u);
        EXPECT_EQ(capture.Text(), "");
    }
}

// Every 8 x 8 block of every component takes a bit of scan data at least: a
// header that claims more blocks than its data could hold is refused before
// the image is made.  Real files hold more, the densest (a flat image) just
// over a bit a block when progressive, two when baseline.  Arithmetic-coded
// files, which can hold an image in a handful of bytes, are not decoded.
TEST(JPEGDecode, ScanDataMustHoldEveryBlock)
{
    const Bytes flat(size_t(2048) * 2048 * 3, 200);
    struct Case {
        const char* what;
        Bytes bytes;
        int width, height;    // 0: refused
        const char* message;  // of a refusal
        int grey = 0;         // of the decoded image
    };
    const Case cases[] = {
        {"a flat grey image, baseline", MakeJPEG(2048, 2048, 1, flat), 2048, 2048, nullptr, 200},
        {"a flat colour image, baseline", MakeJPEG(2048, 2048, 3, flat), 2048, 2048, nullptr, 200},
        {"a flat grey image, progressive", MakeRepeatedScansJPEG(2048, 2048, 0), 2048, 2048, nullptr, 128},
        {"8 x 8 of grey claiming 8192 x 8192", WithJPEGSize(MakeJPEG(8, 8, 1, flat), 8192, 8192), 0, 0,
         "DecodeJPEG :: an image of 8192 x 8192 needs 131072 bytes of scan data or more, the file has 3\n"},
        {"8 x 8 of colour claiming 8192 x 8192", WithJPEGSize(MakeJPEG(8, 8, 3, flat), 8192, 8192), 0, 0,
         "DecodeJPEG :: an image of 8192 x 8192 needs 196608 bytes of scan data or more, the file has 6\n"},
        {"a progressive 2048 x 2048 claiming 2048 x 4096", WithJPEGSize(MakeRepeatedScansJPEG(2048, 2048, 0), 2048, 4096),
         0, 0, "DecodeJPEG :: an image of 2048 x 4096 needs 16384 bytes of scan data or more, the file has "},
        {"arithmetic coding", MakeJPEG(16, 16, 3, flat, true), 0, 0, "DecodeJPEG :: arithmetic coding is not supported\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerTest::ConsoleCapture capture;
        Decoded d;
        d.pixels = DecodeJPEG(c.bytes.data(), c.bytes.size(), &d.width, &d.height);
        if (c.width == 0) {
            EXPECT_EQ(d.pixels, nullptr);
            EXPECT_EQ(capture.Text().rfind(c.message, 0), 0u) << capture.Text();
            continue;
        }
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_TRUE(Near(d.pixels[0], c.grey)) << int(d.pixels[0]);
        EXPECT_EQ(d.At(c.width - 1, c.height - 1), d.At(0, 0));
        EXPECT_EQ(capture.Text(), "");
    }
}

// Four components are CMYK, or YCCK that libjpeg turns into CMYK: each pixel
// becomes opaque RGB.  The bytes are stored inverted (255 is no ink), as
// Adobe's software writes them; a file without the Adobe marker is read the
// same way, as other decoders read it.  The expected
// colours are a reference decoder's, within 3 levels: four 16 x 16 patches
// of ink (0, 177, 218, 55), (200, 20, 90, 120), pure black (K 255) and
// (30, 60, 0, 0).
TEST(JPEGDecode, CMYKAndYCCKBecomeOpaqueRGB)
{
    const uint8_t inks[4][4] = {{0, 177, 218, 55}, {200, 20, 90, 120}, {0, 0, 0, 255}, {30, 60, 0, 0}};
    const uint8_t expected[4][3] = {{200, 61, 29}, {29, 124, 87}, {0, 0, 0}, {225, 195, 255}};
    auto patches = [&]() {
        Bytes stored;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                for (int c = 0; c < 4; ++c) stored.push_back(uint8_t(255 - inks[(y / 16) * 2 + x / 16][c]));
        return stored;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"CMYK, Adobe-inverted", MakeCMYKJPEG(32, 32, patches(), false)},
        {"YCCK, Adobe-inverted", MakeCMYKJPEG(32, 32, patches(), true)},
        {"CMYK without an Adobe marker", MakeCMYKJPEG(32, 32, patches(), false, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d;
        d.pixels = DecodeJPEG(c.bytes.data(), c.bytes.size(), &d.width, &d.height);
        ASSERT_NE(d.pixels, nullptr);
        ASSERT_EQ(d.width, 32);
        ASSERT_EQ(d.height, 32);
        for (int patch = 0; patch < 4; ++patch) {
            SCOPED_TRACE(patch);
            // Each patch's middle, away from the subsampled edges.
            for (int y = 4; y < 12; ++y)
                for (int x = 4; x < 12; ++x) {
                    const uint8_t* p = d.pixels + ((y + patch / 2 * 16) * 32 + x + patch % 2 * 16) * 4;
                    for (int i = 0; i < 3; ++i) ASSERT_LE(std::abs(p[i] - expected[patch][i]), 3) << x << "," << y << " channel " << i << ": " << int(p[i]);
                    ASSERT_EQ(p[3], 255);
                }
        }
        for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(d.pixels[4 * i + 3], 255) << "pixel " << i;
    }
}

TEST(GIFDecode, FirstFrameWithTransparencyAndTables)
{
    // A two-entry table: index 0 is (10, 20, 30) and index 1 is (40, 50, 60).
    const std::vector<uint8_t> two = {10, 20, 30, 40, 50, 60};
    struct Case {
        const char* what;
        GIFSpec spec;
        std::vector<uint32_t> expected;  // 0xAABBGGRR over the screen, rows from the top
    };
    std::vector<Case> cases;
    {
        GIFSpec s;
        s.screenWidth = s.width = 2, s.screenHeight = s.height = 2;
        s.globalTable = two, s.indices = {0, 1, 1, 0}, s.transparent = 0;
        // A transparent pixel keeps its colour with alpha 0: 0x001E140A is R 0x0A = 10, G 0x14 =
        // 20, B 0x1E = 30. Index 1 comes out as 0xFF3C3228.
        cases.push_back({"index 0 transparent", s, {0x001E140A, 0xFF3C3228, 0xFF3C3228, 0x001E140A}});
    }
    {
        GIFSpec s;
        s.screenWidth = s.width = 2, s.globalTable = two, s.indices = {0, 1};
        cases.push_back({"no graphic control: all opaque", s, {0xFF1E140A, 0xFF3C3228}});
    }
    {
        GIFSpec s;
        // With only a local table, index 1 gives (1, 2, 3), so the first pixel is 0xFF030201.
        s.screenWidth = s.width = 2, s.localTable = {7, 8, 9, 1, 2, 3}, s.indices = {1, 0};
        cases.push_back({"local table only", s, {0xFF030201, 0xFF090807}});
    }
    {
        GIFSpec s;
        // With both tables present, the expected pixels match the local table.
        s.screenWidth = s.width = 2, s.globalTable = two, s.localTable = {7, 8, 9, 1, 2, 3}, s.indices = {1, 0};
        cases.push_back({"local table wins", s, {0xFF030201, 0xFF090807}});
    }
    {
        // A 1 x 2 frame at (1, 1) of a 3 x 3 screen: the rest is clear.
        GIFSpec s;
        // Only pixels 4 and 7, that is (1, 1) and (1, 2), are drawn; every other screen pixel is
        // 0.
        s.screenWidth = s.screenHeight = 3, s.left = 1, s.top = 1, s.width = 1, s.height = 2;
        s.globalTable = two, s.indices = {1, 1};
        cases.push_back({"smaller frame", s, {0, 0, 0, 0, 0xFF3C3228, 0, 0, 0xFF3C3228, 0}});
    }
    {
        // A frame running past the screen's right and bottom edges is cut.
        GIFSpec s;
        // Of the 2 x 2 frame at (1, 1), only the pixel at (1, 1) lies on the screen, so only pixel
        // 3 is drawn.
        s.screenWidth = s.screenHeight = 2, s.left = 1, s.top = 1, s.width = 2, s.height = 2;
        s.globalTable = two, s.indices = {1, 1, 1, 1};
        cases.push_back({"frame past the screen", s, {0, 0, 0, 0xFF3C3228}});
    }
    {
        GIFSpec s;
        // Nine interlaced rows fill all four GIF interlace passes (rows 0 and 8, row 4, rows 2 and
        // 6, then the odd rows). The expected colours follow the indices from top to bottom, so
        // the decoder must put the rows back in screen order.
        s.screenHeight = s.height = 9, s.interlaced = true;
        s.globalTable = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7};
        s.indices = {0, 1, 2, 3, 4, 5, 6, 7, 0};
        cases.push_back({"interlaced rows", s, {0xFF000000, 0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404,
                                                0xFF050505, 0xFF060606, 0xFF070707, 0xFF000000}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = MakeGIF(c.spec);
        Decoded d;
        d.pixels = DecodeGIF(file.data(), file.size(), &d.width, &d.height);
        ASSERT_NE(d.pixels, nullptr);
        // The output always has the screen's size, not the frame's.
        ASSERT_EQ(d.width, c.spec.screenWidth);
        ASSERT_EQ(d.height, c.spec.screenHeight);
        // Expected values are in row order: entry i is pixel (i % width, i / width).
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(d.At(int(i) % d.width, int(i) / d.width), c.expected[i]) << "pixel " << i;
    }
}

TEST(GIFDecode, DamagedFilesAnswerNull)
{
    GIFSpec s;
    s.screenWidth = s.width = 4, s.screenHeight = s.height = 4;
    s.globalTable = {1, 2, 3, 4, 5, 6};
    s.indices.assign(16, 1);
    Bytes good = MakeGIF(s);

    // Without the global table (flag cleared, table bytes removed) the frame
    // has no colours at all.
    Bytes noTable = good;
    // In a GIF, byte 10 is the screen descriptor's flags, with the global-table flag in bit 7; the
    // table starts at byte 13, after the 6-byte signature and the 7-byte descriptor, and holds 2 x
    // 3 bytes here.
    noTable[10] &= 0x7F;
    noTable.erase(noTable.begin() + 13, noTable.begin() + 13 + 6);
    // A screen of 65535 x 65535 is refused.
    Bytes huge = good;
    // Bytes 6 to 9 are the screen's little-endian 16-bit width and height.
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;

    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut in the header", Bytes(good.begin(), good.begin() + 9)},
        {"cut in the pixels", Bytes(good.begin(), good.end() - 6)},
        {"no colour table", noTable},
        {"huge screen", huge},
        {"not a GIF", Bytes(40, 'G')},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d;
        d.pixels = DecodeGIF(c.bytes.data(), c.bytes.size(), &d.width, &d.height);
        EXPECT_EQ(d.pixels, nullptr);
    }
    // The undamaged file still decodes, so each case above fails because of its damage. Index 1 is
    // (4, 5, 6), which gives 0xFF060504.
    Decoded d;
    d.pixels = DecodeGIF(good.data(), good.size(), &d.width, &d.height);
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.At(3, 3), 0xFF060504u);
}

// Every pixel of a first frame costs its decoding, on the screen or not: a
// frame larger than any image may be, or with no pixel on the screen, is
// refused before its data is decoded, whatever the data holds.
TEST(GIFDecode, FramesLargerThanAnImageOrShowingNothingAreRefused)
{
    struct Case {
        const char* what;
        FlatGIFSpec spec;
        const char* message;  // null: decodes
    };
    auto frame = [](int screenWidth, int screenHeight, int left, int top, int width, int height) {
        FlatGIFSpec s;
        s.screenWidth = screenWidth, s.screenHeight = screenHeight;
        s.left = left, s.top = top, s.width = width, s.height = height;
        // The data stops after the rows on the screen, which are all that
        // is decoded of a frame that is not refused.
        s.dataRows = std::max(0, std::min(height, screenHeight - top));
        return s;
    };
    const Case cases[] = {
        {"65535 x 16384 on 1024 x 1024", frame(1024, 1024, 0, 0, 65535, 16384),
         "DecodeGIF :: a first frame of 65535 x 16384 pixels, larger than an image may be (67108864 pixels, 16384 a side)\n"},
        {"8193 x 8192", frame(1024, 1024, 0, 0, 8193, 8192),
         "DecodeGIF :: a first frame of 8193 x 8192 pixels, larger than an image may be (67108864 pixels, 16384 a side)\n"},
        {"16385 x 1", frame(1, 1, 0, 0, 16385, 1),
         "DecodeGIF :: a first frame of 16385 x 1 pixels, larger than an image may be (67108864 pixels, 16384 a side)\n"},
        {"8192 x 8192 decodes", frame(1024, 1024, 0, 0, 8192, 8192), nullptr},
        {"16384 x 4096 decodes", frame(1024, 1024, 0, 0, 16384, 4096), nullptr},
        {"right of the screen", frame(1024, 1024, 1024, 0, 5000, 1000),
         "DecodeGIF :: a first frame of 5000 x 1000 pixels at (1024, 0) has no pixel on the screen of 1024 x 1024\n"},
        {"below the screen", frame(1024, 1024, 0, 1024, 8192, 8192),
         "DecodeGIF :: a first frame of 8192 x 8192 pixels at (0, 1024) has no pixel on the screen of 1024 x 1024\n"},
        {"no pixels at all", frame(16, 16, 0, 0, 0, 16),
         "DecodeGIF :: a first frame of 0 x 16 pixels at (0, 0) has no pixel on the screen of 16 x 16\n"},
        {"its last column on the screen decodes", frame(1024, 1024, 1023, 1023, 5000, 1000), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = MakeFlatGIF(c.spec);
        RunnerTest::ConsoleCapture capture;
        Decoded d;
        d.pixels = DecodeGIF(file.data(), file.size(), &d.width, &d.height);
        if (c.message) {
            EXPECT_EQ(d.pixels, nullptr);
            EXPECT_EQ(capture.Text(), c.message);
            continue;
        }
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(capture.Text(), "");
        ASSERT_EQ(d.width, c.spec.screenWidth);
        ASSERT_EQ(d.height, c.spec.screenHeight);
        EXPECT_EQ(d.At(c.spec.left, c.spec.top), 0xFF1E140Au);
        EXPECT_EQ(d.At(d.width - 1, d.height - 1), 0xFF1E140Au);
    }
}

// Nothing after the first frame's last row on the screen is needed, so the
// decoder stops there: rows below the screen are never decoded, and a file
// whose data ends after that row decodes whole.  An interlaced frame's
// rows come in four passes, so its last row on the screen comes after the
// rows of the first three passes, those below the screen among them.
TEST(GIFDecode, DecodingStopsAfterTheLastRowOnTheScreen)
{
    struct Case {
        const char* what;
        bool interlaced;
        int64_t dataRows;
        bool decodes;
    };
    // A frame of 64 x 4096 on a 64 x 64 screen, at its top.  Interlaced, the
    // screen's rows end with row 63, the 32nd of the fourth pass, after
    // 512 + 512 + 1024 rows of the first three.
    const Case cases[] = {
        {"plain, data up to the screen's last row", false, 64, true},
        {"plain, data a row short", false, 63, false},
        {"plain, all of the frame's data", false, -1, true},
        {"interlaced, data up to the screen's last row", true, 512 + 512 + 1024 + 32, true},
        {"interlaced, data a row short", true, 512 + 512 + 1024 + 31, false},
        {"interlaced, all of the frame's data", true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlatGIFSpec s;
        s.screenWidth = s.width = 64, s.screenHeight = 64, s.height = 4096;
        s.interlaced = c.interlaced, s.dataRows = c.dataRows;
        const Bytes file = MakeFlatGIF(s);
        RunnerTest::ConsoleCapture capture;
        Decoded d;
        d.pixels = DecodeGIF(file.data(), file.size(), &d.width, &d.height);
        EXPECT_EQ(capture.Text(), "");
        if (!c.decodes) {
            EXPECT_EQ(d.pixels, nullptr);
            continue;
        }
        ASSERT_NE(d.pixels, nullptr);
        ASSERT_EQ(d.width, 64);
        ASSERT_EQ(d.height, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) ASSERT_EQ(d.At(x, y), 0xFF1E140Au) << x << "," << y;
    }
}

}  // namespace
