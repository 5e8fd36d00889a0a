// The emulation programs of the fixed pipeline: all 28 variants build on
// Mesa; the alpha test, fog and lighting seen in read-back; the variant
// sources; light buckets and the padding of unused light slots.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_FixedFunction.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "gl_test_support.h"
#include "support/RendererSession.h"

namespace {

using GLTest::RendererSession;
using GLTest::RGBA;

class FixedFunction : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        g_LightEnvironment = GRLightEnvironment{};
    }
    void TearDown() override { g_LightEnvironment = GRLightEnvironment{}; }
    RendererSession session;
    RenderStateManager& m = g_RenderStateManager;
};

TEST_F(FixedFunction, All28VariantsBuildAndAreForgottenWhenReleased)
{
    const int counts[FF_FAMILY_COUNT] = {4, 4, 16, 4};
    for (int family = 0; family < FF_FAMILY_COUNT; ++family)
        for (int variant = 0; variant < counts[family]; ++variant)
            EXPECT_GE(GR_FixedFunctionProgram(family, variant), 0) << family << "/" << variant;
    // The lit variants declare the light count of their bucket.
    const ShaderProgram* lit8 = ShaderManager_GetProgram(GR_FixedFunctionProgram(FF_FAMILY_LIT, 3 << 2));
    ASSERT_NE(lit8, nullptr);
    EXPECT_GE(lit8->builtinUniforms[SHADER_U_DIRLIGHTS_DIR], 0);
    EXPECT_GE(lit8->normalAttribute, 0);
    EXPECT_EQ(GR_FixedFunctionProgram(FF_FAMILY_LIT, 16), -1) << "out of range";
    FreeFixedFunctionShaders();
    EXPECT_EQ(GR_FixedFunctionProgram(FF_FAMILY_TEXTURED, 0), -1);
    EXPECT_EQ(GR_FixedFunctionProgram(FF_FAMILY_LIT, 15), -1);
}

TEST(FixedFunctionSource, HeaderDefinesCommonPartAndMainInThatOrder)
{
    char* text = BuildFixedFunctionShaderSource(1 | 2 | (2 << 2), "H\n", "C\n", "M\n", true);
    EXPECT_STREQ(text, "H\n#define USE_FOG\n#define USE_ALPHATEST\n#define MAX_VS_LIGHTS 4\nC\nM\n");
    MEM_FREE(text);
    text = BuildFixedFunctionShaderSource(2, g_FixedFunctionHeader, "C\n", "M\n", false);
    EXPECT_STREQ(text, "#version 120\n#define LOWPREC \n#define USE_ALPHATEST\nC\nM\n");
    MEM_FREE(text);
}

TEST(FixedFunctionLights, BucketsAndUploadCountsByEnabledLights)
{
    const int uploads[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};
    const int buckets[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
    for (int n = 0; n <= 8; ++n) {
        EXPECT_EQ(GR_LightUploadCount(n), uploads[n]) << n;
        EXPECT_EQ(GR_LightBucket(n), buckets[n]) << n;
    }
    EXPECT_EQ(GR_LayoutFlags(VERTEX_STRIDE_COLOUR), 3u);
    EXPECT_EQ(GR_LayoutFlags(VERTEX_STRIDE_TEXTURED), 7u);
    EXPECT_EQ(GR_LayoutFlags(VERTEX_STRIDE_NORMAL), 15u);
}

TEST_F(FixedFunction, AnAlphaReferenceOf128DiscardsAlphasUpToAndIncluding128)
{
    // Opaque background, blending off: what the test keeps is written as it is.
    GR_D3D_Clear(RGBA(0, 0, 255), 1.0f, 0, 1);
    m.SetRenderState(RS_ALPHABLENDENABLE, 0);
    m.SetRenderState(RS_ALPHATESTENABLE, 1);
    m.SetRenderState(RS_ALPHAREF, 128);
    const uint32_t alphas[4] = {0, 127, 128, 129};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(GLTest::ColourQuad(float(16 * i), 0, 16, 16, RGBA(255, 0, 0, alphas[i])));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(GLTest::Quad(nullptr, float(16 * i), 16, 16, 16, RGBA(0, 255, 0, alphas[i])));
    GR_Batch_Flush();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(session.Pixel(16 * i + 8, 8), RGBA(0, 0, 255)) << "alpha " << alphas[i] << " discarded";
        EXPECT_EQ(session.Pixel(16 * i + 8, 24), RGBA(0, 0, 255)) << "alpha " << alphas[i] << " discarded (textured)";
    }
    EXPECT_EQ(session.Pixel(56, 8), RGBA(255, 0, 0, 129));
    EXPECT_EQ(session.Pixel(56, 24), RGBA(0, 255, 0, 129));

    // Alpha test off again: everything is drawn.
    m.SetRenderState(RS_ALPHATESTENABLE, 0);
    ASSERT_TRUE(GLTest::ColourQuad(0, 32, 16, 16, RGBA(255, 0, 0, 0)));
    EXPECT_EQ(session.Pixel(8, 40), RGBA(255, 0, 0, 0));
}

