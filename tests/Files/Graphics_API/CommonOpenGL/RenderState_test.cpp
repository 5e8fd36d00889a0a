// Render and sampler states reaching OpenGL: what each numbered state becomes,
// the states that only feed the emulation programs, the re-issue of the
// stencil and blend calls from stored values, the face winding by render
// target, and what Apply and ApplyAll do and do not send.

#include <gtest/gtest.h>

#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "support/RendererSession.h"

namespace {

using GLTest::RendererSession;

// A value past each table's end maps to the table's first entry: GL_ZERO, GL_ALWAYS or GL_KEEP.
// Stencil value 0 also gives GL_KEEP.
TEST(RenderStateNumbering, OutOfRangeValuesFallBackToZeroAlwaysAndKeep)
{
    struct Case {
        uint32_t (*map)(uint32_t);
        uint32_t value;
        uint32_t gl;
    };
    const Case cases[] = {
        {GR_GLBlendFactor, 0, GL_ZERO},       {GR_GLBlendFactor, 5, GL_SRC_ALPHA},
        {GR_GLBlendFactor, 11, GL_SRC_ALPHA_SATURATE}, {GR_GLBlendFactor, 12, GL_ZERO},
        {GR_GLCompareFunc, 0, GL_ALWAYS},     {GR_GLCompareFunc, 4, GL_LEQUAL},
        {GR_GLCompareFunc, 8, GL_ALWAYS},     {GR_GLCompareFunc, 99, GL_ALWAYS},
        {GR_GLStencilOp, 7, GL_INCR},         {GR_GLStencilOp, 8, GL_DECR},
        {GR_GLStencilOp, 6, GL_INVERT},       {GR_GLStencilOp, 0, GL_KEEP},
        {GR_GLStencilOp, 9, GL_KEEP},
    };
    for (const Case& c : cases) EXPECT_EQ(c.map(c.value), c.gl) << c.value;
}

// The fixture opens a renderer session, which supplies a GL context and sends the default states.
// `m` refers to the global state manager.
class RenderStateGL : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    static GLint Get(GLenum name)
    {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    }
    RendererSession session;
    RenderStateManager& m = g_RenderStateManager;
};

TEST_F(RenderStateGL, DirtyStatesReachGLAtTheFlushAndNotBefore)
{
    // Blending is already on in GL before any state is set here.
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "the defaults were sent at start-up";
    m.SetRenderState(RS_ALPHABLENDENABLE, 0);
    m.SetRenderState(RS_SRCBLEND, 2);
    m.SetRenderState(RS_ZFUNC, 2);
    // Value 5 is bits 0 and 2, so only the first and third colour channels are writable.
    m.SetRenderState(RS_COLORWRITEENABLE, 5);
    // Setting a state only marks it; GL is still unchanged until GR_Batch_Flush.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GR_Batch_Flush();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Get(GL_BLEND_SRC), GL_ONE);
    // glBlendFunc takes both factors, so changing only the source factor re-sends the stored
    // destination factor with it.
    EXPECT_EQ(Get(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA) << "the stored destination factor";
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_LESS);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
}

TEST_F(RenderStateGL, AStateSetAwayAndBackSendsNothing)
{
    m.SetRenderState(RS_ALPHABLENDENABLE, 0);
    // The value returns to what GL was last sent, so nothing is left to send at the flush.
    m.SetRenderState(RS_ALPHABLENDENABLE, 1);
    // GL is made to differ behind the manager's back: a resend would show.
    glDisable(GL_BLEND);
    // Had the flush re-sent blending, GL_BLEND would be on again. It stays off, and the next line
    // restores GL.
    GR_Batch_Flush();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glEnable(GL_BLEND);
}

