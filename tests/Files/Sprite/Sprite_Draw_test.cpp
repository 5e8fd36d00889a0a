// Sprite drawing: which draws reach the vertex batch (culling by the radius,
// its exemptions, frames wrapping), where the quads go, the draw error, and
// frames drawn and read back on an offscreen GL context (colours of loaded
// images, duplicates of game-data sprites, trimmed page frames).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Room/Room_Camera.h"
#include "sprite_test_support.h"
#include "support/ImageFixtures.h"
#include "support/RendererSession.h"
#include "support/SpriteFixtures.h"

namespace {

using namespace SpriteTest;

// Draws go to the batch without a device; the tests count the vertices a
// draw adds and look at them.
class SpriteBatch : public SpriteTable {
protected:
    void SetUp() override
    {
        SpriteTable::SetUp();
        GR_Texture_FreeAll();
        GR_Batch_Reset();
        std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
        page = GR_Texture_CreateFromPixels(64, 64, pixels.data(), 64 * 64 * 4);
        // Three 12 x 16 frames side by side; origin (0, 0) gives radius 20.
        for (int i = 0; i < 3; ++i) {
            entries[i] = QKTPageEntry{int16_t(12 * i), 0, 12, 16, 0, 0, 12, 16, 12, 16, int16_t(page)};
            frames[i] = &entries[i];
        }
        sprite = Sprite_Get(SpriteFixtures::AddWithPageEntries("spr", 12, 16, 0, 0, tagQKRECT{0, 0, 11, 15}, frames, 3));
        // The visible area: room (0, 0) - (100, 100).
        g_Device.cullLeft = 0, g_Device.cullTop = 0, g_Device.cullRight = 100, g_Device.cullBottom = 100;
        g_Device.matricesChanged = false;
    }
    void TearDown() override
    {
        GR_Batch_Reset();
        Sprite_Clear();
        GR_Texture_FreeAll();
        g_Device = GRDeviceState{};
        g_SpriteCullBypass = false;
        g_3DMode = false;
        SpriteTable::TearDown();
    }
    // The vertices `draw` adds to the batch, when it keeps the batch's key.
    std::vector<SVertexTextured> Added(const std::function<void()>& draw)
    {
        GLTexture* t = GR_Texture_GetGLTexture(page);
        auto* before = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, t, VERTEX_STRIDE_TEXTURED, 0));
        draw();
        auto* after = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, t, VERTEX_STRIDE_TEXTURED, 0));
        return std::vector<SVertexTextured>(before, after);
    }
    size_t Count(const std::function<void()>& draw) { return Added(draw).size(); }

    int page = -1;
    QKTPageEntry entries[3];
    QKTPageEntry* frames[3];
    CSprite* sprite = nullptr;
};

TEST_F(SpriteBatch, CullingByTheScaledRadius)
{
    ASSERT_EQ(sprite->m_radius, 20);
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, -25, 50, 1, 1, 0, 0xFFFFFF, 1); }), 0u) << "25 outside, radius 20";
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, -25, 50, 2, 1, 0, 0xFFFFFF, 1); }), 6u) << "radius 40";
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, 50, 125, 1, -2, 0, 0xFFFFFF, 1); }), 6u) << "the larger scale, signless";
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, 50, 121, 1, 1, 0, 0xFFFFFF, 1); }), 0u) << "below";
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, 120, 50, 1, 1, 0, 0xFFFFFF, 1); }), 6u) << "20 to the right: inside";
    EXPECT_EQ(Count([&] { SpriteDrawSimple(sprite, 0, -25, 50); }), 0u);
    EXPECT_EQ(Count([&] { SpriteDrawSimple(sprite, 0, -20, 50); }), 6u);
    // The general form tests each axis with its own scale, from the part's
    // corner.
    EXPECT_EQ(Count([&] { sprite->DrawGeneral(0, 0, 0, 4, 4, -25, 50, 1, 3, 0, 0, 0, 0, 0, 1); }), 0u);
    EXPECT_EQ(Count([&] { sprite->DrawGeneral(0, 0, 0, 4, 4, -25, 50, 2, 1, 0, 0, 0, 0, 0, 1); }), 6u);
    // Parts, stretched frames and corners are never culled.
    EXPECT_EQ(Count([&] { sprite->DrawPart(0, 0, 0, 4, 4, -500, 50, 1, 1, 0xFFFFFF, 1); }), 6u);
    EXPECT_EQ(Count([&] { sprite->DrawStretched(0, -500, 50, 10, 10, 0xFFFFFF, 1); }), 6u);
    EXPECT_EQ(Count([&] { sprite->DrawCorners(0, -500, 0, -490, 0, -490, 10, -500, 10, 0xFFFFFF, 1); }), 6u);
}

