// Draw colour and alpha, the colour helpers, the circle table, and the shapes
// as they come out in pixels on an offscreen GL context (read-back, origin at
// the top left).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using GLTest::RGBA;

// Tests the draw module: draw colour and alpha, the colour helpers and the circle precision
// without a context, then shapes and primitive lists drawn into a 64 x 64 offscreen target and
// read back as pixels with red in the low byte. The draw colour is one global shared by every draw
// call, so the fixtures reset it after each test. Shapes also clears to black first, so any pixel
// that is not black came from the test's own drawing. Primitive lists collect vertices between
// PrimitiveBegin and PrimitiveEnd, and each vertex keeps the draw colour that was current when it
// was added.
class DrawColour : public ::testing::Test {
protected:
    void TearDown() override { GR_Draw_ResetColour(); }
};

TEST_F(DrawColour, AlphaIsTruncatedToAByteAndSharedWithTheColour)
{
    struct Case {
        float alpha;
        int byte;
    };
    // Alpha is truncated, not rounded: 0.5 × 255 = 127.5 gives 127 and 0.999 × 255 = 254.7 gives
    // 254. Values outside 0 to 1 clamp, and NaN gives 0.
    const Case cases[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {1.5f, 255}, {-0.2f, 0}, {NAN, 0}, {0.999f, 254}};
    for (const Case& c : cases) {
        GR_Draw_SetColour(0x123456);
        GR_Draw_SetAlpha(c.alpha);
        EXPECT_EQ(GR_Draw_GetAlphaByte(), c.byte) << c.alpha;
        // The alpha byte becomes the top byte of the colour, above the 24-bit value.
        EXPECT_EQ(GR_Draw_GetColour(), 0x123456u | uint32_t(c.byte) << 24) << c.alpha;
        // GetAlpha scales the stored byte back, so 0.5 reads as the value for 127 rather than 0.5
        // itself.
        EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), float(c.byte) * 0.003921569f);
    }
    // A new colour keeps the alpha byte; its own top byte is dropped.
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_SetColour(0xFF00FF00);
    EXPECT_EQ(GR_Draw_GetColour(), 0x7F00FF00u);
    GR_Draw_SetColourRGBA(0x11, 0x22, 0x33, 1.0f);
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF112233u) << "b << 16 | g << 8 | r";
    GR_Draw_ResetColour();
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF000000u);
    EXPECT_EQ(GR_Draw_GetAlphaByte(), 255);
}

TEST_F(DrawColour, ColourHelpers)
{
    // Each channel keeps only its low byte, so 0x1FF becomes 0xFF, and the first argument ends up
    // in the low byte.
    EXPECT_EQ(GR_MakeColourRGB(0x1FF, 2, 3), 0x0302FFu) << "low byte of each";
    // The fourth argument becomes the top byte, and the first three follow it in order.
    EXPECT_EQ(GR_PackColour(1, 2, 3, 4), 0x04010203u);
    EXPECT_EQ(GR_ColourWithAlpha(0xAB123456, 0x80), 0x80123456u);
    EXPECT_EQ(GR_AlphaToByte(0.5f), 127u);
    // Per byte, to the nearest integer (127.5 to 128); the alpha byte is 0.
    EXPECT_EQ(GR_ColourLerp(0xFF000000, 0x0000FF, 0.5f), 0x000080u);
    EXPECT_EQ(GR_ColourLerp(0x102030, 0x302010, 0.0f), 0x102030u);
    EXPECT_EQ(GR_ColourLerp(0x102030, 0x302010, 1.0f), 0x302010u);
    // In the double version, 0.25 × 255 = 63.75 rounds to 64, which is 0x40 in each channel.
    EXPECT_EQ(GR_ColourLerpDouble(0x000000, 0xFFFFFF, 0.25), 0x404040u);
}

TEST(CircleTable, PrecisionIsAMultipleOfFourFrom4To64)
{
    // Requests are rounded down to a multiple of 4 and clamped to the range 4 to 64: 30 and 31
    // give 28, while 3 and -5 give 4.
    const std::pair<int, int> cases[] = {{3, 4}, {4, 4}, {-5, 4}, {30, 28}, {31, 28}, {64, 64}, {65, 64}, {100, 64}};
    for (const auto& [asked, given] : cases) {
        GR_Draw_SetCirclePrecision(asked);
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), given) << asked;
    }
    // InitCircleTable sets the precision to 24, here after it had been 64.
    GR_Draw_InitCircleTable();
    EXPECT_EQ(GR_Draw_GetCirclePrecision(), 24);
}

