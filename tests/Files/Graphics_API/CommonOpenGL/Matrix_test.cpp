// Matrices: the builders with their degenerate inputs, the five slots and
// their products, the 2D projection on the window and into a texture, the
// world transforms and their stack, 3D mode and the drawing depth, and the
// depth clear.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_DepthStencil.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/State/Runner_Globals.h"
#include "gl_test_support.h"
#include "support/RendererSession.h"

namespace {

using GLTest::RendererSession;

// Compares exactly, not within a tolerance: the indices where i % 5 == 0 are 0, 5, 10 and 15, the
// diagonal of the 16-float array, and those must be 1 while every other element must be 0.
bool IsIdentity(const Matrix44& m)
{
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    return true;
}

// Checks each of the 16 elements on its own, so a failure names the index of every element outside
// the tolerance, not just the first.
void ExpectNear(const Matrix44& a, const Matrix44& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// A point (row vector) through a matrix, divided by w.
void Transform(const Matrix44& m, float x, float y, float z, float out[3])
{
    // Treats the point as the row vector (x, y, z, 1) times the matrix, so w comes from column 3
    // (elements 3, 7, 11 and 15) and the translation from elements 12 to 14; for example, identity
    // with m[12] = 10 sends (1, 0, 0) to (11, 0, 0).
    float w = x * m.m[3] + y * m.m[7] + z * m.m[11] + m.m[15];
    for (int c = 0; c < 3; ++c) out[c] = (x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c] + m.m[12 + c]) / w;
}

TEST(MatrixBuilders, ZeroLengthVectorsGiveTheIdentityInsteadOfNaN)
{
    Matrix44 m;
    float zeroAxis[3] = {0, 0, 0};
    Matrix44_BuildRotationAxis(m, zeroAxis, 30);
    EXPECT_TRUE(IsIdentity(m));
    EXPECT_EQ(zeroAxis[0], 0.0f);
    EXPECT_FALSE(std::isnan(zeroAxis[1]));

    // The axis (0, 3, 4) has length 5, so it normalises to (0, 0.6, 0.8); the array is not const
    // because the builder writes the result back into it.
    float axis[3] = {0, 3, 4};
    Matrix44_BuildRotationAxis(m, axis, 30);
    EXPECT_FLOAT_EQ(axis[1], 0.6f) << "the normalised axis is written back";
    EXPECT_FLOAT_EQ(axis[2], 0.8f);

    // upAlong (0, 0, 5) is parallel to the view direction from (1, 2, 3) to (1, 2, 10), which is
    // (0, 0, 7), so no side vector can be formed.
    const float from[3] = {1, 2, 3}, up[3] = {0, 1, 0}, upAlong[3] = {0, 0, 5}, to[3] = {1, 2, 10};
    Matrix44_BuildLookAt(m, from, from, up);
    EXPECT_TRUE(IsIdentity(m)) << "from = to";
    Matrix44_BuildLookAt(m, from, to, upAlong);
    EXPECT_TRUE(IsIdentity(m)) << "up along the view direction";
    Matrix44_BuildLookAt(m, from, to, up);
    EXPECT_FALSE(IsIdentity(m));
    for (float f : m.m) EXPECT_TRUE(std::isfinite(f));
}

TEST(MatrixBuilders, DegenerateProjectionsGiveTheIdentity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix44 m;
    Matrix44_BuildPerspectiveFov(m, 1.0f, 0.0f, 1, 100);
    EXPECT_TRUE(IsIdentity(m)) << "aspect 0";
    Matrix44_BuildPerspective(m, nan, 1, 1, 100);
    EXPECT_TRUE(IsIdentity(m)) << "NaN width";
    Matrix44_BuildOrtho(m, 640, 480, 5, 5);
    EXPECT_TRUE(IsIdentity(m)) << "near = far";
    // A negative height makes m[5] negative, flipping y, and m[14] is 1 / (near - far), here 1 /
    // (1 - 32000) = 1 / -31999.
    Matrix44_BuildOrtho(m, 640, -480, 1, 32000);
    EXPECT_FLOAT_EQ(m.m[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(m.m[5], -2.0f / 480);
    EXPECT_FLOAT_EQ(m.m[14], 1.0f / (1 - 32000));
}

TEST(MatrixBuilders, AnAxisRotationByMinusAIsTheXRotationByA)
{
    Matrix44 axis, x;
    float unitX[3] = {1, 0, 0};
    // The axis builder and the X builder turn in opposite senses, so -35 about (1, 0, 0) must
    // match 35 about X.
    Matrix44_BuildRotationAxis(axis, unitX, -35);
    Matrix44_BuildRotationX(x, 35);
    ExpectNear(axis, x);
    // Z rotation by 90: (1, 0, 0) goes to (0, -1, 0) as a row vector.
    Matrix44 z;
    Matrix44_BuildRotationZ(z, 90);
    float p[3];
    Transform(z, 1, 0, 0, p);
    // The tolerance allows for cos(90 degrees) not being exactly 0 in float.
    EXPECT_NEAR(p[0], 0, 1e-6);
    EXPECT_NEAR(p[1], -1, 1e-6);
}

TEST(MatrixBuilders, MultiplyAppliesTheLeftMatrixFirstAndInvertUndoesIt)
{
    Matrix44 scale, move, both, inverse, product;
    Matrix44_Identity(scale);
    scale.m[0] = 2, scale.m[5] = 3;
    Matrix44_Identity(move);
    move.m[12] = 10;
    // With row vectors the left matrix acts first: (1, 1) scales to (2, 3), then moves to (12, 3).
    Matrix44_Multiply(both, scale, move);
    float p[3];
    Transform(both, 1, 1, 0, p);
    EXPECT_FLOAT_EQ(p[0], 12.0f) << "scaled, then moved";
    EXPECT_FLOAT_EQ(p[1], 3.0f);
    Matrix44_Invert(inverse, both);
    Matrix44_Multiply(product, both, inverse);
    Matrix44 identity;
    Matrix44_Identity(identity);
    ExpectNear(product, identity);
    // An all-zero matrix has no inverse, and Invert must then produce the identity rather than
    // infinities.
    Matrix44 singular = {};
    Matrix44_Invert(inverse, singular);
    EXPECT_TRUE(IsIdentity(inverse));
}

// Runs without a renderer session: the set is dropped, the drawing depth is 0 in plain 2D and is
// clamped to plus or minus 16000 in layer or 3D mode. The mode flags and g_DrawDepth are globals,
// so they are restored at the end.
TEST(MatrixWithoutDevice, WritesAreDroppedAndTheDrawingDepthFollowsTheModes)
{
    Matrix44 before = g_Matrices[MATRIX_WORLD];
    Matrix44 m;
    Matrix44_Identity(m);
    m.m[12] = 42;
    GR_Matrix_Set(MATRIX_WORLD, m);
    EXPECT_EQ(g_Matrices[MATRIX_WORLD].m[12], before.m[12]);

    GR_3D_SetDepth(20000);
    EXPECT_EQ(g_DrawDepth, 0.0f) << "2D drawing outside layer mode has depth 0";
    g_LayerMode = true;
    GR_3D_SetDepth(-20000);
    EXPECT_EQ(g_DrawDepth, -16000.0f);
    g_LayerMode = false;
    g_3DMode = true;
    GR_3D_SetDepth(20000);
    EXPECT_EQ(g_DrawDepth, 16000.0f);
    GR_3D_SetDepth(123.5f);
    EXPECT_EQ(g_DrawDepth, 123.5f);
    g_3DMode = false;
    g_DrawDepth = 0;
}

class Matrices : public ::testing::Test {
protected:
    // Each test in the fixture stops early if the 64 x 48 session failed to start.
    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    RendererSession session{64, 48};
};

TEST_F(Matrices, SettingAMatrixRecomputesBothProductsAndFlushesFirst)
{
    Matrix44 world;
    Matrix44_BuildRotationZ(world, 30);
    world.m[12] = 7;
    // Queues a quad so that a flush shows up as one more draw call.
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 4, 4, 0xFFFFFFFF));
    uint64_t draws = GR_DrawCallCount();
    GR_Matrix_Set(MATRIX_WORLD, world);
    EXPECT_EQ(GR_DrawCallCount(), draws + 1) << "queued vertices drawn with the old matrices";
    Matrix44 expected, wv, wvp;
    Matrix44_Multiply(expected, world, g_Matrices[MATRIX_VIEW]);
    // The output aliases the first input here, so Multiply is expected to accept that.
    Matrix44_Multiply(expected, expected, g_Matrices[MATRIX_PROJECTION]);
    GR_Matrix_Get(MATRIX_WORLD_VIEW, wv);
    GR_Matrix_Get(MATRIX_WORLD_VIEW_PROJECTION, wvp);
    ExpectNear(wvp, expected);
    Matrix44 wvExpected;
    Matrix44_Multiply(wvExpected, world, g_Matrices[MATRIX_VIEW]);
    ExpectNear(wv, wvExpected);
}

TEST_F(Matrices, The2DProjectionPutsTheRoomsTopLeftAtTheTopOfTheWindowAndFlipsInATexture)
{
    // Maps the 640 x 480 room so that (0, 0) lands at (-1, 1) and (640, 480) at (1, -1), and sets
    // the sprite cull bypass.
    GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0);
    EXPECT_TRUE(g_SpriteCullBypass);
    float p[3];
    Transform(g_Matrices[MATRIX_WORLD_VIEW_PROJECTION], 0, 0, 0, p);
    EXPECT_NEAR(p[0], -1, 1e-5);
    EXPECT_NEAR(p[1], 1, 1e-5) << "room top at the top of the window";
    Transform(g_Matrices[MATRIX_WORLD_VIEW_PROJECTION], 640, 480, 0, p);
    EXPECT_NEAR(p[0], 1, 1e-5);
    EXPECT_NEAR(p[1], -1, 1e-5);
    EXPECT_GT(p[2], -1.0f);
    EXPECT_LT(p[2], 1.0f) << "depth 0 is inside the depth range";

