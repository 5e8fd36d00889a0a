// The graphics device: start-up with and without a GL context, the frame
// bracket and its present flag, the clear, the screen size, the viewport's
// window orientation, the view bounds of rotated views, the cull bounds and
// the display reset.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/State/Runner_Globals.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using GLTest::RendererSession;
using GLTest::RGBA;

// Checks the graphics device's global state in g_Device, once without a GL context and then
// against a live offscreen context from RendererSession. The Device fixture opens a 64 x 48
// session before each test, so every test body starts from an initialised device and reads results
// back as pixels or through glGet queries. Several tests change process-wide globals such as
// g_ClearByQuad, g_RenderTargetSign, g_3DMode and the perspective option, and set them back before
// returning, because later tests in the same process see the same values.
TEST(DeviceViewBounds, CoverTheViewAreaAndItsRotationTruncatingTowardZero)
{
    // One row per view area: position, size and angle in degrees going in, then the integer bounds
    // expected in g_Device.
    struct Case {
        float x, y, w, h, angle;
        int left, top, right, bottom;
    };
    // Rotated rows are boxed around the area's centre: at 30 degrees the half extent is (100 ×
    // 0.866 + 100 × 0.5) / 2 = 68.3, so 50 ± 68.3 gives -18.3 and 118.3, truncated to -18 and 118.
    const Case cases[] = {
        {0, 0, 640, 480, 0, 0, 0, 640, 480},         // trunc(-0.999) = 0, trunc(640.999) = 640
        {0, 0, 640, 480, 0.0005f, 0, 0, 640, 480},   // below 0.001 degrees: no rotation
        {0, 0, 100, 100, 45, -20, -20, 120, 120},    // -20.7 truncates to -20, not -21
        {10.5f, -5, 50, 20, 0, 9, -5, 61, 15},
        {0, 0, 100, 100, 30, -18, -18, 118, 118},    // extent 50 + 86.6 = 136.6
        {0, 0, 100, 100, -30, -18, -18, 118, 118},   // either direction
    };
    for (const Case& c : cases) {
        GR_View_SetBounds(c.x, c.y, c.w, c.h, c.angle);
        // Every check carries the size and angle in its message, because all rows fail on the same
        // source lines.
        EXPECT_EQ(g_Device.viewLeft, c.left) << c.w << "x" << c.h << " at " << c.angle;
        EXPECT_EQ(g_Device.viewTop, c.top) << c.w << "x" << c.h << " at " << c.angle;
        EXPECT_EQ(g_Device.viewRight, c.right) << c.w << "x" << c.h << " at " << c.angle;
        EXPECT_EQ(g_Device.viewBottom, c.bottom) << c.w << "x" << c.h << " at " << c.angle;
    }
}

// Without a context, GR_D3D_Init still returns true but leaves ready false, and each frame call
// returns false while still being counted.
TEST(DeviceWithoutContext, StartsButStaysNotReadyAndTheFrameCallsDoNothing)
{
    // No GL context on this thread: -headless and the frame-loop tests.
    g_Device = GRDeviceState{};
    // The device state and the call counters start from zero, so ready begins false and the counts
    // of 1 checked below come only from the calls made here.
    GR_Frame_Calls() = GRFrameCalls{};
    // The window gets the same 320 x 200 size as the device, and the view bounds below come out at
    // that size.
    GR_Window_InitSize(320, 200);
    EXPECT_TRUE(GR_D3D_Init(320, 200, 0));
    EXPECT_FALSE(g_Device.ready);
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(g_Device.inFrame);
    EXPECT_FALSE(End_Frame(true));
    EXPECT_FALSE(g_Device.present);
    EXPECT_EQ(GR_Frame_Calls().started, 1);
    EXPECT_EQ(GR_Frame_Calls().ended, 1);
    // The present counter reads 1 although the present flag stayed false: the call is counted even
    // when nothing is shown.
    EXPECT_EQ(GR_Frame_Calls().presented, 1);
    // The view area still gives bounds (sprite culling reads them).
    EXPECT_EQ(g_Device.viewRight, 320);
    EXPECT_EQ(g_Device.viewBottom, 200);
    GR_D3D_Clear(0xFFFFFFFF, 1.0f, 0, 7);  // nothing to clear, nothing happens
    GR_D3D_SetViewport(1, 2, 3, 4);
    // The viewport is not stored without a device, so its first entry stays -1.
    EXPECT_EQ(g_Device.viewport[0], -1) << "no viewport without a device";
    // Release and shutdown are called on a device that never became ready; the test passes only if
    // they return.
    GR_D3D_ReleaseResources();
    GR_D3D_Shutdown();
}

