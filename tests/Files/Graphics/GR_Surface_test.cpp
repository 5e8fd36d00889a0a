// Surfaces on an offscreen GL context: ids, nesting limits, drawing into a
// surface and back, copies that leave the drawing state alone, captures and
// the buffer exchange; screen read-back and textures from 32-bit bitmaps.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using GLTest::RGBA;

class Surfaces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    void TearDown() override
    {
        while (GR_Surface_TargetDepth() > 0) GR_Surface_ResetTarget();
        GR_Surface_FreeAll();
        GR_Texture_Shutdown();
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
    }
    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{64, 64};
};

TEST_F(Surfaces, IdsCountUpAndAreNotReused)
{
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 0);
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 1);
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 2);
    GR_Surface_Free(1, false);
    EXPECT_FALSE(GR_Surface_Exists(1));
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 3);
    EXPECT_EQ(GR_Surface_GetWidth(3), 8);
    EXPECT_EQ(GR_Surface_GetWidth(1), -1);
    EXPECT_EQ(GR_Surface_GetTexture(1), -1);
    EXPECT_EQ(GR_Surface_Create(0, 8, -1), -1);
    EXPECT_EQ(GR_Surface_Create(8, 8, 40), -1);  // a given id must exist

    // Resizing keeps the id and gives a new, cleared texture.
    ASSERT_TRUE(GR_Surface_SetTarget(0, 2));
    ASSERT_TRUE(GLTest::FillQuad(0, 0, 8, 8, RGBA(255, 0, 0)));
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_TRUE(GR_Surface_Resize(2, 16, 4));
    EXPECT_EQ(GR_Surface_GetWidth(2), 16);
    EXPECT_EQ(GR_Surface_GetHeight(2), 4);
    GLTexture* resized = GR_Texture_GetGLTexture(GR_Surface_GetTexture(2));
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->Width(), 16);
    uint8_t* pixel = GR_Surface_ReadPixels(resized, 0, 0, 1, 1);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel[0] | pixel[3], 0);
    MEM_FREE(pixel);
    EXPECT_FALSE(GR_Surface_Resize(77, 4, 4));

    // The application surface goes only when forced.
    EXPECT_EQ(GR_Surface_GetWidth(APPLICATION_SURFACE_NONE), -1);
    g_ApplicationSurfaceId = 0;
    GR_Surface_Free(0, false);
    EXPECT_TRUE(GR_Surface_Exists(0));
    GR_Surface_Free(0, true);
    EXPECT_FALSE(GR_Surface_Exists(0));
    g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;
}

TEST_F(Surfaces, ThirtySixNestedTargets)
{
    const int id = GR_Surface_Create(8, 8, -1);
    const int base = GR_RenderTarget_Depth();
    for (int i = 0; i < 36; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, id)) << i;
    EXPECT_FALSE(GR_Surface_SetTarget(0, id));
    EXPECT_EQ(GR_Surface_TargetDepth(), 36);
    EXPECT_EQ(GR_RenderTarget_Depth(), base + 36);
    for (int i = 0; i < 36; ++i) ASSERT_TRUE(GR_Surface_ResetTarget()) << i;
    EXPECT_EQ(g_RenderTargetSign, 1);
    // Without a matching set: false, and no current target.
    EXPECT_FALSE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetCurrentTarget(0), -1);
    EXPECT_FALSE(GR_Surface_SetTarget(4, id));
    EXPECT_FALSE(GR_Surface_SetTarget(0, 99));
    // Another attachment while drawing to the window: recorded, nothing
    // attached.
    const int other = GR_Surface_Create(8, 8, -1);
    GR_Surface_SetTarget(2, other);
    EXPECT_EQ(GR_Surface_GetCurrentTarget(2), other);
    EXPECT_EQ(g_CurrentFramebuffer, 0);
}

