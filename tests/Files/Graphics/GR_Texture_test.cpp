// The texture table (ids, sizes, frees) and the quad emitters' vertices:
// geometry, texture coordinates, alpha bytes, corner codes, trimming and
// tiling.  The emitters write into the vertex batch, which works without a
// device; the tests read the vertices back from the batch memory.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "support/RunnerTestUtil.h"

namespace {

class TextureTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        GR_Texture_FreeAll();
        GR_Batch_Reset();
        GR_CornerIdsEnabled = false;
        g_DrawDepth = 0.0f;
    }
    void TearDown() override
    {
        GR_Batch_Reset();
        GR_Texture_FreeAll();
        GR_CornerIdsEnabled = false;
        g_Device = GRDeviceState{};
    }
    // A texture of w x h opaque pixels (no file data).
    static int Texture(int w, int h)
    {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFFFFFFFFu);
        return GR_Texture_CreateFromPixels(w, h, pixels.data(), w * h * 4);
    }
    // The last n vertices written with a triangle list of the texture (the
    // batch keeps them until it flushes).
    static const SVertexTextured* Last(int id, int n)
    {
        auto* end = static_cast<SVertexTextured*>(
            GR_Batch_AllocVerts(PR_TRIANGLELIST, GR_Texture_GetGLTexture(id), VERTEX_STRIDE_TEXTURED, 0));
        return end - n;
    }
    // The vertices at the start of the batch memory: what the last flushed or
    // pending batch began with (tiled fans flush one by one).
    static const SVertexTextured* First()
    {
        GR_Batch_Flush();
        return static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_POINTLIST, nullptr, VERTEX_STRIDE_TEXTURED, 0));
    }
    RunnerTest::ConsoleCapture quiet{false};
};

TEST_F(TextureTable, IdsReuseTheLowestFreedSlot)
{
    EXPECT_EQ(Texture(2, 2), 0);
    EXPECT_EQ(Texture(2, 2), 1);
    EXPECT_EQ(Texture(2, 2), 2);
    GR_Texture_Free(1);
    EXPECT_FALSE(GR_Texture_Exists(1));
    GR_Texture_Free(1);  // a second free has no effect
    GR_Texture_Free(-3);
    GR_Texture_Free(99);
    EXPECT_EQ(Texture(2, 2), 1);
    EXPECT_EQ(Texture(2, 2), 3);
    EXPECT_TRUE(GR_Texture_Exists(3));
    EXPECT_FALSE(GR_Texture_Exists(4));
    EXPECT_EQ(GR_Texture_GetGLTexture(4), nullptr);
}

TEST_F(TextureTable, SizesAreFractionsOfThePaddedTexture)
{
    const int id = Texture(100, 60);
    EXPECT_FLOAT_EQ(GR_Texture_GetWidth(id), 0.78125f);
    EXPECT_FLOAT_EQ(GR_Texture_GetHeight(id), 0.9375f);
    EXPECT_FLOAT_EQ(GR_Texture_GetWidth(42), 1.0f);
    EXPECT_FLOAT_EQ(GR_Texture_GetHeight(-1), 1.0f);
    // Larger than any texture: refused, no slot taken.
    EXPECT_EQ(GR_Texture_CreateFromPixels(9000, 1, nullptr, 9000 * 4), -1);
    EXPECT_EQ(Texture(1, 1), 1);
}

TEST_F(TextureTable, BitmapsKeepRedAndBlueAndAlphaTexturesAreWhite)
{
    // Entries made from a CBitmap32 word 0xAARRGGBB hold bytes R, G, B, A.
    CBitmap32 bitmap(1, 1, 0x0000FF);  // script red
    const int id = GR_Texture_CreateFromBitmap(&bitmap);
    const GLTexture* t = GR_Texture_GetGLTexture(id);
    ASSERT_NE(t, nullptr);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(t->pixels);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(GR_Texture_CreateFromBitmap(nullptr), -1);

    const uint8_t coverage[2] = {0x40, 0xFF};
    const int a8 = GR_Texture_CreateFromAlpha8(2, 1, coverage);
    const GLTexture* alpha = GR_Texture_GetGLTexture(a8);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->pixels[0], 0x40FFFFFFu);
    EXPECT_EQ(alpha->pixels[1], 0xFFFFFFFFu);
}

