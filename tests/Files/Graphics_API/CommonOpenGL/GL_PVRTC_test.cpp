// PVRTC decompression: the block grid, the twiddled block order, colour
// unpacking, interpolation between block centres and the modulation modes,
// on hand-made blocks.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Graphics_API/CommonOpenGL/GL_PVRTC.h"
#include "support/ImageFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Colour words: A opaque white or black, B opaque black or white.
constexpr uint32_t kAWhite = 0x8000u | 31u << 10 | 31u << 5 | 15u << 1;  // 0xFFFE
constexpr uint32_t kABlack = 0x8000u;
constexpr uint32_t kBBlack = 0x8000u << 16;
constexpr uint32_t kBWhite = (0x8000u | 31u << 10 | 31u << 5 | 31u) << 16;

void PutBlock(Bytes& data, uint32_t index, uint32_t modulation, uint32_t colours)
{
    memcpy(data.data() + index * 8, &modulation, 4);
    memcpy(data.data() + index * 8 + 4, &colours, 4);
}

// Every block of the data the same.
Bytes Uniform(size_t blocks, uint32_t modulation, uint32_t colours)
{
    Bytes data(blocks * 8);
    for (uint32_t i = 0; i < blocks; ++i) PutBlock(data, i, modulation, colours);
    return data;
}

uint32_t Pixel(const Bytes& out, int width, int x, int y) { return ImageFixtures::PixelAt(out.data(), width, x, y); }

TEST(PVRTC, GridIsAtLeastTwoByTwoBlocks)
{
    const struct {
        bool twoBpp;
        int width, height, across, down;
    } cases[] = {
        {false, 8, 8, 2, 2},   {true, 8, 8, 2, 2},    // 8 / 8 = 1 raised to 2
        {false, 16, 4, 4, 2},  {true, 32, 16, 4, 4},  {false, 4, 4, 2, 2},
        {false, 64, 32, 16, 8}, {true, 16, 2, 2, 2},
    };
    for (const auto& c : cases) {
        int across = 0, down = 0;
        PVRTC_GridSize(c.twoBpp, c.width, c.height, &across, &down);
        EXPECT_EQ(across, c.across) << c.width << "x" << c.height << (c.twoBpp ? " 2bpp" : " 4bpp");
        EXPECT_EQ(down, c.down) << c.width << "x" << c.height;
        EXPECT_EQ(PVRTC_DataSize(c.twoBpp, c.width, c.height), size_t(c.across * c.down * 8));
    }
    // Data one byte short of the grid is refused and nothing is written.
    Bytes data(31), out(8 * 8 * 4, 0xEE);
    EXPECT_FALSE(DecompressPVRTC(data.data(), data.size(), false, 8, 8, out.data()));
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_FALSE(DecompressPVRTC(data.data(), data.size(), true, 0, 8, out.data()));
}

TEST(PVRTC, BlocksFollowTwiddledOrder)
{
    // y takes the even bits, x the odd ones; the longer side's spare bits go
    // on top.
    EXPECT_EQ(PVRTC_BlockIndex(0, 1, 2, 2), 1u);
    EXPECT_EQ(PVRTC_BlockIndex(1, 0, 2, 2), 2u);
    EXPECT_EQ(PVRTC_BlockIndex(1, 1, 2, 2), 3u);
    EXPECT_EQ(PVRTC_BlockIndex(2, 1, 4, 4), 9u);
    EXPECT_EQ(PVRTC_BlockIndex(3, 0, 4, 2), 6u);  // x = 0b11: bit 0 to 2, bit 1 on top (4)
    EXPECT_EQ(PVRTC_BlockIndex(0, 3, 2, 4), 5u);

    // 4 bpp 8 x 8: only the block stored second (grid x 0, y 1) has a white
    // A; with no modulation its centre (2, 6) is white, the others black.
    Bytes data = Uniform(4, 0, kABlack | kBBlack);
    PutBlock(data, 1, 0, kAWhite | kBBlack);
    Bytes out(8 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(data.data(), data.size(), false, 8, 8, out.data()));
    EXPECT_EQ(Pixel(out, 8, 2, 6), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(out, 8, 6, 2), 0xFF000000u);
    EXPECT_EQ(Pixel(out, 8, 6, 6), 0xFF000000u);
}