    // A sign of -1 flips y for a render target; it is a global, so it is set back to 1 afterwards.
    g_RenderTargetSign = -1;
    GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0);
    Transform(g_Matrices[MATRIX_WORLD_VIEW_PROJECTION], 0, 0, 0, p);
    EXPECT_NEAR(p[1], -1, 1e-5) << "a texture's rows run the other way";
    g_RenderTargetSign = 1;

    // The perspective projection clears the bypass, and the rectangle's centre (320, 240) lands at
    // (0, 0).
    GR_3D_SetProjectionPerspective(0, 0, 640, 480, 0);
    EXPECT_FALSE(g_SpriteCullBypass);
    Transform(g_Matrices[MATRIX_WORLD_VIEW_PROJECTION], 320, 240, 0, p);
    EXPECT_NEAR(p[0], 0, 1e-5) << "the centre of the rectangle";
    EXPECT_NEAR(p[1], 0, 1e-5);
}

TEST_F(Matrices, AddedTransformsApplyAfterTheWorldTransform)
{
    // The added translation follows the rotation: (1, 0, 0) turns to (0, -1, 0), then moves to
    // (10, -1, 0).
    GR_Transform_SetRotationZ(90);
    GR_Transform_AddTranslation(10, 0, 0);
    float x = 1, y = 0, z = 0;
    GR_Transform_Vertex(&x, &y, &z);
    EXPECT_NEAR(x, 10, 1e-5) << "rotated first, then moved";
    EXPECT_NEAR(y, -1, 1e-5);
    // The Set call replaces the earlier transform, translation included; only y and z are compared
    // against the X rotation of (0, 1, 0).
    GR_Transform_SetRotationAxis(1, 0, 0, 90);
    x = 0, y = 1, z = 0;
    GR_Transform_Vertex(&x, &y, &z);
    Matrix44 rx;
    Matrix44_BuildRotationX(rx, 90);
    float p[3];
    Transform(rx, 0, 1, 0, p);
    EXPECT_NEAR(y, p[1], 1e-5) << "the axis operation matches the X rotation";
    EXPECT_NEAR(z, p[2], 1e-5);
}