TEST_F(TextureTable, AlphaBytesTruncateOrRound)
{
    const int id = Texture(4, 4);
    struct Case {
        float alpha;
        uint32_t truncated, rounded;
    } cases[] = {{0.5f, 127, 128}, {1.2f, 255, 255}, {-0.1f, 0, 0}, {1.0f, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        ASSERT_TRUE(GR_Texture_Draw(id, 0, 0, 0, 0, 1, 1, 0, 0x123456, c.alpha));
        EXPECT_EQ(Last(id, 6)[0].colour, c.truncated << 24 | 0x123456);

        QKTPageEntry e = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(id)};
        ASSERT_TRUE(GR_TPageEntry_DrawGeneral(&e, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0x123456, 0x123456, 0x123456, 0x123456,
                                              c.alpha));
        EXPECT_EQ(Last(id, 6)[0].colour, c.rounded << 24 | 0x123456);

        ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 1, 1, false, false, 0, 0, 100, 100, 0x123456, c.alpha));
        EXPECT_EQ(First()[0].colour, c.rounded << 24 | 0x123456);
    }
}

TEST_F(TextureTable, OriginScaleAndRotation)
{
    const int id = Texture(100, 60);
    ASSERT_TRUE(GR_Texture_Draw(id, 10, 20, 50, 50, 2, 1, 0, 0xFFFFFF, 1));
    const SVertexTextured* v = Last(id, 6);
    // std order: top-left, top-right, bottom-right, bottom-right, bottom-left, top-left
    EXPECT_FLOAT_EQ(v[0].x, 30);
    EXPECT_FLOAT_EQ(v[0].y, 30);
    EXPECT_FLOAT_EQ(v[1].x, 230);
    EXPECT_FLOAT_EQ(v[2].y, 90);
    EXPECT_FLOAT_EQ(v[4].x, 30);
    EXPECT_FLOAT_EQ(v[2].u, 0.78125f);
    EXPECT_FLOAT_EQ(v[2].v, 0.9375f);

    // 0.005 rad turns the origin emitter but not the general one (0.01).
    ASSERT_TRUE(GR_Texture_Draw(id, 0, 0, 0, 0, 1, 1, 0.005f, 0xFFFFFF, 1));
    EXPECT_NE(Last(id, 6)[1].y, 0.0f);
    ASSERT_TRUE(GR_Texture_DrawGeneral(id, 0, 0, 100, 60, 0, 0, 1, 1, 0.005f, 0, 0, 0, 0, 1));
    EXPECT_EQ(Last(id, 6)[1].y, 0.0f);
    // A positive angle turns anticlockwise on screen (y down): the top-right
    // corner moves up.
    ASSERT_TRUE(GR_Texture_Draw(id, 0, 0, 0, 0, 1, 1, 1.5707964f, 0xFFFFFF, 1));
    EXPECT_NEAR(Last(id, 6)[1].x, 0.0f, 1e-4);
    EXPECT_NEAR(Last(id, 6)[1].y, -100.0f, 1e-4);
    EXPECT_FALSE(GR_Texture_Draw(77, 0, 0, 0, 0, 1, 1, 0, 0, 1));
}