TEST(PVRTC, ColoursInterpolateBetweenBlockCentresAndWrap)
{
    // Only block (0, 0) is white: at its centre (2, 2) fully white, two
    // texels to the right halfway to block (1, 0), and at x = 0 halfway to
    // block (1, 0) the other way round (the grid wraps).
    Bytes data = Uniform(4, 0, kABlack | kBBlack);
    PutBlock(data, 0, 0, kAWhite | kBBlack);
    Bytes out(8 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(data.data(), data.size(), false, 8, 8, out.data()));
    EXPECT_EQ(Pixel(out, 8, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(out, 8, 4, 2), 0xFF808080u);  // 255 / 2 rounded
    EXPECT_EQ(Pixel(out, 8, 0, 2), 0xFF808080u);
    EXPECT_EQ(Pixel(out, 8, 4, 4), 0xFF404040u);  // a quarter: 63.75
    EXPECT_EQ(Pixel(out, 8, 6, 6), 0xFF000000u);
}

TEST(PVRTC, ModulationModes)
{
    Bytes out(8 * 8 * 4);
    // 4 bpp, mode 0: values 0..3 weigh B by 0, 3, 5 and 8 eighths.  Row 0 of
    // each block uses all four values (bits 0-7 = 0b11100100).
    Bytes data = Uniform(4, 0xE4, kAWhite | kBBlack);
    ASSERT_TRUE(DecompressPVRTC(data.data(), data.size(), false, 8, 8, out.data()));
    EXPECT_EQ(Pixel(out, 8, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(out, 8, 1, 0), 0xFF9F9F9Fu);  // 5/8 of 255 = 159.4
    EXPECT_EQ(Pixel(out, 8, 2, 0), 0xFF606060u);  // 3/8: 95.6
    EXPECT_EQ(Pixel(out, 8, 3, 0), 0xFF000000u);

    // 4 bpp, mode 1 (colour word bit 0): value 2 is half way and punches
    // through to alpha 0, value 1 half way and opaque.
    data = Uniform(4, 0x24, kAWhite | 1u | kBBlack);
    ASSERT_TRUE(DecompressPVRTC(data.data(), data.size(), false, 8, 8, out.data()));
    EXPECT_EQ(Pixel(out, 8, 1, 0), 0xFF808080u);
    EXPECT_EQ(Pixel(out, 8, 2, 0), 0x00808080u);

    // 2 bpp, mode 0: one bit per texel, 8 texels a row.
    Bytes wide(16 * 8 * 4);
    data = Uniform(4, 0x000000A5, kAWhite | kBBlack);
    ASSERT_TRUE(DecompressPVRTC(data.data(), data.size(), true, 16, 8, wide.data()));
    const uint32_t row0[8] = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
                              0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(wide, 16, x, 0), row0[x]) << x;

    // 2 bpp, mode 1: the checkerboard holds values, the texels between take
    // the mean of their four neighbours.  All stored values 3 (full B) but
    // with the first value's low bit clear: every texel ends up black.
    data = Uniform(4, 0xFFFFFFFE, kAWhite | 1u | kBBlack);
    ASSERT_TRUE(DecompressPVRTC(data.data(), data.size(), true, 16, 8, wide.data()));
    for (int i = 0; i < 16 * 8; ++i) EXPECT_EQ(Pixel(wide, 16, i % 16, i / 16), 0xFF000000u) << i;

    // Stored values alternate per row of the checkerboard: rows 0 and 2 store
    // 0 (white), rows 1 and 3 store 3 (black); between them, the mean of
    // left, right (same row: the row's own value) and up, down (the other
    // rows' value): 4 of 8, grey.
    uint32_t rows = 0;
    for (int k = 0; k < 16; ++k) rows |= uint32_t((k / 4) % 2 ? 3 : 0) << (2 * k);
    data = Uniform(4, rows, kAWhite | 1u | kBBlack);
    ASSERT_TRUE(DecompressPVRTC(data.data(), data.size(), true, 16, 8, wide.data()));
    EXPECT_EQ(Pixel(wide, 16, 0, 0), 0xFFFFFFFFu);  // stored, row 0
    EXPECT_EQ(Pixel(wide, 16, 1, 1), 0xFF000000u);  // stored, row 1
    EXPECT_EQ(Pixel(wide, 16, 1, 0), 0xFF808080u);  // unstored: (0+0+8+8)/4 = 4
}

}  // namespace