TEST_F(Matrices, TheTransformStackHolds51MatricesAndRefusesBeyond)
{
    // Starts from an empty stack, on which every pop, top and discard reports failure.
    GR_Transform_StackClear();
    EXPECT_TRUE(GR_Transform_StackEmpty());
    EXPECT_FALSE(GR_Transform_StackPop());
    EXPECT_FALSE(GR_Transform_StackTop());
    EXPECT_FALSE(GR_Transform_StackDiscard());
    // Pushes translations 0 to 50, so the top holds x = 50 and the one beneath it x = 49.
    for (int i = 0; i < 51; ++i) {
        GR_Transform_SetTranslation(float(i), 0, 0);
        EXPECT_TRUE(GR_Transform_StackPush()) << i;
    }
    EXPECT_FALSE(GR_Transform_StackPush()) << "the 52nd push";
    GR_Transform_SetIdentity();
    // Cleared so the check below can tell whether StackTop marks the matrices.
    g_Device.matricesChanged = false;
    EXPECT_TRUE(GR_Transform_StackTop());
    EXPECT_EQ(g_Matrices[MATRIX_WORLD].m[12], 50.0f);
    EXPECT_FALSE(g_Device.matricesChanged) << "top restores without marking";
    // Discard drops the 50 without restoring it, so the following Pop restores the 49 and marks
    // the matrices changed.
    EXPECT_TRUE(GR_Transform_StackDiscard());
    EXPECT_TRUE(GR_Transform_StackPop());
    EXPECT_EQ(g_Matrices[MATRIX_WORLD].m[12], 49.0f);
    EXPECT_TRUE(g_Device.matricesChanged);
    GR_Transform_StackClear();
}