TEST_F(SpriteBatch, WhatExemptsFromCulling)
{
    g_SpriteCullBypass = true;  // a script-set projection or a surface target
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, -5000, 50, 1, 1, 0, 0xFFFFFF, 1); }), 6u);
    EXPECT_EQ(Count([&] { SpriteDrawSimple(sprite, 0, -5000, 50); }), 6u);
    g_SpriteCullBypass = false;
    g_3DMode = true;
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, -5000, 50, 1, 1, 0, 0xFFFFFF, 1); }), 6u) << "3D: never culled";
    EXPECT_EQ(Count([&] { SpriteDrawSimple(sprite, 0, -5000, 50); }), 0u) << "the plain draw still culls";
    g_3DMode = false;
    // A rotated camera in a new-format game.
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->m_is2D = 0;
    g_CameraManager.SetActiveCamera(camera->m_id);
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, -5000, 50, 1, 1, 0, 0xFFFFFF, 1); }), 0u) << "old format";
    g_LayerMode = true;
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, -5000, 50, 1, 1, 0, 0xFFFFFF, 1); }), 6u);
    camera->m_is2D = 1;
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 0, -5000, 50, 1, 1, 0, 0xFFFFFF, 1); }), 0u) << "axis-aligned";
    g_CameraManager.Clear();
}

TEST_F(SpriteBatch, FramesWrapAndQuadsSitAroundTheOrigin)
{
    // u of the left edge: frame f starts at 12 f on the 64-wide page.
    auto leftU = [&](int frame) {
        std::vector<SVertexTextured> v = Added([&] { SpriteDraw(sprite, frame, 50, 50, 1, 1, 0, 0xFFFFFF, 1); });
        float u = 1.0f;
        for (const SVertexTextured& p : v) u = std::min(u, p.u);
        return u;
    };
    EXPECT_FLOAT_EQ(leftU(-1), 24.0f / 64.0f) << "frame -1 of 3 is frame 2";
    EXPECT_FLOAT_EQ(leftU(7), 12.0f / 64.0f) << "frame 7 is frame 1";
    // A stretched frame puts its left edge at x whatever the origin.
    sprite->m_xorigin = 16, sprite->m_yorigin = 16;
    std::vector<SVertexTextured> v = Added([&] { sprite->DrawStretched(0, 30, 40, 24, 32, 0xFFFFFF, 1); });
    ASSERT_EQ(v.size(), 6u);
    float minX = 1e9f, maxX = -1e9f;
    for (const SVertexTextured& p : v) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    EXPECT_FLOAT_EQ(minX, 30.0f);
    EXPECT_FLOAT_EQ(maxX, 54.0f) << "twice the 12-pixel width";
    // The transformed draw places the origin at the position.
    v = Added([&] { SpriteDraw(sprite, 0, 50, 50, 1, 1, 0, 0xFFFFFF, 1); });
    minX = 1e9f;
    for (const SVertexTextured& p : v) minX = std::min(minX, p.x);
    EXPECT_FLOAT_EQ(minX, 34.0f);
}

TEST_F(SpriteBatch, AFrameThatCannotBeDrawnSaysSoOncePerCall)
{
    entries[1].texture = 40;  // no such texture
    console.Clear();
    EXPECT_EQ(Count([&] { SpriteDraw(sprite, 1, 50, 50, 1, 1, 0, 0xFFFFFF, 1); }), 0u);
    EXPECT_EQ(console.Text(), "Error attempting to draw sprite spr\n");
    console.Clear();
    SpriteDrawSimple(sprite, 1, 50, 50);
    sprite->DrawPart(1, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(console.Text(), "Error attempting to draw sprite spr\nError attempting to draw sprite spr\n");
    // Culled or frameless: nothing, silently.
    console.Clear();
    SpriteDraw(sprite, 1, -5000, 50, 1, 1, 0, 0xFFFFFF, 1);
    CSprite* empty = Sprite_Get(Sprite_AddEmpty());
    SpriteDraw(empty, 0, 50, 50, 1, 1, 0, 0xFFFFFF, 1);
    empty->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1);
    EXPECT_EQ(console.Text(), "");
    // Corners need page entries.
    CSprite* own = RuntimeSprite({Shape(2, 2, [](int, int) { return true; })});
    own->ReleasePageEntries();
    console.Clear();
    EXPECT_EQ(Count([&] { own->DrawCorners(0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1); }), 0u);
    EXPECT_EQ(console.Text(), "");
}

// --- On the GPU ------------------------------------------------------------------------------------

