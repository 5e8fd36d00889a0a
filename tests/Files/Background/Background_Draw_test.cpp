// The six drawings of a background, read back from an offscreen GL context,
// for a background with a texture of its own and for one on a texture page.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Platform/TBitmap.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using GLTest::RGBA;

// The image of every background here, 2 x 2: red, green / blue, white.
constexpr uint32_t kImage[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};  // 0xAARRGGBB
const uint32_t kRed = RGBA(255, 0, 0), kGreen = RGBA(0, 255, 0), kBlue = RGBA(0, 0, 255),
               kWhite = RGBA(255, 255, 255), kBlack = RGBA(0, 0, 0);

class BackgroundPixels : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        Background_Clear();
        CBackground* b = Background_Get(Background_CreateEmpty());
        if (!GetParam()) {
            // A texture of its own.
            CBitmap32 image(2, 2, 0);
            std::copy(kImage, kImage + 4, image.GetPixels());
            TBitmap* bitmap = image.ToTBitmap32();
            b->CreateFromBitmap(bitmap, false, false, true, true);
            delete bitmap;
        } else {
            // The 2 x 2 at (4, 4) of an 8 x 8 page.
            std::vector<uint32_t> page(64, 0xFF808080u);
            const uint32_t rgba[4] = {kRed, kGreen, kBlue, kWhite};
            for (int i = 0; i < 4; ++i) page[size_t((4 + i / 2) * 8 + 4 + i % 2)] = rgba[i];
            pageId = GR_Texture_CreateFromPixels(8, 8, page.data(), int(page.size() * 4));
            entry = QKTPageEntry{4, 4, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(pageId)};
            GR_TPageEntry_Register(&entry);
            b->m_pPageEntry = &entry;
            b->m_width = b->m_height = 2;
        }
        background = b;
        GR_Draw_SetAlpha(1.0f);
        GR_Draw_Clear(0xFF000000u);
    }
    void TearDown() override
    {
        Background_FreeAll();
        GR_TPageEntry_Unregister(&entry);
        GR_Texture_Shutdown();
    }
    uint32_t Pixel(int x, int y) { return session.Pixel(x, y); }

    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{64, 64};
    CBackground* background = nullptr;
    QKTPageEntry entry{};
    int pageId = -1;
};

TEST_P(BackgroundPixels, SimpleScaledRotatedAndStretched)
{
    background->DrawSimple(10, 10);
    EXPECT_EQ(Pixel(10, 10), kRed);
    EXPECT_EQ(Pixel(11, 10), kGreen);
    EXPECT_EQ(Pixel(10, 11), kBlue);
    EXPECT_EQ(Pixel(12, 10), kBlack);

    background->Draw(20, 20, 4, 4, 0, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Pixel(21, 21), kRed);
    EXPECT_EQ(Pixel(25, 21), kGreen);
    EXPECT_EQ(Pixel(21, 25), kBlue);
    EXPECT_EQ(Pixel(28, 21), kBlack);

    // Half a turn about (40, 40): the image lies up and left of it.
    background->Draw(40, 40, 4, 4, 180, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Pixel(38, 38), kRed);
    EXPECT_EQ(Pixel(34, 38), kGreen);
    EXPECT_EQ(Pixel(38, 34), kBlue);
    EXPECT_EQ(Pixel(34, 34), kWhite);

    background->DrawStretched(50, 0, 8, 4, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Pixel(51, 1), kRed);
    EXPECT_EQ(Pixel(55, 1), kGreen);
    EXPECT_EQ(Pixel(51, 3), kBlue);
    EXPECT_EQ(Pixel(58, 1), kBlack);
    // Nothing for a size that is not positive.
    background->DrawStretched(50, 10, 0, 4, 0xFFFFFF, 1.0f);
    background->DrawStretched(50, 10, 4, -4, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Pixel(50, 10), kBlack);
    EXPECT_EQ(Pixel(50, 7), kBlack);
}

TEST_P(BackgroundPixels, PartsCornerColoursAndTiles)
{
    // The right column, twice as large, tinted by nothing.
    background->DrawPart(1, 0, 1, 2, 0, 40, 2, 2, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Pixel(1, 41), kGreen);
    EXPECT_EQ(Pixel(1, 43), kWhite);
    EXPECT_EQ(Pixel(2, 41), kBlack);
    // The white pixel with four red corners.
    background->DrawGeneral(1, 1, 1, 1, 10, 50, 8, 8, 0, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 1.0f);
    EXPECT_EQ(Pixel(13, 53), kRed);
    EXPECT_EQ(Pixel(18, 53), kBlack);

    GR_Draw_Clear(0xFF000000u);
    background->DrawTiled(10, 10, 1, 1, true, true, 0, 0, 64, 64, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Pixel(0, 0), kRed) << "the grid runs through (10, 10)";
    EXPECT_EQ(Pixel(63, 63), kWhite);
    EXPECT_EQ(Pixel(33, 20), kGreen);
}

INSTANTIATE_TEST_SUITE_P(TextureAndPage, BackgroundPixels, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnAPage" : "OwnTexture");
                         });

}  // namespace