TEST_F(FixedFunction, FogBlendsTowardsTheFogColourByViewDepthAndKeepsAlpha)
{
    // The 2D view looks from z = -16000, so drawing at z = 0 is 16000 deep.
    m.SetRenderState(RS_ALPHABLENDENABLE, 0);
    GR_SetFog(true, 0x00FF00, 0, 100);  // green; far beyond the end: full fog
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 16, 16, RGBA(255, 0, 0, 200)));
    ASSERT_TRUE(GLTest::Quad(nullptr, 16, 0, 16, 16, RGBA(255, 0, 0, 200)));
    EXPECT_EQ(session.Pixel(8, 8), RGBA(0, 255, 0, 200));
    EXPECT_EQ(session.Pixel(24, 8), RGBA(0, 255, 0, 200));
    GR_SetFog(true, 0x00FF00, 20000, 30000);  // not reached yet: no fog
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 16, 16, RGBA(255, 0, 0, 200)));
    EXPECT_EQ(session.Pixel(8, 8), RGBA(255, 0, 0, 200));
    GR_SetFog(true, 0x00FF00, 15000, 17000);  // half way
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 16, 16, RGBA(255, 0, 0, 255)));
    uint32_t half = session.Pixel(8, 8);
    EXPECT_NEAR(int(half & 0xFF), 128, 2);
    EXPECT_NEAR(int((half >> 8) & 0xFF), 128, 2);
    // Start = end: the reciprocal range is 1, anything past the start is fogged.
    GR_SetFog(true, 0x00FF00, 15000, 15000);
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 16, 16, RGBA(255, 0, 0, 255)));
    EXPECT_EQ(session.Pixel(8, 8), RGBA(0, 255, 0, 255));
}

// A quad of the 36-byte layout facing the 2D camera (normal towards it).
bool NormalQuad(float x, float y, float s, uint32_t colour)
{
    auto* v = static_cast<SVertexNormal*>(GR_Batch_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_STRIDE_NORMAL, 4));
    if (!v) return false;
    const float xs[4] = {x, x + s, x, x + s}, ys[4] = {y, y, y + s, y + s};
    for (int i = 0; i < 4; ++i) v[i] = SVertexNormal{xs[i], ys[i], 0, 0, 0, -1, colour, 0, 0};
    return true;
}