class SpritePixels : public SpriteTable {
protected:
    void SetUp() override
    {
        SpriteTable::SetUp();
        ASSERT_TRUE(session.Ok()) << session.Error();
        GR_D3D_SetViewArea(0, 0, 64, 64, 0);
        GR_Matrix_MarkChanged();  // as the room drawing does with a new view
        GR_Draw_Clear(0xFF000000);
    }
    void TearDown() override
    {
        Sprite_Clear();
        SpriteTable::TearDown();
    }
    uint32_t Rgb(int x, int y) { return session.Pixel(x, y) & 0xFFFFFF; }
    GLTest::RendererSession session{64, 64};
    RunnerTest::TempArea area;
};

TEST_F(SpritePixels, ALoadedImageKeepsItsColours)
{
    RunnerTest::GameInArea game(area);
    // Red on the left half, blue on the right, alpha kept.
    ImageFixtures::Bytes rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool red = x < 8;
            rgba.insert(rgba.end(), {uint8_t(red ? 255 : 0), 0, uint8_t(red ? 0 : 255), 255});
        }
    area.Write("bundle/duo.png", ImageFixtures::MakeRGBAPNG(16, 8, rgba));
    const int32_t index = Sprite_Add("duo.png", 2, false, false, false, true, 0, 0);
    ASSERT_GE(index, 0);
    CSprite* s = Sprite_Get(index);
    SpriteDrawSimple(s, 0, 10, 10);
    SpriteDraw(s, 1, 30, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Rgb(12, 12), 0x0000FFu) << "red (0xBBGGRR)";
    EXPECT_EQ(Rgb(32, 12), 0xFF0000u) << "blue";
    EXPECT_EQ(Rgb(20, 12), 0u);
}

TEST_F(SpritePixels, ADuplicateOfAGameDataSpriteDrawsItsOwnCopies)
{
    // A 64 x 64 page: green where frame 0's stored pixels are, a trimmed
    // frame (full 64 x 64, image 40 x 30 stored at (0, 0), placed at
    // (12, 20)).
    std::vector<uint32_t> pixels(64 * 64, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) pixels[size_t(y * 64 + x)] = 0xFF00FF00u;
    const int texture = GR_Texture_CreateFromPixels(64, 64, pixels.data(), 64 * 64 * 4);
    QKTPageEntry entry{0, 0, 40, 30, 12, 20, 40, 30, 64, 64, int16_t(texture)};
    QKTPageEntry* frames[1] = {&entry};
    const int32_t source = SpriteFixtures::AddWithPageEntries("spr_page", 64, 64, 0, 0, tagQKRECT{0, 0, 63, 63},
                                                              frames, 1);
    Sprite_Get(source)->m_precise = true;
    const int32_t copy = Sprite_Duplicate(source);
    ASSERT_GE(copy, 0);
    CSprite* d = Sprite_Get(copy);
    ASSERT_EQ(d->m_bitmaps.count, 1);
    EXPECT_FALSE(d->SharesPageEntries()) << "its own page entries";
    EXPECT_TRUE(d->m_ownsTPE);
    EXPECT_FALSE(d->m_masksBuilt) << "no masks from the copied frames";
    const CBitmap32* b = d->m_bitmaps.items[0];
    ASSERT_EQ(b->GetWidth(), 64);
    EXPECT_EQ(b->GetPixels()[0], 0u) << "transparent outside the copied rectangle";
    EXPECT_EQ(b->GetPixels()[20 * 64 + 12], 0xFF00FF00u) << "the image at its offset";
    EXPECT_EQ(b->GetPixels()[49 * 64 + 51], 0xFF00FF00u);
    EXPECT_EQ(b->GetPixels()[50 * 64 + 51], 0u);
    // The source page goes; the copy still draws.
    GR_Texture_Free(texture);
    GR_Draw_Clear(0xFF000000);
    SpriteDrawSimple(d, 0, 0, 0);
    EXPECT_EQ(Rgb(13, 21), 0x00FF00u);
    EXPECT_EQ(Rgb(5, 5), 0u);
}

TEST_F(SpritePixels, TiledFramesCoverTheArea)
{
    CSprite* s = RuntimeSprite({Frame(4, 4, [](int x, int) { return x < 2 ? 0xFFFF0000u : 0xFF0000FFu; })});
    s->DrawTiled(0, 1, 0, 1, 1, true, true, 0, 0, 64, 64, 0xFFFFFF, 1);
    EXPECT_EQ(Rgb(0, 0), 0xFF0000u) << "the copy left of x 1 reaches in (0xBBGGRR blue)";
    EXPECT_EQ(Rgb(1, 0), 0x0000FFu) << "red";
    EXPECT_EQ(Rgb(61, 60), 0x0000FFu);
}

}  // namespace
