// The compiled-in image table, the frame timing (markers, rates, the rate
// line and the bar), overlay text, window space, the debug panel and its tap
// sequences.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/GR_Debug.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/IO/IO_Input.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/Support_Various.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using GLTest::RGBA;

// Tests the debug overlay: the compiled-in image table, frame timing statistics and markers, the
// overlay text drawer, window-space drawing, and the debug panel with its tap gestures. Timing
// runs on a fake clock. TestNow and TestAdvance are handed to Clock_SetTestSource, and Frame moves
// g_now by a chosen number of microseconds between start and end, so the rates come out exact.
// Drawing checks either read pixels back from a RendererSession or catch each overlay draw in a
// GRDebugCall log installed with GR_Debug_SetCallLog. The fixtures reset the display flags, the
// taps, the clock source and the mouse state in both SetUp and TearDown, because all of these are
// process globals.
uint32_t U32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// --- The image table ------------------------------------------------------------------------------

class ImageTable : public ::testing::Test {
protected:
    // The table is initialised before every test, so each test starts from the same entries.
    void SetUp() override { BuiltinImages_Init(g_BuiltinImageTable); }
};

TEST_F(ImageTable, SeventeenEntriesOf380106BytesOnAligned128ByteBoundaries)
{
    // The first 32-bit word of the table holds the entry count, 17.
    EXPECT_EQ(U32(g_BuiltinImageTable), 17u);
    // The total is the sum of all entry sizes: 15 × 16400 = 246000, plus 131088, plus 3018, gives
    // 380106.
    EXPECT_EQ(BuiltinImages_GetTotalSize(), 15u * 16400u + 131088u + 3018u);
    EXPECT_EQ(BuiltinImages_GetTotalSize(), 380106u);
    for (int n = 0; n < 15; ++n) EXPECT_EQ(BuiltinImages_GetSize(n), 16400u) << n;
    EXPECT_EQ(BuiltinImages_GetSize(15), 131088u);
    EXPECT_EQ(BuiltinImages_GetSize(16), 3018u);
    // Index 17 and index -1 are out of range and give size 0. Index 17 also gives a null data
    // pointer.
    EXPECT_EQ(BuiltinImages_GetSize(17), 0u);
    EXPECT_EQ(BuiltinImages_GetData(17), nullptr);
    EXPECT_EQ(BuiltinImages_GetSize(-1), 0u);
    // The data of the first entry starts 256 bytes into the table.
    EXPECT_EQ(BuiltinImages_GetData(0) - g_BuiltinImageTable, 256);
    // Every entry starts at an offset that is a multiple of 128, and none begins before the end of
    // the entry before it.
    for (int n = 0; n < 17; ++n) {
        const ptrdiff_t offset = BuiltinImages_GetData(n) - g_BuiltinImageTable;
        EXPECT_EQ(offset % 128, 0) << n;
        if (n > 0) {
            EXPECT_GE(BuiltinImages_GetData(n), BuiltinImages_GetData(n - 1) + BuiltinImages_GetSize(n - 1));
        }
    }
    // Contains is a half-open range over the table's bytes: offset 380105 is the last byte inside,
    // and 380106 is one past the end.
    EXPECT_TRUE(BuiltinImages_Contains(g_BuiltinImageTable));
    EXPECT_TRUE(BuiltinImages_Contains(g_BuiltinImageTable + 380105));
    EXPECT_FALSE(BuiltinImages_Contains(g_BuiltinImageTable + 380106));
    EXPECT_FALSE(BuiltinImages_Contains(g_BuiltinImageTable - 1));
}

