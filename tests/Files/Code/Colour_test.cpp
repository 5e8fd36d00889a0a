/*
 * Tests the colour helpers. A colour integer holds red in the low byte, then green, then blue, and
 * records keep only the low byte of each field. HSV uses 0 to 255 for hue as well, and merges
 * blend each channel, rounding ties to even. The last test checks that the CD audio calls do
 * nothing and answer fixed values.
 */
#include "Files/Code/Colour.h"

#include <gtest/gtest.h>

namespace {

TEST(Colour, RecordsAndColourIntegers)
{
    // -0xCC keeps its low byte 0x34, since 256 - 204 = 52.
    const RGBRecord rgb = RGB_Make(0x112, 0x34, -0xCC);  // low bytes only
    EXPECT_EQ(rgb.red, 0x12);
    EXPECT_EQ(rgb.green, 0x34);
    EXPECT_EQ(rgb.blue, 0x34);
    EXPECT_EQ(RGB_ToColour(RGB_Make(0x12, 0x34, 0x56)), 0x563412);
    const RGBRecord back = Colour_ToRGB(0x563412);
    EXPECT_EQ(back.red, 0x12);
    EXPECT_EQ(back.green, 0x34);
    EXPECT_EQ(back.blue, 0x56);
    // 263 keeps its low byte, 7.
    const HSVRecord hsv = HSV_Make(256 + 7, 8, 9);
    EXPECT_EQ(hsv.hue, 7);
    EXPECT_EQ(hsv.saturation, 8);
    EXPECT_EQ(hsv.value, 9);
}

TEST(Colour, ToHSV)
{
    // A full turn of 360 degrees maps to 255, so green at 120 degrees gives 85. 0x404080 is red
    // 0x80 with green and blue 0x40, giving value 128 and saturation (128 - 64) / 128 * 255 =
    // 127.5, expected as 128.
    const struct { int32_t colour; int hue, saturation, value; } cases[] = {
        {0x0000FF, 0, 255, 255},     // red
        {0x00FF00, 85, 255, 255},    // green
        {0xFF0000, 170, 255, 255},   // blue
        {0x000000, 0, 0, 0},
        {0x808080, 0, 0, 128},
        {0xFFFFFF, 0, 0, 255},
        {0xFF00FF, 213, 255, 255},   // magenta: hue 300 degrees, the negative-hue branch
        {0x00FFFF, 43, 255, 255},    // yellow: 60 degrees
        {0x404080, 0, 128, 128},
    };
    for (const auto& c : cases) {
        const HSVRecord h = Colour_ToHSV(c.colour);
        EXPECT_EQ(h.hue, c.hue) << std::hex << c.colour;
        EXPECT_EQ(h.saturation, c.saturation) << std::hex << c.colour;
        EXPECT_EQ(h.value, c.value) << std::hex << c.colour;
    }
    // RGB24_ToHSV takes the channels the other way round.
    EXPECT_EQ(RGB24_ToHSV(0xFF0000).hue, 0);
    // Read this way, 0x0000FF is blue, hue 170.
    EXPECT_EQ(RGB24_ToHSV(0x0000FF).hue, 170);
}

TEST(Colour, HSVToColour)
{
    EXPECT_EQ(HSV_ToColour(HSV_Make(0, 255, 255)), 0x0000FF);
    EXPECT_EQ(HSV_ToColour(HSV_Make(255, 255, 255)), 0x0000FF);  // 255 closes the circle
    EXPECT_EQ(HSV_ToColour(HSV_Make(85, 255, 255)), 0x00FF00);
    EXPECT_EQ(HSV_ToColour(HSV_Make(170, 255, 255)), 0xFF0000);
    EXPECT_EQ(HSV_ToColour(HSV_Make(0, 0, 128)), 0x808080);
    // Zero saturation gives a grey of the value whatever the hue; 200 is 0xC8.
    for (int hue : {0, 1, 100, 254, 255}) EXPECT_EQ(HSV_ToColour(HSV_Make(hue, 0, 200)), 0xC8C8C8) << hue;

    // Every saturated, bright hue converts back to (nearly) the same hue, and
    // the channels always stay in range.
    for (int hue = 0; hue < 255; ++hue) {
        const int32_t colour = HSV_ToColour(HSV_Make(hue, 255, 255));
        // No bits above the 24 colour bits may be set.
        ASSERT_EQ(colour & ~0xFFFFFF, 0);
        const HSVRecord back = Colour_ToHSV(colour);
        EXPECT_LE(std::abs(int(back.hue) - hue), 1) << hue;
        EXPECT_EQ(back.saturation, 255) << hue;
        EXPECT_EQ(back.value, 255) << hue;
    }
    const RGBRecord rgb = HSV_ToRGB(HSV_Make(85, 255, 255));
    EXPECT_EQ(rgb.green, 255);
    EXPECT_EQ(rgb.red, 0);
    EXPECT_EQ(rgb.blue, 0);
}

TEST(Colour, MergeRoundsTiesToEven)
{
    EXPECT_EQ(Colour_Merge(0x000000, 0x0000FF, 0.5f), 0x000080);   // 127.5 -> 128
    EXPECT_EQ(Colour_Merge(0x000000, 0x0000FF, 0.25f), 0x000040);  // 63.75 -> 64
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080);
    EXPECT_EQ(Colour_Merge(0x000000, 0x000005, 0.5f), 0x000002);   // 2.5 -> 2, not 3
    EXPECT_EQ(Colour_Merge(0x000000, 0x000007, 0.5f), 0x000004);   // 3.5 -> 4
    EXPECT_EQ(Colour_Merge(0x123456, 0xABCDEF, 0.0f), 0x123456);
    EXPECT_EQ(Colour_Merge(0x123456, 0xABCDEF, 1.0f), 0xABCDEF);
    // Bits above the colour are ignored.
    EXPECT_EQ(Colour_Merge(int32_t(0xFF000000u), 0x0000FF, 1.0f), 0x0000FF);