// --- In pixels ------------------------------------------------------------------------------------

class Shapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        // The circle precision goes back to 24 whatever an earlier test set.
        GR_Draw_InitCircleTable();
        GR_Draw_ResetColour();
        GR_Draw_Clear(0xFF000000);
    }
    void TearDown() override
    {
        GR_Draw_ResetColour();
        // TearDown runs before the session member is destroyed, so textures go while the context
        // is still there.
        GR_Texture_Shutdown();
    }
    uint32_t At(int x, int y) { return session.Pixel(x, y); }
    // The columns of row y whose pixel is `colour`.
    std::vector<int> Columns(int y, uint32_t colour)
    {
        std::vector<int> out;
        for (int x = 0; x < 64; ++x)
            if (At(x, y) == colour) out.push_back(x);
        return out;
    }

    // Declared before the session, so the capture exists before the session starts and catches its
    // output.
    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{64, 64};
};

// Read-back values, with red in the low byte. Draw colours put red in their low byte too, so
// SetColour(0x0000FF) reads back as kRed.
const uint32_t kRed = RGBA(255, 0, 0), kGreen = RGBA(0, 255, 0), kBlue = RGBA(0, 0, 255), kBlack = RGBA(0, 0, 0);

TEST_F(Shapes, AFilledRectangleCoversBothCornerPixels)
{
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Rectangle(20, 20, 10, 10, false);  // corners in either order
    std::vector<int> expected;
    // Columns 10 to 20 inclusive: both corner pixels are filled.
    for (int x = 10; x <= 20; ++x) expected.push_back(x);
    EXPECT_EQ(Columns(15, kRed), expected) << "x 10 to 20; 21 is the quad's edge, not a pixel";
    EXPECT_EQ(At(15, 9), kBlack);
    EXPECT_EQ(At(15, 10), kRed);
    EXPECT_EQ(At(15, 20), kRed);
    EXPECT_EQ(At(15, 21), kBlack);
}

TEST_F(Shapes, AnOutlineRunsThroughTheEdgePixelsAndSetsItsCorners)
{
    GR_Draw_SetColour(0x00FF00);
    GR_Draw_Rectangle(10, 10, 20, 20, true);
    // The four corners and the four edge midpoints of the 10 to 20 square.
    for (auto [x, y] : {std::pair{10, 10}, {20, 10}, {20, 20}, {10, 20}, {15, 10}, {10, 15}, {20, 15}, {15, 20}})
        EXPECT_EQ(At(x, y), kGreen) << x << "," << y;
    EXPECT_EQ(At(15, 15), kBlack) << "inside";
    EXPECT_EQ(At(21, 15), kBlack);
    EXPECT_EQ(At(9, 15), kBlack);
}

TEST_F(Shapes, ColouredRectanglesBlendTheirCornersAndReachThePixelPastAWholeEdge)
{
    // The first two colours are red and sit at the top; the last two are green and sit at the
    // bottom.
    GR_Draw_RectangleColour(10, 10, 20, 20, 0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, false);
    EXPECT_GE(At(10, 10) & 0xFF, 240u) << "red at the top";
    EXPECT_LE(At(10, 10) >> 8 & 0xFF, 15u);
    EXPECT_EQ(At(21, 15), kBlack);
    const uint32_t middle = At(15, 15);
    EXPECT_GT(middle & 0xFF, 0u) << "red fades out downward";
    EXPECT_GT(middle >> 8 & 0xFF, 0u) << "green fades in";
    // Row 20 has the same colour up to column 20 and no further, so the last row and column are
    // both covered.
    EXPECT_EQ(Columns(20, At(15, 20)).back(), 20) << "the last row and column are covered";
}

TEST_F(Shapes, AlphaBlendsOverWhatIsThere)
{
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_Rectangle(0, 0, 10, 10, false);
    const uint32_t p = At(5, 5);
    // Half-alpha red over black gives about 127 in red. The check allows one step either way for
    // the blender's rounding.
    EXPECT_NEAR(int(p & 0xFF), 127, 1);
    EXPECT_EQ(p >> 8 & 0xFFFF, 0u);
}