TEST_F(Matrices, Entering3DModeFlushesOnceAndSwitchesTheDepthTestWithTheHiddenOption)
{
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 4, 4, 0xFFFFFFFF));
    uint64_t draws = GR_DrawCallCount();
    // GR_3D_Enable flushes only when the mode actually changes, and it switches both the
    // perspective option and RS_ZENABLE.
    EXPECT_TRUE(GR_3D_Enable(false));
    EXPECT_EQ(GR_DrawCallCount(), draws) << "already off: nothing happens";
    EXPECT_TRUE(GR_3D_Enable(true));
    EXPECT_EQ(GR_DrawCallCount(), draws + 1);
    EXPECT_TRUE(g_RenderOptions.perspective);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ZENABLE), 1u);
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 4, 4, 0xFFFFFFFF));
    EXPECT_TRUE(GR_3D_Enable(true));
    EXPECT_EQ(GR_DrawCallCount(), draws + 1) << "already on: no flush";
    EXPECT_TRUE(GR_3D_Enable(false));
    EXPECT_FALSE(g_RenderOptions.perspective);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ZENABLE), 0u);
}

TEST_F(Matrices, ANewProjectionChoosesTheFrontFaceAgainForTheTarget)
{
    // A non-zero cull mode makes the flush set the front face; with a sign of -1 the flipped y
    // reverses the winding, so the new projection must choose GL_CW.
    g_RenderStateManager.SetRenderState(RS_CULLMODE, 1);
    GR_Batch_Flush();
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);
    g_RenderTargetSign = -1;
    GR_3D_SetProjectionOrtho(0, 0, 64, 48, 0);
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
    g_RenderTargetSign = 1;
}

TEST(MatricesDepthClear, TheDepthClearUsesOneWhateverValueIsGiven)
{
    RendererSession session(16, 16, 0, 24, 8);
    ASSERT_TRUE(session.Ok()) << session.Error();
    // Fills the depth buffer with 0 first, so reading 1 proves the clear overwrote it even though
    // 0.25 was passed.
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Written behind the runner's back: it must not count them as clean.
    DepthStencil_Forget();
    GR_D3D_Clear(0, 0.25f, 0, 2);
    float depth = 0;
    // Reads one depth value at (4, 4), inside the 16 x 16 window.
    glReadPixels(4, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);
}

}  // namespace