// Each test gets its own 64 x 48 offscreen GL session. SetUp stops the test with the session's
// error text if the session failed to start.
class Device : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    // The member is built when the fixture is constructed, before SetUp runs, so the context
    // already exists when SetUp checks it.
    RendererSession session{64, 48};
};

TEST_F(Device, StartUpLogsTheGLStringsAndLeavesAClearedTargetAndTheWindowView)
{
    GR_D3D_Shutdown();  // a second start-up on the same context
    std::string log;
    {
        // The capture lives only inside this block, so log holds just the console output of this
        // start-up.
        RunnerTest::ConsoleCapture capture;
        ASSERT_TRUE(GR_D3D_Init(64, 48, 8 | 16));
        log = capture.Text();
    }
    EXPECT_NE(log.find("OpenGL: version string "), std::string::npos) << log;
    EXPECT_NE(log.find("OpenGL: vendor string "), std::string::npos);
    EXPECT_NE(log.find("OpenGL GLSL: version string "), std::string::npos);
    EXPECT_EQ(log.find("VBOs supported"), std::string::npos) << "a desktop version string sets no flag";
    EXPECT_TRUE(g_Device.interpolate);
    EXPECT_TRUE(g_Device.keepAspect);
    EXPECT_GT(g_Device.maxTextureSize, 0);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, SS_MAGFILTER), 0u) << "interpolation option: linear";
    EXPECT_EQ(session.Pixel(10, 10), 0u) << "cleared to colour 0";
    EXPECT_EQ(g_Device.viewRight, 64);
    EXPECT_EQ(g_Device.viewBottom, 48);
    // The GL viewport is read back directly, to show that start-up applied the 64 x 48 size to GL
    // and not only to g_Device.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 48);
}

TEST_F(Device, AClearToAColourReadsBackExactly)
{
    // The colours differ in every byte, including alpha, so a swapped or dropped channel would
    // change what is read back.
    const uint32_t colours[] = {0x80402010u, 0xFF0000FFu, 0x00FFFFFFu, 0x7F7F7F7Fu};
    for (uint32_t colour : colours) {
        GR_D3D_Clear(colour, 1.0f, 0, 1);
        EXPECT_EQ(session.Pixel(0, 0), colour) << std::hex << colour;
        EXPECT_EQ(session.Pixel(63, 47), colour) << std::hex << colour;
    }
    // The clear restores the states it changed for itself.
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 1);
    // The clear runs with colour writes set to 1. Afterwards that state reads 1 again and stencil
    // reads 0, so the clear put back what it changed for itself.
    GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 1);
    EXPECT_EQ(session.Pixel(5, 5), 0xFF00FF00u) << "the colour mask is opened for the clear";
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE), 1u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_STENCILENABLE), 0u);
    // Flags 0 clears nothing.
    GR_D3D_Clear(0xFFFFFFFFu, 1.0f, 0, 0);
    // A clear with flags 0 leaves the earlier green in place.
    EXPECT_EQ(session.Pixel(5, 5), 0xFF00FF00u);
}