    // RGB_Merge rounds each channel the same way: 2.5 to 2, 3.5 to 4 and 127.5 to 128.
    const RGBRecord m = RGB_Merge(RGB_Make(0, 0, 0), RGB_Make(5, 7, 255), 0.5f);
    EXPECT_EQ(m.red, 2);
    EXPECT_EQ(m.green, 4);
    EXPECT_EQ(m.blue, 128);
}

TEST(Colour, MergeOutsideZeroToOneKeepsTheLowByte)
{
    EXPECT_EQ(Colour_Merge(0x000000, 0x0000FF, 2.0f), 0x0000FE);   // 510 -> 0xFE
    EXPECT_EQ(Colour_Merge(0x000000, 0x0000FF, -1.0f), 0x000001);  // -255 -> 0x01
    EXPECT_EQ(Colour_Merge(0x000000, 0x000001, -1.0f), 0x0000FF);  // -1 -> 0xFF
    // Far outside any integer range: defined, and every channel stays a byte.
    const int32_t huge = Colour_Merge(0x010101, 0xFFFFFF, 1e30f);
    EXPECT_EQ(huge & ~0xFFFFFF, 0);
    // NaN gives 0 in every channel, and infinity still leaves each channel a byte.
    EXPECT_EQ(Colour_Merge(0x010101, 0xFFFFFF, __builtin_nanf("")), 0);
    EXPECT_EQ(Colour_Merge(0x010101, 0xFFFFFF, __builtin_inff()) & ~0xFFFFFF, 0);
}

TEST(Colour, CDAudioIsAbsent)
{
    CD_Init();
    CD_Play(1, 3);
    CD_Stop();
    CD_Pause();
    CD_Resume();
    CD_SetPosition(10);
    CD_SetTrackPosition(10);
    CD_OpenDoor();
    CD_CloseDoor();
    // CD_Present reports 1 while the number and every state query report 0.
    EXPECT_EQ(CD_Present(), 1);
    EXPECT_EQ(CD_Number(), 0);
    for (int (*query)() : {CD_Playing, CD_Paused, CD_Track, CD_Length, CD_TrackLength, CD_Position, CD_TrackPosition})
        EXPECT_EQ(query(), 0);
}

}  // namespace