TEST_F(ImageTable, RawEntriesAndThePng)
{
    // Entries 0 to 15 each start with a 16-byte header: the tag "RAW ", width, height, and a
    // format word of 0. Entry 15 is 256 x 128 and the others are 64 x 64.
    for (int n = 0; n <= 15; ++n) {
        const uint8_t* d = BuiltinImages_GetData(n);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 4), "RAW ") << n;
        EXPECT_EQ(U32(d + 4), n == 15 ? 256u : 64u) << n;
        EXPECT_EQ(U32(d + 8), n == 15 ? 128u : 64u) << n;
        EXPECT_EQ(U32(d + 12), 0u) << "32-bit RGBA";
    }
    // Every particle shape has something to show.
    for (int n = 1; n <= 14; ++n) {
        // The pixels follow the 16-byte header. The alpha byte is the fourth byte of each 4-byte
        // pixel, and shape numbers in the messages run from 0.
        const uint8_t* pixels = BuiltinImages_GetData(n) + 16;
        int lit = 0;
        for (int i = 0; i < 64 * 64; ++i) lit += pixels[4 * i + 3] != 0;
        EXPECT_GT(lit, 0) << "shape " << n - 1;
    }
    int width = 0, height = 0;
    uint8_t* png = DecodePNG(BuiltinImages_GetData(16), BuiltinImages_GetSize(16), &width, &height, true);
    EXPECT_NE(png, nullptr);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    DecodePNG_Free();
}

TEST_F(ImageTable, TheGlyphTableMatchesTheSheet)
{
    // The font sheet is read past its 16-byte header as a 256 x 128 image of 4-byte pixels.
    const uint8_t* sheet = BuiltinImages_GetData(BUILTIN_IMAGE_OVERLAY_FONT) + 16;
    // Returns the alpha at (x, y), or 0 outside the sheet, so the ring checks can step one pixel
    // past any edge of the sheet.
    auto alpha = [&](int x, int y) { return x < 0 || y < 0 || x >= 256 || y >= 128 ? 0 : sheet[(y * 256 + x) * 4 + 3]; };
    for (int ch = OVERLAY_FONT_FIRST; ch <= OVERLAY_FONT_LAST; ++ch) {
        // Each character has four bytes in g_OverlayFontGlyphs, indexed from OVERLAY_FONT_FIRST:
        // x, y, width and height on the sheet.
        const uint8_t* g = g_OverlayFontGlyphs + 4 * (ch - OVERLAY_FONT_FIRST);
        const int x = g[0], y = g[1], w = g[2], h = g[3];
        ASSERT_LE(x + w, 256) << ch;
        ASSERT_LE(y + h, 128) << ch;
        // '@' is 13 pixels high and every other glyph is 15.
        EXPECT_EQ(h, ch == '@' ? 13 : 15) << ch;
        int lit = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) lit += alpha(x + i, y + j) != 0;
        // The space glyph must be fully transparent, and every other glyph must have at least one
        // lit pixel.
        if (ch == ' ') {
            EXPECT_EQ(lit, 0);
        } else {
            EXPECT_GT(lit, 0) << ch;
        }
        // Half a pixel around a glyph is sampled with it: the ring around
        // its rectangle is empty, so no neighbour shows through.
        for (int i = -1; i <= w; ++i) EXPECT_EQ(alpha(x + i, y - 1) | alpha(x + i, y + h), 0) << ch;
        for (int j = -1; j <= h; ++j) EXPECT_EQ(alpha(x - 1, y + j) | alpha(x + w, y + j), 0) << ch;
        EXPECT_EQ(alpha(x + w - 1, y + 7), 0) << "the last column is the gap to the next glyph: " << ch;
    }
}

// --- Timing ----------------------------------------------------------------------------------------

int64_t g_now = 1000000;
// TestNow returns g_now and TestAdvance moves it forward, so time moves only when g_now is changed
// or the advance callback is called.
int64_t TestNow() { return g_now; }
void TestAdvance(int64_t n) { g_now += n; }