TEST_F(Device, AClearByQuadFillsTheViewportWithTheColourAndRestoresTheMatrices)
{
    // g_ClearByQuad makes the clear draw a quad over the viewport. It is a global, so it is reset
    // to false at the end.
    g_ClearByQuad = true;
    Matrix44 world;
    Matrix44_Identity(world);
    // A world translation of 5 is set, so the check on m[12] afterwards shows that the quad draw
    // put the world matrix back.
    world.m[12] = 5.0f;
    GR_Matrix_Set(MATRIX_WORLD, world);
    Matrix44 view = g_Matrices[MATRIX_VIEW];
    GR_D3D_Clear(RGBA(10, 20, 30, 255), 1.0f, 0, 1);
    EXPECT_EQ(session.Pixel(0, 0), RGBA(10, 20, 30, 255));
    EXPECT_EQ(session.Pixel(63, 47), RGBA(10, 20, 30, 255));
    EXPECT_EQ(g_Matrices[MATRIX_WORLD].m[12], 5.0f);
    EXPECT_EQ(g_Matrices[MATRIX_VIEW].m[13], view.m[13]);
    // Blending reads 1 after the quad clear, so the clear did not leave it off.
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHABLENDENABLE), 1u);
    g_ClearByQuad = false;
}

TEST_F(Device, ThePresentFlagIsRaisedByAShownFrameUntilTheNextFrameBegins)
{
    // The counter and parity are taken as they are now, not assumed to be zero.
    int frames = g_Device.frameCount;
    uint8_t parity = g_Device.frameParity;
    EXPECT_TRUE(Start_Frame());
    EXPECT_TRUE(g_Device.inFrame);
    EXPECT_FALSE(g_Device.present);
    EXPECT_EQ(g_Device.frameCount, frames + 1);
    // The parity flips between 0 and 1 with each started frame.
    EXPECT_EQ(g_Device.frameParity, parity ^ 1);
    GR_D3D_BeginScene();  // a second begin inside the frame is ignored
    EXPECT_EQ(g_Device.frameCount, frames + 1);
    EXPECT_TRUE(End_Frame(true));
    EXPECT_FALSE(g_Device.inFrame);
    EXPECT_TRUE(g_Device.present);
    // Starting the next frame is what lowers the flag again.
    EXPECT_TRUE(Start_Frame());
    EXPECT_FALSE(g_Device.present);
    EXPECT_TRUE(End_Frame(false));
    EXPECT_FALSE(g_Device.present) << "a frame that is not shown does not raise it";
}

TEST_F(Device, FrameEndDrawsThePendingBatchAndZeroesTheBatchCounter)
{
    Start_Frame();
    // A strip of four vertices covering the whole 64 x 48 target. It waits in the pending batch
    // until something flushes it.
    auto* v = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_STRIDE_COLOUR, 4));
    ASSERT_NE(v, nullptr);
    const uint32_t c = RGBA(0, 200, 0);
    v[0] = {0, 0, 0, c}, v[1] = {64, 0, 0, c}, v[2] = {0, 48, 0, c}, v[3] = {64, 48, 0, c};
    End_Frame(true);
    EXPECT_EQ(GR_Batch_BatchesDrawn(), 0);
    // The green shows in the target, so End_Frame drew the pending batch before it zeroed the
    // counter.
    EXPECT_EQ(session.Context().Pixel(30, 30), c) << "drawn before the frame ended";
}