TEST_F(Shapes, CirclesFillTheirDiskAndOutlinesOnlyTheirRim)
{
    GR_Draw_SetColour(0xFF0000);
    // For radius 8 around (20, 20), (26, 20) is 6 out and inside, while (30, 20) and (20, 30) are
    // 10 out and outside.
    GR_Draw_Circle(20, 20, 8, false);
    EXPECT_EQ(At(20, 20), kBlue);
    EXPECT_EQ(At(26, 20), kBlue);
    EXPECT_EQ(At(30, 20), kBlack);
    EXPECT_EQ(At(20, 30), kBlack);
    GR_Draw_Circle(45, 45, 8, true);
    EXPECT_EQ(At(45, 45), kBlack) << "an outline leaves the middle";
    // The rim at angle 0 is at 45 + 8 = 53, and 52 is accepted for rasterisation.
    EXPECT_TRUE(At(53, 45) == kBlue || At(52, 45) == kBlue) << "the rim at angle 0";
    // The box runs from (2, 40) to (30, 60), so (16, 50) is its centre and (3, 50) lies next to
    // its left rim.
    GR_Draw_EllipseColour(2, 40, 30, 60, 0x0000FF, 0x00FF00, false);
    EXPECT_GE(At(16, 50) & 0xFF, 200u) << "the centre colour in the middle";
    EXPECT_GE(At(3, 50) >> 8 & 0xFF, 150u) << "the edge colour at the rim";
}

TEST_F(Shapes, ZeroLengthThickLinesAndArrowsDrawNothing)
{
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_LineWidth(30, 30, 30, 30, 10);
    GR_Draw_Arrow(30, 30, 30, 30, 10);
    EXPECT_EQ(At(30, 30), kBlack);
    // A 6-wide line about y 30 covers rows 27 to 32, so 28 is inside and 33 is outside.
    GR_Draw_LineWidth(10, 30, 50, 30, 6);
    EXPECT_EQ(At(30, 28), RGBA(255, 255, 255));
    EXPECT_EQ(At(30, 33), kBlack);
    GR_Draw_Arrow(10, 50, 50, 50, 100);  // the head is as long as the line at most
    EXPECT_EQ(At(20, 50), RGBA(255, 255, 255));
}

TEST_F(Shapes, HealthBarsShrinkAlongTheirDirectionAndAmountZeroDrawsOnlyTheBack)
{
    // The sixth argument is the back colour, drawn alone at amount 0 when the back is shown.
    GR_Draw_HealthBar(0, 0, 40, 8, 0, 0xFF0000, 0x0000FF, 0x00FFFF, 0x00FF00, 0, true, false);
    EXPECT_EQ(At(20, 4), kBlue) << "the back";
    // Colours run from 0x0000FF at amount 0, through 0x00FFFF, to 0x00FF00 at 100. At 50 the bar
    // shows the middle colour and fills half of the 40-pixel width.
    GR_Draw_HealthBar(0, 20, 40, 28, 50, 0xFF0000, 0x0000FF, 0x00FFFF, 0x00FF00, 0, false, false);
    EXPECT_EQ(At(10, 24), RGBA(255, 255, 0)) << "half way: the middle colour";
    EXPECT_EQ(At(30, 24), kBlack) << "left to right, half the width";
    GR_Draw_HealthBar(0, 40, 40, 48, 100, 0, 0x0000FF, 0x00FFFF, 0x00FF00, 1, false, false);
    EXPECT_EQ(At(2, 44), kGreen) << "full: the maximum colour";
    // Direction 3 fills from the bottom: 25% of the 60-pixel height, so y 55 is filled and y 10 is
    // not.
    GR_Draw_HealthBar(50, 0, 60, 60, 25, 0, 0x0000FF, 0x00FFFF, 0x00FF00, 3, false, false);
    EXPECT_EQ(At(55, 55), At(55, 50)) << "bottom to top";
    EXPECT_EQ(At(55, 10), kBlack);
}

TEST_F(Shapes, ButtonsShadeTheirEdgesAndFillTheirFace)
{
    GR_Draw_SetColour(0x0000FF);
    // A raised button over a red face has a white top-left edge and a grey bottom-right edge.
    GR_Draw_Button(10, 10, 40, 40, true);
    EXPECT_EQ(At(11, 11), RGBA(255, 255, 255)) << "raised: the top left is light";
    EXPECT_EQ(At(39, 39), RGBA(128, 128, 128)) << "and the bottom right dark";
    EXPECT_EQ(At(25, 25), kRed) << "the face";
    GR_Draw_Button(10, 10, 40, 40, false);
    EXPECT_EQ(At(11, 11), RGBA(128, 128, 128)) << "pressed: the other way round";
}

TEST_F(Shapes, ClearFillsTheTargetWithTheColour)
{
    GR_Draw_ClearAlpha(0x00FF00, 1.0f);
    EXPECT_EQ(At(0, 0), kGreen);
    EXPECT_EQ(At(63, 63), kGreen);
}

