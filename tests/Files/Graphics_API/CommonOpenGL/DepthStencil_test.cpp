// The depth and stencil of the window and of surfaces: a clear of them is
// left out only while nothing since the last full clear can have written
// them, and whatever the frame did, a clear leaves depth 1 and stencil 0 in
// every pixel.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Graphics_API/CommonOpenGL/GL_DepthStencil.h"
#include "gl_test_support.h"
#include "support/RendererSession.h"

namespace {

using GLTest::RendererSession;

constexpr int kSize = 32;

class DepthStencil : public ::testing::Test {
protected:
    RendererSession session{kSize, kSize, 0, 24, 8};

    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    void TearDown() override { g_RenderStateManager.Reset(); }

    // The frame's clear of depth and stencil (colour left alone).
    static void Clear(uint32_t stencil = 0) { GR_D3D_Clear(0, 1.0f, stencil, 2); }

    // Every pixel of the window's stencil and depth.
    static std::vector<uint8_t> Stencil()
    {
        GR_Batch_Flush();
        std::vector<uint8_t> s(size_t(kSize) * kSize);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, s.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return s;
    }
    static std::vector<float> Depth()
    {
        GR_Batch_Flush();
        std::vector<float> d(size_t(kSize) * kSize);
        glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
        return d;
    }
    static void ExpectCleared(const char* when)
    {
        size_t stencil = 0, depth = 0;
        for (uint8_t s : Stencil()) stencil += s != 0;
        for (float d : Depth()) depth += d != 1.0f;
        EXPECT_EQ(stencil, 0u) << when << ": pixels whose stencil is not 0";
        EXPECT_EQ(depth, 0u) << when << ": pixels whose depth is not 1";
    }
    // A quad drawn through the batch with the stencil test replacing the
    // stencil with 1 where it draws.
    static void DrawWritingStencil()
    {
        RenderStateManager& rs = g_RenderStateManager;
        rs.SetRenderState(RS_STENCILENABLE, 1);
        rs.SetRenderState(RS_STENCILFUNC, 8);  // always
        rs.SetRenderState(RS_STENCILREF, 1);
        rs.SetRenderState(RS_STENCILPASS, 3);  // replace
        rs.SetRenderState(RS_STENCILWRITEMASK, 0xFF);
        ASSERT_TRUE(GLTest::ColourQuad(4, 4, 8, 8, 0xFFFFFFFFu));
        GR_Batch_Flush();
        rs.SetRenderState(RS_STENCILENABLE, 0);
        rs.Apply();
    }
};

TEST_F(DepthStencil, ASecondClearWithNothingBetweenIsLeftOut)
{
    Clear();
    ASSERT_TRUE(DepthStencil_Clean());
    const int leftOut = DepthStencil_ClearsLeftOut();
    // Drawing with both tests off writes neither.
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, kSize, kSize, 0xFF0000FFu));
    GR_Batch_Flush();
    Clear();
    EXPECT_EQ(DepthStencil_ClearsLeftOut(), leftOut + 1);
    ExpectCleared("after the clear left out");
    EXPECT_EQ(session.Pixel(5, 5), 0xFF0000FFu) << "the colour is not touched";
}

// After each of these the next clear is made, and leaves depth 1 and
// stencil 0 everywhere.
TEST_F(DepthStencil, AnythingThatMayHaveWrittenThemBringsTheClearBack)
{
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a draw with the stencil test on", [] { DrawWritingStencil(); }},
        {"a draw with the depth test on through the render states",
         [] {
             g_RenderStateManager.SetRenderState(RS_ZENABLE, 1);
             ASSERT_TRUE(GLTest::ColourQuad(0, 0, 4, 4, 0xFFFFFFFFu));
             GR_Batch_Flush();
             g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
             g_RenderStateManager.Apply();
         }},
        {"a draw with the depth test switched on in GL directly, as the frame start does",
         [] {
             glEnable(GL_DEPTH_TEST);
             ASSERT_TRUE(GLTest::ColourQuad(0, 0, 4, 4, 0xFFFFFFFFu));
             GR_Batch_Flush();
             glDisable(GL_DEPTH_TEST);
         }},
        {"a clear to another stencil value",
         [] {
             GR_D3D_Clear(0, 1.0f, 7, 2);
             EXPECT_FALSE(DepthStencil_Clean());
         }},
        {"their content forgotten (a new context)", [] { DepthStencil_Forget(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        ASSERT_TRUE(DepthStencil_Clean());
        c.act();
        const int leftOut = DepthStencil_ClearsLeftOut();
        Clear();
        EXPECT_EQ(DepthStencil_ClearsLeftOut(), leftOut) << "the clear was made";
        ExpectCleared(c.what);
        EXPECT_TRUE(DepthStencil_Clean());
    }
}

TEST_F(DepthStencil, TheStencilWrittenByADrawIsClearedAway)
{
    Clear();
    DrawWritingStencil();
    const std::vector<uint8_t> drawn = Stencil();
    EXPECT_EQ(drawn[size_t(kSize - 1 - 6) * kSize + 6], 1) << "the draw wrote the stencil";
    Clear();
    ExpectCleared("after the draw");
}

// A surface's are clean as it is made; drawing into it with the depth test
// on makes its next clear happen and leaves the window's clean.
TEST_F(DepthStencil, ASurfacesAreFollowedApartFromTheWindows)
{
    Clear();
    const int surface = GR_Surface_Create(16, 16, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    EXPECT_TRUE(DepthStencil_Clean()) << "cleared as it was made";
    int leftOut = DepthStencil_ClearsLeftOut();
    Clear();
    EXPECT_EQ(DepthStencil_ClearsLeftOut(), leftOut + 1);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 1);
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 16, 16, 0xFFFFFFFFu));
    GR_Batch_Flush();
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    g_RenderStateManager.Apply();
    EXPECT_FALSE(DepthStencil_Clean());
    leftOut = DepthStencil_ClearsLeftOut();
    Clear();
    EXPECT_EQ(DepthStencil_ClearsLeftOut(), leftOut) << "the surface's clear was made";
    EXPECT_TRUE(DepthStencil_Clean());
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_TRUE(DepthStencil_Clean()) << "the window's";
    GR_Surface_Free(surface, true);

    // A surface made while depth writes are off may not hold depth 1: not
    // counted clean.
    glDepthMask(GL_FALSE);
    const int unwritten = GR_Surface_Create(16, 16, -1);
    glDepthMask(GL_TRUE);
    ASSERT_TRUE(GR_Surface_SetTarget(0, unwritten));
    EXPECT_FALSE(DepthStencil_Clean());
    ASSERT_TRUE(GR_Surface_ResetTarget());
    GR_Surface_Free(unwritten, true);
}

// A clear cut by the scissor leaves the rest as it was: written stencil
// outside it keeps the window's buffers unclean.
TEST_F(DepthStencil, AClearCutByTheScissorDoesNotMakeThemClean)
{
    Clear();
    DrawWritingStencil();
    glScissor(0, 0, 2, 2);
    glEnable(GL_SCISSOR_TEST);
    Clear();
    EXPECT_FALSE(DepthStencil_Clean());
    glDisable(GL_SCISSOR_TEST);
    Clear();
    ExpectCleared("after a whole clear");
    EXPECT_TRUE(DepthStencil_Clean());
}

}  // namespace