TEST_F(Device, TheScreenSizeIsClampedToTheDisplayAndAnUnchangedSizeDoesNothing)
{
    // The display is the 64 x 48 window here.
    GR_D3D_SetScreenSize(100, 20);
    int w = 0, h = 0;
    GR_D3D_GetScreenSize(&w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(g_Device.viewport[2], 64);
    EXPECT_EQ(g_Device.viewBottom, 20);
    // A small viewport is set here so that any re-application of the screen size would show as a
    // change to viewport[2].
    GR_D3D_SetViewport(1, 1, 2, 2);
    GR_D3D_SetScreenSize(200, 20);  // clamps to the size it has
    EXPECT_EQ(g_Device.viewport[2], 2) << "nothing was set again";
}

TEST_F(Device, TheViewportCountsFromTheTopOfTheWindowButNotInsideATexture)
{
    // GL counts viewport y from the bottom. A top-left y of 8 with height 10 in a 48-high window
    // becomes 48 - 18 = 30, for both the viewport and the scissor box.
    GR_D3D_SetViewport(4, 8, 20, 10);
    GLint v[4], s[4];
    glGetIntegerv(GL_VIEWPORT, v);
    glGetIntegerv(GL_SCISSOR_BOX, s);
    EXPECT_EQ(v[1], 48 - (8 + 10));
    EXPECT_EQ(s[1], 48 - (8 + 10));
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[2], 20);
    // A sign of -1 passes y on unflipped, so it stays 8.
    g_RenderTargetSign = -1;
    GR_D3D_ApplyViewport(4, 8, 20, 10);
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[1], 8);
    // Set back to 1 so that the rest of the test and later tests draw to the window again.
    g_RenderTargetSign = 1;
    // Drawing lands in the viewport: room (0, 0) at its top left.
    GR_D3D_SetViewport(32, 16, 32, 32);
    // A 32 x 32 view area in a 32 x 32 viewport maps room pixels one to one, so room (0, 0) lands
    // at window pixel (32, 16).
    GR_D3D_SetViewArea(0, 0, 32, 32, 0);
    auto* q = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_STRIDE_COLOUR, 4));
    ASSERT_NE(q, nullptr);
    const uint32_t c = RGBA(255, 255, 0);
    q[0] = {0, 0, 0, c}, q[1] = {4, 0, 0, c}, q[2] = {0, 4, 0, c}, q[3] = {4, 4, 0, c};
    // (33, 17) is inside the 4 x 4 quad, which covers window x 32 to 35. Pixel 31 is left of the
    // viewport and 37 is right of the quad.
    EXPECT_EQ(session.Pixel(33, 17), c);
    EXPECT_EQ(session.Pixel(31, 17), 0u) << "left of the viewport";
    EXPECT_EQ(session.Pixel(37, 17), 0u) << "right of the quad";
}

TEST_F(Device, CullBoundsMapTheViewBoundsThroughTheInverseWorldMatrix)
{
    GR_D3D_SetViewArea(0, 0, 64, 48, 0);
    // The flag is cleared so that the translation below is the change that makes
    // GR_UpdateCullBounds recompute.
    g_Device.matricesChanged = false;
    // The inverse of a (10, 20) translation shifts the 64 x 48 view bounds by (-10, -20): 0 - 10 =
    // -10, 64 - 10 = 54 and 48 - 20 = 28.
    GR_Transform_SetTranslation(10, 20, 0);
    GR_UpdateCullBounds();
    EXPECT_EQ(g_Device.cullLeft, -10);
    EXPECT_EQ(g_Device.cullTop, -20);
    EXPECT_EQ(g_Device.cullRight, 54);
    EXPECT_EQ(g_Device.cullBottom, 28);
    // Not recomputed until a matrix changes again.
    g_Device.cullLeft = 999;
    GR_UpdateCullBounds();
    EXPECT_EQ(g_Device.cullLeft, 999);
    // Scaling by 2 replaces the translation. The inverse halves the bounds, 64 / 2 = 32 and 48 / 2
    // = 24, and left is back at 0.
    GR_Transform_SetScaling(2, 2, 1);
    GR_UpdateCullBounds();
    EXPECT_EQ(g_Device.cullLeft, 0);
    EXPECT_EQ(g_Device.cullRight, 32);
    EXPECT_EQ(g_Device.cullBottom, 24);
}