TEST_F(Surfaces, DrawingGoesIntoTheSurfaceUprightAndBack)
{
    const int id = GR_Surface_Create(16, 16, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    ASSERT_TRUE(GLTest::FillQuad(0, 0, 16, 16, RGBA(0, 0, 255)));
    ASSERT_TRUE(GLTest::FillQuad(0, 0, 8, 4, RGBA(255, 0, 0)));  // the surface's top-left corner
    ASSERT_TRUE(GR_Surface_ResetTarget());
    ASSERT_TRUE(GLTest::FillQuad(0, 0, 64, 64, RGBA(0, 0, 0)));
    GR_Surface_Draw(id, 20, 30);
    EXPECT_EQ(session.Pixel(21, 31), RGBA(255, 0, 0));
    EXPECT_EQ(session.Pixel(21, 40), RGBA(0, 0, 255));
    EXPECT_EQ(session.Pixel(34, 44), RGBA(0, 0, 255));
    EXPECT_EQ(session.Pixel(40, 40), RGBA(0, 0, 0));

    // Captured rows come top first.
    TBitmap* bitmap = GR_Surface_CaptureToBitmap(id, 0, 0, 16, 16);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelFormat(), 7);
    uint8_t* rows = bitmap->Lock(0, nullptr, nullptr);
    EXPECT_EQ(rows[0], 255);
    EXPECT_EQ(rows[2], 0);
    EXPECT_EQ(rows[(10 * 16) * 4 + 2], 255);
    delete bitmap;

    // The buffer exchange reads the same pixels.
    IBuffer* buffer = new IBuffer(16 * 16 * 4, 0, 1);
    ASSERT_NE(buffer, nullptr);
    buffer->GetSurface(id, 0, 0, 0);
    EXPECT_EQ(buffer->m_pData[0], 255);
    EXPECT_EQ(buffer->m_pData[(15 * 16 + 15) * 4 + 2], 255);
    delete buffer;

    // Freeing the current target goes back to the window first.
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    GR_Surface_Free(id, false);
    EXPECT_EQ(GR_Surface_TargetDepth(), 0);
    EXPECT_EQ(g_CurrentFramebuffer, 0);
}

// A surface kept in the window's byte order holds, reads back and draws the
// same pixels as one in RGBA, whether it was put in that order before or
// after it was drawn into; drawing it puts it back in RGBA, and no surface
// is put in that order again until every surface is freed.
TEST_F(Surfaces, ASurfaceInTheWindowsByteOrderHoldsReadsAndDrawsTheSamePixels)
{
    const int plain = GR_Surface_Create(16, 16, -1), ordered = GR_Surface_Create(16, 16, -1);
    // Rows from..to: channels that differ in every pixel, alpha too (blended
    // onto the cleared surface).
    auto paint = [](int id, int from, int to) {
        ASSERT_TRUE(GR_Surface_SetTarget(0, id));
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_TRUE(GLTest::FillQuad(float(x), float(y), 1, 1,
                                             RGBA(x * 16 + 3, y * 16 + 5, (x * y) & 255, 64 + x + y * 8)));
        ASSERT_TRUE(GR_Surface_ResetTarget());
    };
    auto read = [](int id) {
        uint8_t* p = GR_Surface_ReadPixels(GR_Texture_GetGLTexture(GR_Surface_GetStoredTexture(id)), 0, 0, 16, 16);
        std::vector<uint8_t> bytes(p, p + 16 * 16 * 4);
        MEM_FREE(p);
        return bytes;
    };
    paint(plain, 0, 8);
    paint(ordered, 0, 8);
    EXPECT_FALSE(GR_Surface_InWindowOrder(ordered));
    ASSERT_TRUE(GR_Surface_KeepInWindowOrder(ordered));
    EXPECT_TRUE(GR_Surface_InWindowOrder(ordered));
    EXPECT_EQ(read(ordered), read(plain)) << "the pixels drawn before are kept";
    paint(plain, 8, 16);
    paint(ordered, 8, 16);
    const std::vector<uint8_t> expected = read(plain);
    EXPECT_EQ(expected[(3 * 16 + 2) * 4 + 0], 12) << "red 35 of pixel (2, 3) at alpha 90 over the cleared surface";
    EXPECT_EQ(read(ordered), expected) << "drawn into in the window's order";
    TBitmap* bitmap = GR_Surface_CaptureToBitmap(ordered, 0, 0, 16, 16);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(memcmp(bitmap->Lock(0, nullptr, nullptr), expected.data(), expected.size()), 0) << "captured";
    delete bitmap;
    EXPECT_TRUE(GR_Surface_InWindowOrder(ordered)) << "reading it back changes nothing";

    // Drawn side by side onto the window, unblended: the same pixels.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    GR_Surface_Draw(plain, 0, 0);
    GR_Surface_Draw(ordered, 32, 0);
    EXPECT_FALSE(GR_Surface_InWindowOrder(ordered)) << "back in RGBA to be drawn";
    GR_Batch_Flush();
    const std::vector<uint32_t> left = session.Context().Pixels(0, 0, 16, 16);
    EXPECT_EQ(session.Context().Pixels(32, 0, 16, 16), left);
    EXPECT_EQ(left[3 * 16 + 2] & 0xFF, 12u);
    EXPECT_EQ(read(ordered), expected);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);

    EXPECT_FALSE(GR_Surface_KeepInWindowOrder(plain)) << "given up once a kept surface was drawn";
    GR_Surface_FreeAll();
    const int again = GR_Surface_Create(16, 16, -1);
    EXPECT_TRUE(GR_Surface_KeepInWindowOrder(again)) << "until every surface is freed";
    GR_Surface_Free(again, true);
}