class Timing : public ::testing::Test {
protected:
    // presentTime is zeroed because the rate line measures from the previous presentation. The
    // call log catches the overlay's text and rectangle draws.
    void SetUp() override
    {
        Clock_SetTestSource(TestNow, TestAdvance);
        GR_Timing_ResetStatistics();
        DebugDisplayFlags = 0;
        g_Device.presentTime = 0;
        GR_Debug_SetCallLog(&log);
    }
    // The clock source goes back to null so later tests use the real clock, and the statistics are
    // reset after that so nothing measured here carries over.
    void TearDown() override
    {
        GR_Debug_SetCallLog(nullptr);
        DebugDisplayFlags = 0;
        Clock_SetTestSource(nullptr, nullptr);
        GR_Timing_ResetStatistics();
    }
    // One frame of `micros` microseconds.
    void Frame(int64_t micros)
    {
        GR_Timing_StartFrame();
        g_now += micros;
        GR_Timing_EndFrame();
    }
    std::vector<GRDebugCall> log;
};

TEST_F(Timing, TheFirst101FramesLeaveTheRunningRatesAlone)
{
    // 101 frames alternating 40,000 and 10,000 microseconds, that is 25 and 100 frames per second.
    // Min and max keep their starting values INT32_MAX and INT32_MIN throughout.
    for (int i = 0; i < 101; ++i) Frame(i % 2 ? 10000 : 40000);
    EXPECT_EQ(GR_Timing_GetFrameCounter(), 101);
    EXPECT_EQ(GR_Timing_GetMinRate(), INT32_MAX);
    EXPECT_EQ(GR_Timing_GetMaxRate(), INT32_MIN);
    EXPECT_EQ(GR_Timing_GetAverageRate(), 30);
    Frame(20000);  // frame 102: 50 frames per second
    EXPECT_EQ(GR_Timing_GetMinRate(), 50);
    EXPECT_EQ(GR_Timing_GetMaxRate(), 50);
    EXPECT_EQ(GR_Timing_GetAverageRate(), 40) << "(30 + 50) / 2";
    // A 10,000-microsecond frame is 100 per second. The max rises to 100, and the average becomes
    // (40 + 100) / 2 = 70.
    Frame(10000);
    EXPECT_EQ(GR_Timing_GetMinRate(), 50);
    EXPECT_EQ(GR_Timing_GetMaxRate(), 100);
    EXPECT_EQ(GR_Timing_GetAverageRate(), 70);
    Frame(0);  // no time at all still gives a number
    // A frame of zero length reads as 1,000,000 per second, the same rate as a frame of one
    // microsecond.
    EXPECT_EQ(GR_Timing_GetRate(), 1000000.0f);
}

TEST_F(Timing, TheRateLineCountsThePresentationAndPrintsTheCounters)
{
    // Flag 2, the FPS entry of the panel menu, turns on one logged text call per frame end.
    DebugDisplayFlags = 2;
    Frame(16667);
    ASSERT_EQ(log.size(), 1u);
    // The integer rate (16,667 us: 59.998 truncated), two tabs, then the
    // texture switches and batches of the frame in brackets.
    EXPECT_TRUE(std::regex_match(log[0].text, std::regex("59fps\t\t\\([0-9]+\\)\\([0-9]+\\)"))) << log[0].text;
    EXPECT_EQ(log[0].x, 0.0f);
    EXPECT_EQ(log[0].y, 0.0f);
    // The rate line is drawn at the window's top-left corner, with a black outline and white text.
    EXPECT_EQ(log[0].outlineColour, 0xFF000000u);
    EXPECT_EQ(log[0].colour, 0xFFFFFFFFu);
    log.clear();
    g_Device.presentTime = 3333;  // the previous presentation: 20,000 in all
    // The span now counts from presentTime. At 20,000 microseconds in all, 1,000,000 / 20,000 =
    // 50.
    Frame(16667);
    EXPECT_EQ(log.at(0).text.substr(0, 6), "50fps\t");
    log.clear();
    DebugDisplayFlags = 0;
    Frame(16667);
    EXPECT_TRUE(log.empty()) << "nothing without the flag";
}