TEST_F(Device, ADisplayResetClearsTheTargetAndReappliesTheDefaults)
{
    // The target is filled with white first, so the reset's own clear shows as pixels going back
    // to 0.
    GR_D3D_Clear(0xFFFFFFFFu, 1.0f, 0, 1);
    // Blending is switched off so the test can see the reset turn it back on, both in the state
    // manager and in GL.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    GR_Batch_Flush();
    // The reset counter is read relative to its current value, because the counter is shared by
    // every test.
    int resets = GR_Frame_Calls().resets;
    EXPECT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(GR_Frame_Calls().resets, resets + 1);
    EXPECT_EQ(session.Pixel(3, 3), 0u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

// The view area keeps the matrices it built last: setting an area again
// gives the matrices of that area, never those of the one before, whichever
// of its inputs differs (position, size, angle, target orientation, 3D mode,
// perspective).
TEST_F(Device, EachViewAreaSetsItsOwnMatricesWhateverWasSetBefore)
{
    // The inputs of one view area, including the globals that the set helper changes before
    // calling GR_D3D_SetViewArea.
    struct Area {
        float x, y, w, h, angle;
        int sign;
        bool threeD, perspective;
    };
    // The baseline area. Each other row changes one or two of its inputs.
    const Area plain{0, 0, 640, 480, 0, 1, false, false};
    const Area areas[] = {
        plain,
        {8, 0, 640, 480, 0, 1, false, false},   {0, -8, 640, 480, 0, 1, false, false},
        {0, 0, 320, 480, 0, 1, false, false},   {0, 0, 640, 240, 0, 1, false, false},
        {0, 0, 640, 480, 30, 1, false, false},  {0, 0, 640, 480, 0, -1, false, false},
        {0, 0, 640, 480, 0, 1, true, false},    {0, 0, 640, 480, 0, 1, true, true},
        {0, 0, 640, 480, -0.0f, 1, false, false},
    };
    // The three globals that set changes are saved here and restored at the end of the test.
    const bool saved3D = g_3DMode, savedPerspective = g_RenderOptions.perspective;
    const int savedSign = g_RenderTargetSign;
    // Sets every input of one area, lets GR_D3D_SetViewArea build the matrices, and returns view
    // and projection as 32 floats so they can be compared exactly.
    auto set = [](const Area& a) {
        g_3DMode = a.threeD;
        g_RenderOptions.perspective = a.perspective;
        g_RenderTargetSign = a.sign;
        GR_D3D_SetViewArea(a.x, a.y, a.w, a.h, a.angle);
        Matrix44 view, projection;
        GR_Matrix_Get(MATRIX_VIEW, view);
        GR_Matrix_Get(MATRIX_PROJECTION, projection);
        std::vector<float> both(view.m, view.m + 16);
        both.insert(both.end(), projection.m, projection.m + 16);
        return both;
    };
    // Each area's matrices, built with a different area set just before.
    std::vector<std::vector<float>> fresh;
    // Before each area is measured, a different area is set first: the odd {1, 2, 3, 4, 5} area
    // when the row sits at the origin at 640 x 480, and plain otherwise.
    for (const Area& a : areas) {
        set(a.w == 640 && a.h == 480 && a.x == 0 ? Area{1, 2, 3, 4, 5, 1, false, false} : plain);
        fresh.push_back(set(a));
    }
    // Every ordered pair is tried: setting area j and then area i must give exactly the fresh
    // matrices of area i.
    for (size_t i = 0; i < std::size(areas); ++i) {
        for (size_t j = 0; j < std::size(areas); ++j) {
            set(areas[j]);
            EXPECT_EQ(set(areas[i]), fresh[i]) << "area " << i << " after area " << j;
        }
        // The first row is plain itself and the last is plain with an angle of -0.0, so both are
        // left out of the check that they differ from plain.
        if (i > 0 && i + 1 < std::size(areas)) {
            EXPECT_NE(fresh[i], fresh[0]) << "area " << i << " differs from the plain one";
        }
    }
    // The globals are restored so later tests see the values they had before.
    g_3DMode = saved3D;
    g_RenderOptions.perspective = savedPerspective;
    g_RenderTargetSign = savedSign;
}

}  // namespace