TEST_F(TextureTable, ZeroSizesAreRepairedForGood)
{
    const int id = GR_Texture_CreateFromGLTexture(CreateTextureObject(2, 2, 0, 6), 0, 0);
    ASSERT_TRUE(GR_Texture_Draw(id, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    const GRTexture* e = GR_Texture_Get(id);
    EXPECT_EQ(e->width, 8);
    EXPECT_EQ(e->height, 8);
    EXPECT_FLOAT_EQ(e->texelWidth, 0.125f);
    EXPECT_FLOAT_EQ(Last(id, 6)[2].x, 8.0f);

    const int page = Texture(64, 64);
    QKTPageEntry entry = {0, 0, 10, 10, 0, 0, 0, 10, 10, 10, int16_t(page)};
    ASSERT_TRUE(GR_TPageEntry_Draw(&entry, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_EQ(entry.cropWidth, 1);
    EXPECT_FLOAT_EQ(Last(page, 6)[1].x, 1.0f);
    QKTPageEntry missing = entry;
    missing.texture = 55;
    EXPECT_FALSE(GR_TPageEntry_Draw(&missing, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_FALSE(GR_TPageEntry_Draw(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1));
}

TEST_F(TextureTable, TrimmedPartsShiftAndClip)
{
    const int page = Texture(64, 64);
    // Stored 20 x 20 at (8, 4) on the page; 5 pixels trimmed on the left.
    QKTPageEntry e = {8, 4, 20, 20, 5, 0, 20, 20, 30, 20, int16_t(page)};
    ASSERT_TRUE(GR_TPageEntry_DrawPart(&e, 2, 0, 10, 10, 100, 50, 1.5f, 1, 0, 0xFFFFFF, 1));
    const SVertexTextured* v = Last(page, 6);
    // Part order: top-left, top-right, bottom-left, top-right, bottom-right, bottom-left.
    EXPECT_FLOAT_EQ(v[0].x, 104.0f);  // 3 x 1.5 = 4.5 cut to 4
    EXPECT_FLOAT_EQ(v[1].x, 104.0f + 7 * 1.5f);  // width 10 - 3
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 64.0f);      // starts at the stored pixels
    EXPECT_FLOAT_EQ(v[2].y, 60.0f);
    // A part wholly inside the trimmed margin draws nothing and succeeds.
    GR_Batch_Reset();
    ASSERT_TRUE(GR_TPageEntry_DrawPart(&e, 0, 0, 4, 10, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const SVertexTextured* end = Last(page, 0);
    EXPECT_EQ(end, First());
}

TEST_F(TextureTable, CornerCodes)
{
    const int page = Texture(64, 64);
    GR_CornerIdsEnabled = true;
    QKTPageEntry e = {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)};
    auto code = [](uint32_t c) { return (c & 1) | (c >> 15 & 2); };
    ASSERT_TRUE(GR_TPageEntry_Draw(&e, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const SVertexTextured* v = Last(page, 6);
    const uint32_t stdCodes[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(code(v[i].colour), stdCodes[i]) << i;
    // The tiler writes bottom-left, top-left, top-right, top-right,
    // bottom-right, bottom-left with codes 0, 1, 2, 2, 3, 0.
    g_Device.viewLeft = 0, g_Device.viewTop = 0, g_Device.viewRight = 16, g_Device.viewBottom = 16;
    GR_Batch_Reset();
    ASSERT_TRUE(GR_TPageEntry_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    v = First();
    const uint32_t tiledCodes[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(code(v[i].colour), tiledCodes[i]) << i;
    EXPECT_GT(v[0].y, v[1].y);  // the first vertex is a bottom one
    // The plain texture emitter does not mark corners.
    ASSERT_TRUE(GR_Texture_Draw(page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Last(page, 6)[i].colour, 0xFFFFFFFFu);
}

TEST_F(TextureTable, PageTilingCoversTheView)
{
    const int page = Texture(32, 32);
    QKTPageEntry e = {0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page)};
    g_Device.viewLeft = 0, g_Device.viewTop = 0, g_Device.viewRight = 640, g_Device.viewBottom = 32;
    ASSERT_TRUE(GR_TPageEntry_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    // trunc((31 + 640) / 32 + 2) = 22 columns of 6 vertices, in one request.
    const SVertexTextured* end = Last(page, 0);
    EXPECT_EQ(end - First(), 22 * 6);
    EXPECT_FALSE(GR_TPageEntry_DrawTiled(&e, 0, 0, 0, 0, -1, 1, true, true, 0, 0, 0, 0, 0, 1));
    // Neither direction: one image at the origin-adjusted place.
    GR_Batch_Reset();
    ASSERT_TRUE(GR_TPageEntry_DrawTiled(&e, 4, 4, 10, 10, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    end = Last(page, 0);
    EXPECT_EQ(end - First(), 6);
    EXPECT_FLOAT_EQ(First()[0].x, 6.0f);
    // A grid larger than one batch goes out in row chunks: every tile is
    // still written (the batch holds the last chunk).
    g_Device.viewRight = 3200, g_Device.viewBottom = 3200;
    GR_Batch_Reset();
    ASSERT_TRUE(GR_TPageEntry_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    end = Last(page, 0);
    const ptrdiff_t pending = end - First();
    EXPECT_EQ(pending, 24 * 102 * 6);  // 102 rows in chunks of 26: the last has 24
}

TEST_F(TextureTable, TextureTilingStartsOnTheGridThroughX)
{
    const int id = Texture(32, 32);
    // One column only: the first fan's left edge is the column start.
    ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, -10, 0, 1, 1, true, false, 0, 0, 20, 32, 0xFFFFFF, 1));
    EXPECT_FLOAT_EQ(First()[0].x, -10.0f);
    ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, -10, 0, 1, 1, true, false, -100, 0, 20, 32, 0xFFFFFF, 1));
    EXPECT_FLOAT_EQ(First()[0].x, -10.0f);
    // Further right the grid steps on from an earlier column.
    ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, 5, 0, 1, 1, true, false, 70, 0, 1, 32, 0xFFFFFF, 1));
    EXPECT_FLOAT_EQ(First()[0].x, 69.0f);
    EXPECT_TRUE(GR_Texture_DrawTiled(id, 0, 0, 500, 0, 1, 1, false, false, 0, 0, 100, 100, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1));
    // The same tint gives the same colour bytes as the page tiler.
    const int page = Texture(32, 32);
    QKTPageEntry e = {0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page)};
    g_Device.viewLeft = 0, g_Device.viewTop = 0, g_Device.viewRight = 32, g_Device.viewBottom = 32;
    ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 1, 1, false, false, 0, 0, 64, 64, 0x336699, 1));
    const uint32_t plain = First()[0].colour;
    ASSERT_TRUE(GR_TPageEntry_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0x336699, 1));
    EXPECT_EQ(First()[0].colour & 0xFFFFFF, plain & 0xFFFFFF);
}

}  // namespace