TEST(RenderStateStencil, TheStencilReferenceAloneReissuesTheWholeStencilFunction)
{
    // GL reports the reference clamped to the stencil buffer's bits.
    RendererSession session(64, 64, 0, 0, 8);
    // This session is opened with extra arguments. According to the comment above, GL reads the
    // reference back clamped to the stencil buffer's bits, so 7 can only be seen if that buffer
    // has enough bits.
    ASSERT_TRUE(session.Ok()) << session.Error();
    RenderStateManager& m = g_RenderStateManager;
    auto Get = [](GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    };
    m.SetRenderState(RS_STENCILFUNC, 3);
    m.SetRenderState(RS_STENCILMASK, 0x0F);
    GR_Batch_Flush();
    // Only the reference changes here. The flush re-sends glStencilFunc with the stored function 3
    // (GL_EQUAL) and mask 0x0F.
    m.SetRenderState(RS_STENCILREF, 7);
    GR_Batch_Flush();
    EXPECT_EQ(Get(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(Get(GL_STENCIL_REF), 7);
    EXPECT_EQ(Get(GL_STENCIL_VALUE_MASK), 0x0F);
    // The pass operation alone re-sends glStencilOp, and the fail operation keeps its stored
    // value, GL_KEEP.
    m.SetRenderState(RS_STENCILPASS, 3);
    GR_Batch_Flush();
    EXPECT_EQ(Get(GL_STENCIL_FAIL), GL_KEEP);
    EXPECT_EQ(Get(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
}

TEST_F(RenderStateGL, CullModesChooseTheFrontFaceByRenderTarget)
{
    struct Case {
        uint32_t mode;
        int sign;
        bool culled;
        GLint front;
    };
    // Modes 0 and 3 disable culling. Modes 1 and 2 enable it with opposite front faces, and a
    // render-target sign of -1 swaps which face is front.
    const Case cases[] = {
        {0, 1, false, 0},       {1, 1, true, GL_CCW},   {2, 1, true, GL_CW},
        {1, -1, true, GL_CW},   {2, -1, true, GL_CCW},  {3, 1, false, 0},
    };
    for (const Case& c : cases) {
        g_RenderTargetSign = c.sign;
        // GR_D3D_SetRenderState reaches GL at once, with no flush, and stores the mode in
        // g_StateCopies.
        GR_D3D_SetRenderState(RS_CULLMODE, c.mode);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.culled) << c.mode << " " << c.sign;
        if (c.culled) {
            EXPECT_EQ(Get(GL_FRONT_FACE), c.front) << c.mode << " " << c.sign;
        }
        EXPECT_EQ(g_StateCopies.cullMode, c.mode);
    }
    // g_RenderTargetSign is global, so it is put back for the tests that follow.
    g_RenderTargetSign = 1;
}

TEST_F(RenderStateGL, AlphaTestFogAndLightingOnlyFeedTheEmulationPrograms)
{
    m.SetRenderState(RS_ALPHATESTENABLE, 1);
    m.SetRenderState(RS_ALPHAREF, 128);
    m.SetRenderState(RS_LIGHTING, 1);
    GR_SetFog(true, 0x0000FF, 10, 20);  // red
    GR_Batch_Flush();
    // These values are kept only in g_StateCopies for the emulation programs. GL reports no error,
    // so no GL call was made with them.
    const GRStateCopies& c = g_StateCopies;
    EXPECT_TRUE(c.alphaTest);
    EXPECT_EQ(c.alphaRef, 128);
    EXPECT_TRUE(c.lighting);
    EXPECT_TRUE(c.fog);
    // The fog colour 0x0000FF becomes red (1, 0, 0) with alpha 1.
    EXPECT_FLOAT_EQ(c.fogColour[0], 1.0f);
    EXPECT_FLOAT_EQ(c.fogColour[2], 0.0f);
    EXPECT_FLOAT_EQ(c.fogColour[3], 1.0f);
    EXPECT_FLOAT_EQ(c.fogStart, 10.0f);
    EXPECT_FLOAT_EQ(c.fogEnd, 20.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderStateGL, ApplyAllResendsStageZeroAndOneAndTheFiltersOfStageTwoOnly)
{
    // The stored settings are made to differ from the wanted values: what
    // ApplyAll sends overwrites them, what it leaves keeps the marks.
    GRSamplerSettings& s = g_SamplerSettings;
    // Each marked field holds 7, which is no wanted value: a field that ApplyAll re-sends is
    // overwritten, and any other keeps the 7.
    s.magFilter[0] = s.addressV[1] = s.minFilter[2] = 7;
    s.addressU[2] = s.magFilter[3] = s.addressV[7] = 7;
    // ApplyAll re-sends every setting of stages 0 and 1, plus only the filters of stage 2.
    m.ApplyAll();
    // Start-up wanted nearest filtering and clamping (interpolation and
    // repeat options off): 1 everywhere.
    EXPECT_EQ(s.magFilter[0], 1u);
    EXPECT_EQ(s.addressV[1], 1u);
    EXPECT_EQ(s.minFilter[2], 1u);
    EXPECT_EQ(s.addressU[2], 7u) << "sampler index 10 is not resent";
    EXPECT_EQ(s.magFilter[3], 7u);
    EXPECT_EQ(s.addressV[7], 7u);
}

TEST_F(RenderStateGL, SamplerSettingsGoToTheTextureBoundAtTheStage)
{
    GLTexture* texture = CreateTextureFromPixels(nullptr, 2, 2, nullptr);
    // Sampler settings apply to whichever texture is bound at the stage when the flush happens.
    SetTexture(0, texture);
    m.SetSamplerState(0, SS_MAGFILTER, 1);
    m.SetSamplerState(0, SS_ADDRESSU, 0);
    GR_Batch_Flush();
    GLint mag = 0, wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    // Mag filter 1 becomes GL_NEAREST, and address 0 becomes GL_REPEAT.
    EXPECT_EQ(mag, GL_NEAREST);
    EXPECT_EQ(wrap, GL_REPEAT);
    FreeTexture(texture);
}

}  // namespace