TEST_F(Timing, MarkersNestAndAreBoundedPerFrame)
{
    // Starting the frame opens the Total marker at index 0, so markers begun afterwards are stored
    // at indices 1 and 2 inside it.
    GR_Timing_StartFrame();
    g_now += 100;
    GR_Timing_Begin(0xFF0000FFu, "Update");
    g_now += 50;
    GR_Timing_Begin(0x00FFFF00u, "Text");
    g_now += 10;
    GR_Timing_End();
    g_now += 40;
    GR_Timing_End();
    GR_Timing_End();  // "Total"
    GR_Timing_End();  // nothing open: nothing happens
    ASSERT_EQ(GR_Timing_MarkerCount(), 3);
    const GRTimingMarker* total = GR_Timing_GetMarker(0);
    const GRTimingMarker* update = GR_Timing_GetMarker(1);
    const GRTimingMarker* text = GR_Timing_GetMarker(2);
    EXPECT_STREQ(total->label, "Total");
    // Total has a fixed colour, and its span is the 200 microseconds advanced in all: 100 + 50 +
    // 10 + 40.
    EXPECT_EQ(total->colour, 0xFF000080u);
    EXPECT_EQ(total->end - total->start, 200);
    // Update began 100 microseconds into the frame and spans 50 + 10 + 40 = 100.
    EXPECT_EQ(update->start - GR_Timing_FrameStart(), 100);
    EXPECT_EQ(update->end - update->start, 100);
    EXPECT_EQ(text->end - text->start, 10);

    // At most 1024 markers; a dropped open does not close an outer marker.
    GR_Timing_StartFrame();
    // 1100 opens on top of Total fill the 1024 slots with 1023 of them, and the other 77 are
    // dropped.
    for (int i = 0; i < 1100; ++i) GR_Timing_Begin(0, "m");
    EXPECT_EQ(GR_Timing_MarkerCount(), 1024);
    g_now += 5;
    // The first 77 closes match the 77 dropped opens and close nothing, so marker 1023 is still
    // open.
    for (int i = 0; i < 1100 - 1023; ++i) GR_Timing_End();
    EXPECT_EQ(GR_Timing_GetMarker(1023)->end, GR_Timing_GetMarker(1023)->start) << "still open";
    GR_Timing_End();
    EXPECT_EQ(GR_Timing_GetMarker(1023)->end - GR_Timing_GetMarker(1023)->start, 5);
    GR_Timing_EndFrame();

    // A marker with no frame started starts one.
    GR_Timing_Begin(0, "lazy");
    EXPECT_EQ(GR_Timing_MarkerCount(), 2);
    EXPECT_STREQ(GR_Timing_GetMarker(0)->label, "Total");
}

// --- Overlay text ----------------------------------------------------------------------------------

TEST(OverlayText, TabsMoveToTheNextMultipleOf64AndUnknownCharactersAreSkipped)
{
    // From pen x 70 a tab moves to 128, the next multiple of 64, so the advance returned is 58.
    // From exactly 64 the tab moves nothing.
    EXPECT_EQ(GR_Debug_DrawString(70, 0, 1, 1, 0xFFFFFFFF, "\t", INT_MAX), 128.0f - 70.0f);
    EXPECT_EQ(GR_Debug_DrawString(64, 0, 1, 1, 0xFFFFFFFF, "\t", INT_MAX), 0.0f);
    EXPECT_EQ(GR_Debug_DrawString(64.7f, 0, 1, 1, 0xFFFFFFFF, "\t", INT_MAX), 0.0f) << "the pen starts truncated";
    const float a = float(GR_Debug_TextWidth("A", INT_MAX));
    // Character 1 is skipped entirely, while 0x7F is drawn and advances by its own width.
    EXPECT_EQ(GR_Debug_DrawString(0, 0, 1, 1, 0xFFFFFFFF, "A\x01\x7F" "A", INT_MAX),
              2 * a + float(GR_Debug_TextWidth("\x7F", 1)))
        << "character 1 neither draws nor advances";
    EXPECT_EQ(GR_Debug_DrawString(0, 0, 2, 1, 0xFFFFFFFF, "A", INT_MAX), 2 * a) << "x scale";
    EXPECT_EQ(GR_Debug_DrawString(0, 0, 1, 1, 0xFFFFFFFF, "AAAA", 2), 2 * a) << "the character limit";
    EXPECT_EQ(GR_Debug_TextWidth("A\xC8" "A", INT_MAX), int(2 * a)) << "200 is outside 32..136";
    EXPECT_EQ(GR_Debug_TextWidth("AAA", 1), int(a));
    // A null string has width 0.
    EXPECT_EQ(GR_Debug_TextWidth(nullptr, 5), 0);
}