// --- Free-form primitives -------------------------------------------------------------------------

TEST_F(Shapes, PrimitiveListsKeepAtMost1001Vertices)
{
    // Texture -1 draws the list untextured.
    GR_Draw_PrimitiveBegin(PR_POINTLIST, -1);
    // 1005 vertices are offered, and the list keeps only the first 1001.
    for (int i = 0; i < 1005; ++i) GR_Draw_PrimitiveVertex(float(i % 60), 1.5f);
    EXPECT_EQ(GR_Draw_PrimitiveCount(), 1001) << "the 1002nd vertex and later are dropped";
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, -1);
    EXPECT_EQ(GR_Draw_PrimitiveCount(), 0) << "begin empties the list";
}

TEST_F(Shapes, OnlyWholePrimitivesOfAListAreDrawn)
{
    // A line list of three vertices draws one line; the odd vertex must not
    // pair with the first vertex of the next list in the same batch.
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_PrimitiveBegin(PR_LINELIST, -1);
    GR_Draw_PrimitiveVertex(0.5f, 2.5f);
    GR_Draw_PrimitiveVertex(63.5f, 2.5f);
    GR_Draw_PrimitiveVertex(0.5f, 40.5f);
    GR_Draw_PrimitiveEnd();
    GR_Draw_PrimitiveBegin(PR_LINELIST, -1);
    GR_Draw_PrimitiveVertex(0.5f, 50.5f);
    GR_Draw_PrimitiveVertex(63.5f, 50.5f);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(At(32, 2), RGBA(255, 255, 255));
    EXPECT_EQ(At(32, 50), RGBA(255, 255, 255));
    // (0, 45) lies on the line a stray pairing of (0.5, 40.5) with (0.5, 50.5) would draw, so
    // black shows that no such line was drawn.
    EXPECT_EQ(At(0, 45), kBlack);

    // Too few vertices for one primitive draw nothing.
    GR_Draw_PrimitiveBegin(PR_TRIANGLESTRIP, -1);
    // A strip needs at least three vertices, so two draw nothing.
    GR_Draw_PrimitiveVertex(10, 10);
    GR_Draw_PrimitiveVertex(20, 10);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(At(12, 11), kBlack);
}

TEST_F(Shapes, ColouredAndTexturedVertices)
{
    const uint32_t pixels[4] = {RGBA(255, 0, 0), RGBA(0, 255, 0), RGBA(0, 0, 255), RGBA(255, 255, 255)};
    // A 2 x 2 texture of red, green, blue and white. The last argument is the pixel data's size in
    // bytes: 2 × 2 × 4 = 16.
    const int texture = GR_Texture_CreateFromPixels(2, 2, pixels, 16);
    ASSERT_GE(texture, 0);
    GR_Draw_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
    GR_Draw_PrimitiveVertexTexture(0, 0, 0, 0);
    GR_Draw_PrimitiveVertexTexture(32, 0, 1, 0);
    GR_Draw_PrimitiveVertexTexture(0, 32, 0, 1);
    GR_Draw_PrimitiveVertexTexture(32, 32, 1, 1);
    GR_Draw_PrimitiveEnd();
    GR_Draw_SetColour(0xFFFFFF);  // the vertices keep the colour they were given
    EXPECT_EQ(At(4, 4), kBlack) << "the draw colour was black when the vertices were made";

    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
    GR_Draw_PrimitiveVertexTexture(0, 0, 0, 0);
    GR_Draw_PrimitiveVertexTexture(32, 0, 1, 0);
    GR_Draw_PrimitiveVertexTexture(0, 32, 0, 1);
    GR_Draw_PrimitiveVertexTexture(32, 32, 1, 1);
    GR_Draw_PrimitiveEnd();
    // White vertices show each texel as it is, so the quad's quarters are red, green and blue,
    // with white in the fourth.
    EXPECT_EQ(At(4, 4), kRed);
    EXPECT_EQ(At(28, 4), kGreen);
    EXPECT_EQ(At(4, 28), kBlue);

    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, -1);
    // Per-vertex colours are used in place of the draw colour.
    GR_Draw_PrimitiveVertexColour(40, 40, 0x00FF00, 1.0f);
    GR_Draw_PrimitiveVertexColour(63, 40, 0x00FF00, 1.0f);
    GR_Draw_PrimitiveVertexColour(40, 63, 0x00FF00, 1.0f);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(At(42, 42), kGreen);
}