TEST_F(Surfaces, CopyLeavesViewportMatricesAndFramebuffer)
{
    const int id = GR_Surface_Create(8, 8, -1);
    const uint32_t words[4] = {RGBA(255, 0, 0), RGBA(0, 255, 0), RGBA(0, 0, 255), RGBA(255, 255, 255)};
    const int source = GR_Texture_CreateFromPixels(2, 2, words, 16);
    Matrix44 before[3];
    for (int k = 0; k < 3; ++k) GR_Matrix_Get(k, before[k]);
    GLint viewport[4], scissor[4], framebuffer = -1;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);

    GR_Surface_Copy(GR_Texture_GetGLTexture(GR_Surface_GetTexture(id)), 3, 2, GR_Texture_GetGLTexture(source), 1, 0, 1,
                    2);

    GLint viewportAfter[4], scissorAfter[4];
    glGetIntegerv(GL_VIEWPORT, viewportAfter);
    glGetIntegerv(GL_SCISSOR_BOX, scissorAfter);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>(viewportAfter, viewportAfter + 4));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), std::vector<GLint>(scissorAfter, scissorAfter + 4));
    EXPECT_EQ(framebuffer, 0);
    for (int k = 0; k < 3; ++k) {
        Matrix44 after;
        GR_Matrix_Get(k, after);
        EXPECT_EQ(memcmp(&after, &before[k], sizeof after), 0) << "matrix " << k;
    }
    // Column 1 of the source (green over white) landed at (3, 2) .. (3, 3).
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetGLTexture(GR_Surface_GetTexture(id)), 3, 2, 1, 2);
    ASSERT_NE(pixels, nullptr);
    uint32_t top, below;
    memcpy(&top, pixels, 4);
    memcpy(&below, pixels + 4, 4);
    EXPECT_EQ(top, RGBA(0, 255, 0));
    EXPECT_EQ(below, RGBA(255, 255, 255));
    MEM_FREE(pixels);
}