TEST(OverlayText, PrintfOutlinesItsTextAndCutsLongFormats)
{
    std::vector<GRDebugCall> log;
    GR_Debug_SetCallLog(&log);
    // Printf returns the width of the formatted text plus 2.
    EXPECT_EQ(GR_Debug_Printf(5, 6, 0xFF000000u, 0xFFFFFFFFu, "%d!", 42), GR_Debug_TextWidth("42!", INT_MAX) + 2);
    EXPECT_EQ(GR_Debug_Printf(5, 6, 0, 0, nullptr), 0);
    const std::string wide(3000, 'x');
    // A 3000-character result is cut to 2047 characters, as the last check shows.
    GR_Debug_Printf(0, 0, 0, 0, "%s", wide.c_str());
    GR_Debug_SetCallLog(nullptr);
    ASSERT_EQ(log.size(), 2u) << "a null format draws nothing";
    EXPECT_EQ(log[0].text, "42!");
    EXPECT_EQ(log[1].text.size(), 2047u);
}

// A 1024 x 40 session gives the timing bar a known width. The console capture is declared first,
// so it is built before the session and catches the session's output.
class OverlayPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        Clock_SetTestSource(TestNow, TestAdvance);
        DebugDisplayFlags = 0;
    }
    void TearDown() override
    {
        DebugDisplayFlags = 0;
        Clock_SetTestSource(nullptr, nullptr);
        // TearDown runs before the members are destroyed, so textures are shut down while the
        // session still exists.
        GR_Texture_Shutdown();
    }
    // The pixel's colour without its alpha.
    uint32_t Rgb(int x, int y) { return session.Pixel(x, y) & 0xFFFFFF; }
    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{1024, 40};
};

TEST_F(OverlayPixels, TheBarSpansTheScreenIn1Over15SecondWithLinesEvery60th)
{
    DebugDisplayFlags = 2;
    ASSERT_TRUE(Start_Frame());
    g_now += 33333;  // half the bar span
    ASSERT_TRUE(End_Frame(true));
    const uint32_t total = 0x000080, white = 0xFFFFFF;
    // The screen width stands for 66,667 microseconds, so 33,333 of them fill 1024 × 0.5 = 512
    // pixels. Pixel 510 is inside the Total bar and 513 is past it.
    EXPECT_EQ(Rgb(300, 15), total);
    EXPECT_EQ(Rgb(510, 15), total);
    EXPECT_NE(Rgb(513, 15), total) << "the first half only";
    EXPECT_EQ(Rgb(700, 15), 0u);
    EXPECT_EQ(Rgb(700, 9), 0u);
    // 1/15 second is four sixtieths, so the lines fall every 1024 / 4 = 256 pixels. The third line
    // is at 768, with one pixel of slack for rounding.
    EXPECT_TRUE(Rgb(768, 9) == white || Rgb(767, 9) == white) << "a line at 3/4";
    EXPECT_TRUE(Rgb(768, 15) == white || Rgb(767, 15) == white) << "over the bar";
    // The rate line's text is in the top left corner.
    bool text = false;
    // Scans the top-left 40 x 8 pixels for any white from the rate line's text.
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 8; ++y) text = text || Rgb(x, y) == white;
    EXPECT_TRUE(text);
}