TEST_F(Shapes, APageEntryMapsTextureCoordinatesIntoItsRectangle)
{
    uint32_t pixels[4 * 4];
    for (uint32_t& p : pixels) p = RGBA(255, 0, 0);
    // The bottom-right 2 x 2 of the 4 x 4 page is blue and the rest is red.
    pixels[2 * 4 + 2] = pixels[2 * 4 + 3] = pixels[3 * 4 + 2] = pixels[3 * 4 + 3] = RGBA(0, 0, 255);
    const int texture = GR_Texture_CreateFromPixels(4, 4, pixels, 64);
    ASSERT_GE(texture, 0);
    // The bottom-right 2 x 2 of the page.
    QKTPageEntry entry{2, 2, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(texture)};
    // The entry is registered before its address is passed as a texture value, and unregistered at
    // the end; the next test shows unregistered addresses are rejected.
    GR_TPageEntry_Register(&entry);
    GR_Draw_SetColour(0xFFFFFF);
    // Texture coordinates 0 to 1 are mapped into the entry's 2 x 2 rectangle, so the whole quad
    // comes out blue.
    GR_Draw_PrimitiveBegin(PR_TRIANGLESTRIP, reinterpret_cast<intptr_t>(&entry));
    GR_Draw_PrimitiveVertexTexture(0, 0, 0, 0);
    GR_Draw_PrimitiveVertexTexture(32, 0, 1, 0);
    GR_Draw_PrimitiveVertexTexture(0, 32, 0, 1);
    GR_Draw_PrimitiveVertexTexture(32, 32, 1, 1);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(At(4, 4), kBlue);
    EXPECT_EQ(At(28, 28), kBlue);
    GR_TPageEntry_Unregister(&entry);
}

TEST(PrimitiveTexture, AValueThatIsNeitherATextureNorALiveEntryIsReportedNotFollowed)
{
    // Addresses that were never handed out as page entries (they point at
    // nothing the runner made) and ids that name no texture: a fatal error,
    // and nothing is read through them.
    const intptr_t bad[] = {intptr_t(0x7fff00001234), 17, -2};
    for (intptr_t value : bad) {
        // The runner state is reset for each value, because each fatal error ends the game.
        RunnerTest::ResetRunnerState();
        // Errors are not shown; the message is instead looked for in the captured console text.
        g_ShowErrors = false;
        RunnerTest::ConsoleCapture console;
        GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, value);
        EXPECT_NE(console.Text().find("FATAL ERROR"), std::string::npos) << value;
        EXPECT_NE(console.Text().find("Illegal texture supplied."), std::string::npos) << value;
        EXPECT_EQ(New_Room, ROOM_CHANGE_STOP_RUN) << "the game is ending";
        g_ErrorEnding = false;
    }
    RunnerTest::ResetRunnerState();
}

// --- The shape log --------------------------------------------------------------------------------

TEST(ShapeLog, RecordsWhatWasAskedWithTheVertexColour)
{
    std::vector<GRDrawShape> log;
    // While a shape log is set, each draw call appends its shape with the colour given to its
    // vertices.
    GR_Draw_SetShapeLog(&log);
    GR_Draw_SetColour(0x102030);
    GR_Draw_Line(1, 2, 3, 4);
    GR_Draw_TriangleColour(1, 2, 3, 4, 5, 6, 0xAA, 0xBB, 0xCC, true);
    GR_Draw_Circle(10, 10, 5, false);
    GR_Draw_Rectangle(1, 1, 2, 2, true);
    // The log is cleared before the point is drawn, so the point is not recorded and the log has
    // four entries.
    GR_Draw_SetShapeLog(nullptr);
    GR_Draw_Point(0, 0);
    GR_Draw_ResetColour();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].kind, GRDrawShape::LINE);
    EXPECT_EQ(log[0].v[3], 4.0f);
    EXPECT_EQ(log[0].colour, 0xFF102030u);
    EXPECT_EQ(log[1].kind, GRDrawShape::TRIANGLE);
    EXPECT_TRUE(log[1].outline);
    // A triangle with its own colours records the first of them, 0xAA, with the full alpha byte.
    EXPECT_EQ(log[1].colour, 0xFF0000AAu);
    EXPECT_EQ(log[2].kind, GRDrawShape::ELLIPSE);
    // A circle of radius 5 at (10, 10) is recorded as its box, from 5 to 15.
    EXPECT_EQ(log[2].v[0], 5.0f) << "a circle as the box of its ellipse";
    EXPECT_EQ(log[2].v[2], 15.0f);
    EXPECT_EQ(log[3].kind, GRDrawShape::RECTANGLE);
}

}  // namespace