// The screen read while a surface is the target (a screenshot taken during
// the draw events, which draw into the application surface) is that
// surface's picture the right way up, from its own top row, however much
// smaller than the window it is.
TEST_F(Surfaces, ScreenReadBackInsideASurfaceIsItsPictureUpright)
{
    const int id = GR_Surface_Create(16, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    ASSERT_TRUE(GLTest::FillQuad(0, 0, 16, 8, RGBA(0, 0, 255)));
    ASSERT_TRUE(GLTest::FillQuad(0, 0, 16, 1, RGBA(255, 0, 0)));
    ASSERT_TRUE(GLTest::FillQuad(0, 7, 16, 1, RGBA(0, 255, 0)));
    int32_t w = 16, h = 8;
    uint8_t* pixels = GR_Screen_ReadPixels(0, 0, 0, 0, &w, &h);
    ASSERT_NE(pixels, nullptr);
    uint32_t row[8];
    for (int r = 0; r < 8; ++r) memcpy(&row[r], pixels + size_t(r) * 16 * 4 + 5 * 4, 4);
    MEM_FREE(pixels);
    EXPECT_EQ(row[0], RGBA(255, 0, 0)) << "the top row first";
    EXPECT_EQ(row[3], RGBA(0, 0, 255));
    EXPECT_EQ(row[7], RGBA(0, 255, 0)) << "the bottom row last";
    EXPECT_EQ(GR_Screen_GetPixel(3, 0), RGBA(255, 0, 0));
    EXPECT_EQ(GR_Screen_GetPixel(3, 7), RGBA(0, 255, 0));
    ASSERT_TRUE(GR_Surface_ResetTarget());
}

TEST_F(Surfaces, ScreenReadBackIsTopRowFirst)
{
    ASSERT_TRUE(GLTest::FillQuad(0, 0, 64, 64, RGBA(0, 0, 255)));
    ASSERT_TRUE(GLTest::FillQuad(0, 0, 64, 1, RGBA(255, 0, 0)));
    int32_t w = 2, h = 2;
    uint8_t* pixels = GR_Screen_ReadPixels(0, 0, 0, 0, &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 255);          // row 0: red
    EXPECT_EQ(pixels[2 * 4 + 2], 255);  // row 1: blue
    MEM_FREE(pixels);
    EXPECT_EQ(GR_Screen_GetPixel(5, 0), RGBA(255, 0, 0));
    EXPECT_EQ(GR_Screen_GetPixel(5, 5), RGBA(0, 0, 255));

    TBitmap* capture = GR_Screen_CaptureToBitmap(-10, -10, 50, 50);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->GetWidth(), 50);
    EXPECT_EQ(capture->GetHeight(), 50);
    EXPECT_EQ(capture->Lock(0, nullptr, nullptr)[0], 255);
    delete capture;
    EXPECT_EQ(GR_Screen_CaptureToBitmap(100, 0, 10, 10), nullptr);
}

TEST_F(Surfaces, SpritesFromBitmapsKeepRedAndBlue)
{
    CBitmap32 red(4, 4, 0x0000FF), blue(4, 4, 0xFF0000);  // script colours
    const int r = GR_Texture_CreateFromBitmap(&red), b = GR_Texture_CreateFromBitmap(&blue);
    ASSERT_TRUE(GR_Texture_Draw(r, 0, 0, 0, 0, 2, 2, 0, 0xFFFFFF, 1));
    ASSERT_TRUE(GR_Texture_Draw(b, 0, 0, 10, 0, 2, 2, 0, 0xFFFFFF, 1));
    EXPECT_EQ(session.Pixel(2, 2), RGBA(255, 0, 0));
    EXPECT_EQ(session.Pixel(12, 2), RGBA(0, 0, 255));
}

TEST_F(Surfaces, DrawCallsForUnknownOrEmptySurfaces)
{
    quiet.Clear();
    EXPECT_FALSE(GR_Surface_DrawPart(5, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1));
    EXPECT_NE(quiet.Text().find("Trying to use non-existing surface."), std::string::npos);
    const int id = GR_Surface_Create(100, 50, -1);
    GR_Batch_Flush();
    const uint64_t draws = GR_DrawCallCount();
    GR_Surface_DrawStretched(id, 0, 0, 0, 10, 0xFFFFFF, 1);
    GR_Surface_Draw(99, 0, 0);
    GR_Batch_Flush();
    EXPECT_EQ(GR_DrawCallCount(), draws);
    // 200 x 25 over a 100 x 50 surface: scales 2 and 0.5.
    GR_Surface_DrawStretched(id, 0, 0, 200, 25, 0xFFFFFF, 1);
    auto* end = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(
        PR_TRIANGLELIST, GR_Texture_GetGLTexture(GR_Surface_GetTexture(id)), VERTEX_STRIDE_TEXTURED, 0));
    EXPECT_FLOAT_EQ(end[-4].x, 200.0f);  // bottom-right
    EXPECT_FLOAT_EQ(end[-4].y, 25.0f);
}

}  // namespace