TEST_F(OverlayPixels, WindowSpaceDrawsInWindowPixelsAndRestoresTheView)
{
    GR_D3D_SetViewArea(100, 50, 200, 20, 0);  // a 2D view elsewhere
    // The view and projection are saved so they can be compared byte for byte after window space
    // ends.
    Matrix44 view, projection;
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    GR_BeginWindowSpace();
    GR_Debug_FillRect(10, 5, 20, 10, 0xFF00FF00u);
    GR_EndWindowSpace();
    // The rectangle lands at window pixels (10, 5) to (29, 14) and ignores the 2D view set above:
    // 10 + 20 - 1 = 29 and 5 + 10 - 1 = 14.
    EXPECT_EQ(Rgb(10, 5), 0x00FF00u);
    EXPECT_EQ(Rgb(29, 14), 0x00FF00u);
    EXPECT_EQ(Rgb(30, 14), 0u);
    EXPECT_EQ(Rgb(10, 15), 0u);
    Matrix44 after;
    GR_Matrix_Get(MATRIX_VIEW, after);
    EXPECT_EQ(memcmp(&after, &view, sizeof after), 0);
    GR_Matrix_Get(MATRIX_PROJECTION, after);
    EXPECT_EQ(memcmp(&after, &projection, sizeof after), 0);
}

// --- The panel and its taps ------------------------------------------------------------------------

class Taps : public ::testing::Test {
protected:
    void SetUp() override
    {
        DebugDisplayFlags = 0;
        GR_Debug_ResetTaps();
        // On a 1000 x 1000 screen, each cell of the 10 x 10 tap grid is 100 pixels square.
        Screen(1000, 1000);
        memset(&IO_MouseState, 0, sizeof IO_MouseState);
    }
    void TearDown() override
    {
        DebugDisplayFlags = 0;
        GR_Debug_ResetTaps();
        ViewMap_ResetAll();
        memset(&IO_MouseState, 0, sizeof IO_MouseState);
    }
    void Screen(int w, int h)
    {
        // Sets both the screen size and the window size, and keeps the size for TapCell.
        SetScreenSize(w, h);
        GR_Window_InitSize(w, h);
        m_w = w, m_h = h;
    }
    // A release of the left button at (x, y), then the frame's tap check.
    void Tap(int x, int y)
    {
        // The release is raised for one check only and cleared after it, so the next check sees no
        // release.
        IO_MouseState.x[0] = x;
        IO_MouseState.y[0] = y;
        IO_MouseState.released[0] = 1;
        GR_Debug_CheckTapGesture();
        IO_MouseState.released[0] = 0;
    }
    // The middle of a cell of the 10 x 10 grid.
    void TapCell(int column, int row) { Tap(column * m_w / 10 + m_w / 20, row * m_h / 10 + m_h / 20); }
    int m_w = 0, m_h = 0;
};

TEST_F(Taps, TheShowSequenceOpensThePanel)
{
    // Seven cells in order: the four corners clockwise from the top left, the top left again, the
    // bottom right, then the middle.
    const int show[7][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 9}, {4, 4}};
    for (int i = 0; i < 6; ++i) TapCell(show[i][0], show[i][1]);
    EXPECT_EQ(GR_Debug_TapProgress(), 6);
    EXPECT_EQ(DebugDisplayFlags & 1, 0);
    Tap(5000, 5);  // outside the grid: ignored, the progress stays
    EXPECT_EQ(GR_Debug_TapProgress(), 6);
    GR_Debug_CheckTapGesture();  // no release this frame
    EXPECT_EQ(GR_Debug_TapProgress(), 6);
    TapCell(5, 5);  // within one cell of (4, 4)
    EXPECT_EQ(DebugDisplayFlags & 1, 1);
    // Completing the sequence sets flag 1 and puts the progress back to 0.
    EXPECT_EQ(GR_Debug_TapProgress(), 0);

    // A wrong tap starts again.
    DebugDisplayFlags = 0;
    // (0, 0) starts the sequence again at step 1. (5, 5) is not step 2, so the progress drops to
    // 0.
    TapCell(0, 0);
    TapCell(5, 5);
    EXPECT_EQ(GR_Debug_TapProgress(), 0);
}