TEST_F(FixedFunction, LightingLitsFacesTurnedToTheLightAndLeavesTheRestToTheAmbient)
{
    m.SetRenderState(RS_ALPHABLENDENABLE, 0);
    // Lighting off: the 36-byte layout draws its vertex colour.
    ASSERT_TRUE(NormalQuad(0, 0, 16, RGBA(200, 100, 50)));
    EXPECT_EQ(session.Pixel(8, 8), RGBA(200, 100, 50));

    // Lighting on, no light: only the ambient colour (black, alpha 1).
    m.SetRenderState(RS_LIGHTING, 1);
    ASSERT_TRUE(NormalQuad(16, 0, 16, RGBA(200, 100, 50)));
    EXPECT_EQ(session.Pixel(24, 8), RGBA(0, 0, 0, 255));

    // One white directional light shining into the screen lights the face
    // turned to the camera fully; one shining out of it leaves it dark.
    GRLightEnvironment& env = g_LightEnvironment;
    env.kind[0] = 0;
    float dir[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1};
    memcpy(env.position[0], dir, sizeof dir);
    memcpy(env.colour[0], white, sizeof white);
    env.enabledMask = 1;
    env.lightCount = 1;
    ASSERT_TRUE(NormalQuad(32, 0, 16, RGBA(200, 100, 50)));
    EXPECT_EQ(session.Pixel(40, 8), RGBA(200, 100, 50));
    env.position[0][2] = -1;
    ASSERT_TRUE(NormalQuad(48, 0, 16, RGBA(200, 100, 50)));
    EXPECT_EQ(session.Pixel(56, 8), RGBA(0, 0, 0, 255));

    // A point light in front of the face, in range and out of range.
    env.enabledMask = 2;
    env.kind[1] = 1;
    float pos[4] = {8, 24, -100, 1}, red[4] = {1, 0, 0, 1};
    memcpy(env.position[1], pos, sizeof pos);
    memcpy(env.colour[1], red, sizeof red);
    env.range[1] = 1000;
    ASSERT_TRUE(NormalQuad(0, 16, 16, RGBA(255, 255, 255)));
    uint32_t lit = session.Pixel(8, 24);
    EXPECT_GT(lit & 0xFF, 200u) << std::hex << lit;
    EXPECT_EQ((lit >> 8) & 0xFF, 0u);
    env.range[1] = 50;
    ASSERT_TRUE(NormalQuad(16, 16, 16, RGBA(255, 255, 255)));
    EXPECT_EQ(session.Pixel(24, 24), RGBA(0, 0, 0, 255)) << "beyond its range";
}

TEST_F(FixedFunction, UnusedLightSlotsArePaddedWithAHarmlessLight)
{
    // Three enabled lights pick the bucket of four: the fourth directional
    // slot is padded with (0, 1, 0, 1) and a black colour.
    GRLightEnvironment& env = g_LightEnvironment;
    for (int i = 0; i < 3; ++i) {
        env.kind[i] = 0;
        env.position[i][2] = 1;
        env.colour[i][0] = 0.25f;
        env.colour[i][3] = 1;
    }
    env.enabledMask = 7;
    env.lightCount = 3;
    m.SetRenderState(RS_LIGHTING, 1);
    ASSERT_TRUE(NormalQuad(0, 0, 16, RGBA(255, 255, 255)));
    GR_Batch_Flush();
    const ShaderProgram* p = ShaderManager_GetProgram(GR_FixedFunctionProgram(FF_FAMILY_LIT, 2 << 2));
    ASSERT_NE(p, nullptr);
    GLuint program = GLuint(p->program);
    float v[4] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "u_LightEnv.m_dirLights_dir[3]"), v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(v[3], 1.0f);
    glGetUniformfv(program, glGetUniformLocation(program, "u_LightEnv.m_dirLights_diffusecol[3]"), v);
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 0.0f);
    glGetUniformfv(program, glGetUniformLocation(program, "u_LightEnv.m_dirLights_diffusecol[2]"), v);
    EXPECT_EQ(v[0], 0.25f);
    // Three quarter-red lights add up to 0.75 red.
    uint32_t pixel = session.Pixel(8, 8);
    EXPECT_NEAR(int(pixel & 0xFF), 191, 2);
}

}  // namespace