TEST_F(Taps, TheMenuSequenceAndTheMenusToggles)
{
    // The panel, flag 1, is already shown before the menu sequence is tapped.
    DebugDisplayFlags = 1;
    const int menu[8][2] = {{0, 9}, {9, 9}, {0, 9}, {9, 9}, {4, 4}, {5, 5}, {0, 0}, {9, 0}};
    for (const auto& cell : menu) TapCell(cell[0], cell[1]);
    EXPECT_EQ(DebugDisplayFlags & (1 | 8), 1 | 8) << "the menu is open";
    // With the menu open, a tap at x 40 toggles FPS at y 20 and AUDIO at y 40.
    Tap(40, 20);
    EXPECT_EQ(DebugDisplayFlags & 2, 2) << "FPS on";
    Tap(40, 40);
    EXPECT_EQ(DebugDisplayFlags & 16, 16) << "AUDIO on";
    Tap(40, 20);
    EXPECT_EQ(DebugDisplayFlags & 2, 0) << "FPS off again";
    Tap(900, 90);  // left of CLOSE
    EXPECT_EQ(DebugDisplayFlags & 1, 1);
    // On this 1000 x 1000 screen, (950, 90) lies on CLOSE.
    Tap(950, 90);
    EXPECT_EQ(DebugDisplayFlags & (1 | 8), 0) << "CLOSE hides the panel and the menu";
    EXPECT_EQ(DebugDisplayFlags & 16, 16) << "the toggles stay";
}

TEST_F(Taps, TheCloseTapIsThenOfferedToTheMenuSequence)
{
    Screen(1000, 100);  // CLOSE lies in the bottom-right cell
    DebugDisplayFlags = 1;
    // (0, 9) is the first step of the menu sequence.
    TapCell(0, 9);
    EXPECT_EQ(GR_Debug_TapProgress(), 1);
    Tap(950, 90);  // CLOSE, and the menu's second step (9, 9)
    EXPECT_EQ(DebugDisplayFlags & 1, 0);
    // Progress 2 shows that the tap which closed the panel also counted as the menu's second step.
    EXPECT_EQ(GR_Debug_TapProgress(), 2);
}

TEST_F(Taps, ThePanelShowsTheVersionCloseAndTheMenuState)
{
    std::vector<GRDebugCall> log;
    GR_Debug_SetCallLog(&log);
    // With the panel, menu and audio flags on, the overlay logs a backing rectangle, the version
    // line, and the menu texts.
    DebugDisplayFlags = 1 | 8 | 16;
    GR_Debug_DrawOverlay();
    GR_Debug_SetCallLog(nullptr);
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0].kind, GRDebugCall::kRect);
    // The backing rectangle spans the 1000-pixel screen width and is 100 pixels high.
    EXPECT_EQ(log[0].width, 1000.0f);
    EXPECT_EQ(log[0].height, 100.0f);
    EXPECT_EQ(log[0].colour, 0xC0000000u);
    EXPECT_EQ(log[1].text, "Kesh Runner v1.0(1268)[r32908] ");
    EXPECT_EQ(log[1].y, 40.0f);
    // The version line is centred horizontally as (1001 - text width) / 2.
    EXPECT_EQ(log[1].x, float(1001 - GR_Debug_TextWidth(log[1].text.c_str(), INT_MAX)) * 0.5f);
    std::vector<std::string> texts;
    for (size_t i = 2; i < log.size(); ++i) texts.push_back(log[i].text);
    EXPECT_EQ(texts, (std::vector<std::string>{"CLOSE", "FPS : OFF", "AUDIO : ON"}));
    EXPECT_EQ(log[2].x, 920.0f);
    EXPECT_EQ(log[2].y, 80.0f);
}

}  // namespace
