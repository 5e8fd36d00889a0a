// The window as the runner controls it (GR_Window_*) on the offscreen
// driver's one 1024 x 768 screen: size, position, centring, full-screen wish,
// caption, cursor, visible rectangles, and the application's resize rules.

#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"
#include "app_test_support.h"

namespace {

using namespace AppTest;

using Window = AppFixture;

// The drawable as the view measures it at a frame start.
void Frame(QKGLView* view)
{
    // Starts and ends a frame without drawing so the view measures its drawable; the tests call it
    // after a size request before reading the size back.
    view->beginRender(false);
    view->endRender(0, 0, false);
}

TEST_F(Window, SizeAndPositionFollowTheRunnersRequests)
{
    // One request reaches the window's width, g_MacWindowWidth and GetScreenWidth, and the console
    // logs the content size in %f form.
    GR_Window_SetSize(640, 360);
    Frame(View());
    EXPECT_EQ(GR_Window_GetWidth(), 640);
    EXPECT_EQ(GR_Window_GetHeight(), 360);
    EXPECT_EQ(g_MacWindowWidth, 640);
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_NE(Console().find("Setting content size to 640.000000 360.000000\n"), std::string::npos);

    GR_Window_SetPosition(100, 200);
    EXPECT_EQ(GR_Window_GetX(), 100);
    EXPECT_EQ(GR_Window_GetY(), 200);

    GR_Window_Center();
    // Centred on the 1024 x 768 screen: x = (1024 - 640) / 2 = 192, y = (768 - 360) / 2 = 204.
    EXPECT_EQ(GR_Window_GetX(), (1024 - 640) / 2);
    EXPECT_EQ(GR_Window_GetY(), (768 - 360) / 2);

    // A side of 0 or less is ignored.
    GR_Window_SetSize(0, 480);
    // Each of these requests has a side of 0 or less, so the whole request is dropped: neither 480
    // is taken and 640 x 360 stays.
    GR_Window_SetSize(480, -1);
    Frame(View());
    EXPECT_EQ(GR_Window_GetWidth(), 640);
    EXPECT_EQ(GR_Window_GetHeight(), 360);

    // While full screen is wished for, the window is not moved.
    GR_Window_SetFullscreen(true);
    // While the full-screen wish is set, neither SetPosition nor Center moves the window: X stays
    // 192.
    GR_Window_SetPosition(5, 6);
    GR_Window_Center();
    EXPECT_EQ(GR_Window_GetX(), (1024 - 640) / 2);
    GR_Window_SetFullscreen(false);
}

TEST_F(Window, ALargeWindowIsFittedIntoTheScreenKeepingItsAspect)
{
    // 2048 x 1024 is wider than the 1024 screen, so it is scaled by 0.5 to 1024 x 512, keeping
    // 2:1.
    GR_Window_SetSize(2048, 1024);
    Frame(View());
    EXPECT_EQ(GR_Window_GetWidth(), 1024);
    EXPECT_EQ(GR_Window_GetHeight(), 512);
    EXPECT_EQ(g_MacRequestedWidth, 1024) << "the sizes kept follow the window";
}

TEST(WindowFit, FitsToTheWidthThenTheHeight)
{
    struct Row {
        float w, h, availableW, availableH, fitW, fitH;
    };
    // Traces: 1600 x 960 scaled by 1440/1600 = 0.9 gives 1440 x 864, and 864 <= 878 ends it; 800 x
    // 1200 is only too tall, so width = 800 * 878 / 1200 = 585.33; 3000 x 3000 first fits the
    // width to 1440 x 1440, then the height to 878 x 878.
    const Row rows[] = {
        {1600, 960, 1440, 900 - 22, 1440, 864},  // width first; 864 fits under 878
        {800, 1200, 1440, 878, 585.333f, 878},   // only the height is too large
        {3000, 3000, 1440, 878, 878, 878},       // both: the second fit wins
        {800, 480, 1440, 878, 800, 480},         // fits as it is
    };
    for (const Row& r : rows) {
        float w = r.w, h = r.h;
        Mac_FitSize(&w, &h, r.availableW, r.availableH);
        EXPECT_NEAR(w, r.fitW, 0.01f) << r.w << " x " << r.h;
        EXPECT_NEAR(h, r.fitH, 0.01f) << r.w << " x " << r.h;
    }
}

TEST_F(Window, UserResizingKeepsTheGamesAspectAndLimits)
{
    GR_Window_SetSize(800, 480);
    float w = 0, h = 0;
    // The expected width is 5/3 of the height because the window was set to 800 x 480; e.g. a
    // proposed 1000 x 300 becomes 500 x 300, the proposed width ignored.
    OptionFlags = (1u << 6) | (1u << 4);  // resizable, keep aspect
    app->setWindowOptions();
    for (float height : {300.0f, 600.0f, 721.0f}) {
        app->windowWillResize(1000, height, &w, &h);
        EXPECT_FLOAT_EQ(h, height);
        EXPECT_FLOAT_EQ(w, height * 5.0f / 3.0f) << "content width is 5/3 of the height";
    }
    OptionFlags = 1u << 6;
    // From the results the order is minimum width, maximum width, minimum height, maximum height:
    // 100 x 100 is raised to 300 x 200, and 2000 x 2000 has only its width lowered to 900.
    app->setWindowLimits(300, 900, 200, -1);
    app->windowWillResize(100, 100, &w, &h);
    EXPECT_FLOAT_EQ(w, 300);
    EXPECT_FLOAT_EQ(h, 200);
    app->windowWillResize(2000, 2000, &w, &h);
    EXPECT_FLOAT_EQ(w, 900);
    EXPECT_FLOAT_EQ(h, 2000) << "a maximum of -1 does not limit";
    // With -1 and 0 as limits nothing is clamped: 2000 x 10 passes through as proposed.
    app->setWindowLimits(-1, 0, -1, 0);
    app->windowWillResize(2000, 10, &w, &h);
    EXPECT_FLOAT_EQ(w, 2000);
    EXPECT_FLOAT_EQ(h, 10);

    // Not resizable once the options are applied: the frame stays.
    OptionFlags = 0;
    // Once flags 0 are applied, every proposal gives back the current 800 x 480 frame and zooming
    // is refused.
    app->setWindowOptions();
    app->windowWillResize(1000, 1000, &w, &h);
    EXPECT_FLOAT_EQ(w, 800);
    EXPECT_FLOAT_EQ(h, 480);
    EXPECT_FALSE(app->windowShouldZoom());
}

TEST_F(Window, FullScreenIsWishedAndSwitchedAtTheDisplayReset)
{
    // Setting the wish only records it and sets the reset countdown to 1; g_MacFullScreen and the
    // SDL full-screen flag change only in GraphicsResetM, and the countdown is zeroed at the end
    // so later tests start with no reset pending.
    GR_Window_SetFullscreen(false);
    g_DisplayResetCountdown = 0;
    GR_Window_SetFullscreen(true);
    EXPECT_TRUE(GR_Window_GetFullscreen()) << "the wish, before anything changed";
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    EXPECT_FALSE(g_MacFullScreen);
    EXPECT_TRUE(GraphicsResetM());
    EXPECT_TRUE(g_MacFullScreen);
    EXPECT_NE(SDL_GetWindowFlags(app->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_NE(Console().find("windowDidEnterFullScreen\n"), std::string::npos);
    EXPECT_NE(Console().find("Calling GraphicsResetM\n"), std::string::npos);
    GR_Window_SetFullscreen(false);
    GraphicsResetM();
    EXPECT_FALSE(g_MacFullScreen);
    EXPECT_EQ(SDL_GetWindowFlags(app->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    g_DisplayResetCountdown = 0;
}

TEST_F(Window, CaptionsReachTheTitleWithoutTheirQuotes)
{
    // Empty and null captions both read back as ""; a quoted caption reads back with its quotes
    // while the SDL title drops them.
    GR_Window_SetCaption("");
    EXPECT_STREQ(GR_Window_GetCaption(), "");
    GR_Window_SetCaption(nullptr);
    EXPECT_STREQ(GR_Window_GetCaption(), "");
    GR_Window_SetCaption("\"Arena\"");
    EXPECT_STREQ(GR_Window_GetCaption(), "\"Arena\"");
    EXPECT_STREQ(SDL_GetWindowTitle(app->window()), "Arena");
    Mac_PropagateGameName(std::string(600, 'n').c_str());
    EXPECT_EQ(std::string(SDL_GetWindowTitle(app->window())).size(), 511u);
    Mac_PropagateCopyright("\"(c) Corvane\"");
    EXPECT_EQ(app->copyright(), "(c) Corvane");
}

TEST_F(Window, CursorHidesAndShowsWithoutNesting)
{
    // Starts from a shown pointer. Cursor values -1 and -5 hide it and -2 shows it; hide and show
    // do not count, so two hides and one show leave it visible.
    app->showMouseCursor();
    GR_Window_SetCursor(-1);
    EXPECT_TRUE(app->cursorHidden());
    EXPECT_EQ(GR_Window_GetCursor(), -1);
    GR_Window_SetCursor(-2);
    EXPECT_FALSE(app->cursorHidden());
    GR_Window_SetCursor(-5);
    EXPECT_TRUE(app->cursorHidden()) << "-5 hides the pointer too";
    GR_Window_SetCursor(0);
    app->hideMouseCursor();
    app->hideMouseCursor();
    app->showMouseCursor();
    EXPECT_FALSE(app->cursorHidden()) << "two hides and one show leave it visible";
    // Leaving the window shows it; entering applies the game's choice.
    GR_Window_SetCursor(-1);
    // Leaving the window shows the pointer despite cursor -1; entering again applies -1 and hides
    // it.
    app->mouseExited();
    EXPECT_FALSE(app->cursorHidden());
    app->mouseEntered();
    EXPECT_TRUE(app->cursorHidden());
}

TEST_F(Window, VisibleRectanglesOfTheScreens)
{
    struct Row {
        double x1, y1, x2, y2;
        double overlap[4];
    };
    // The rectangle is clipped to the screen: -50..2000 becomes 0..1024 and 900 becomes 768, while
    // one that misses gives four zeros. The output holds 8 doubles, the overlap followed by the
    // screen 0, 0, 1024, 768, and the call returns 1 for the one screen.
    const Row rows[] = {
        {100, 100, 300, 200, {100, 100, 300, 200}},
        {-50, 700, 2000, 900, {0, 700, 1024, 768}},
        {2000, 2000, 3000, 3000, {0, 0, 0, 0}},  // misses: zeros, the screen still given
    };
    for (const Row& r : rows) {
        double* out = nullptr;
        ASSERT_EQ(GR_Window_GetVisibleRects(r.x1, r.y1, r.x2, r.y2, &out), 1);
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], r.overlap[i]) << "element " << i;
        EXPECT_EQ(out[4], 0);
        EXPECT_EQ(out[5], 0);
        EXPECT_EQ(out[6], 1024);
        EXPECT_EQ(out[7], 768);
        MEM_FREE(out);
    }
}

TEST(WindowWithoutApplication, EverythingAnswersZeroOrDoesNothing)
{
    // Clears all runner state so no delegate exists; cleared again at the end so the next test
    // starts the same way.
    RunnerTest::ResetRunnerState();
    ASSERT_EQ(g_AppDelegate, nullptr);
    // Without a window, the size given to InitSize is what width, display height and screen width
    // report, and SetPosition and SetSize leave X and Y at 0.
    GR_Window_InitSize(320, 200);
    EXPECT_FALSE(GR_HasWindow());
    EXPECT_EQ(GR_Window_GetWidth(), 320) << "without a view the game's size is drawn at";
    EXPECT_EQ(GR_Platform_DisplayHeight(), 200);
    EXPECT_EQ(GetScreenWidth(), 320);
    GR_Window_SetPosition(10, 10);
    GR_Window_SetSize(100, 100);
    EXPECT_EQ(GR_Window_GetX(), 0);
    EXPECT_EQ(GR_Window_GetY(), 0);
    // out starts as a non-null value to show that a return of 0 also writes nullptr to it.
    double* out = reinterpret_cast<double*>(1);
    EXPECT_EQ(GR_Window_GetVisibleRects(0, 0, 1, 1, &out), 0);
    EXPECT_EQ(out, nullptr);
    RunnerTest::ResetRunnerState();
}

// A window of the offscreen or dummy driver is seen by nobody: it is only
// right when that driver was asked for; any other driver shows its windows.
TEST(WindowDriver, OnlyAVisibleDriverOrOneAskedForOpensTheGameWindow)
{
    struct Case {
        const char* driver;
        const char* asked;
        bool visible;
    };
    // The asked list is split at commas and each entry is matched whole: "x11,offscreen" allows
    // offscreen, "offscreenx" does not, and a null driver is never visible.
    for (const Case& c : {Case{"x11", nullptr, true}, Case{"wayland", "x11", true}, Case{"KMSDRM", nullptr, true},
                          Case{"offscreen", nullptr, false}, Case{"dummy", nullptr, false},
                          Case{"offscreen", "offscreen", true}, Case{"offscreen", "x11,offscreen", true},
                          Case{"offscreen", "x11", false}, Case{"offscreen", "offscreenx", false},
                          Case{"dummy", "dummy", true}, Case{nullptr, nullptr, false}}) {
        EXPECT_EQ(Mac_VideoDriverIsVisible(c.driver, c.asked), c.visible)
            << (c.driver ? c.driver : "(none)") << " asked " << (c.asked ? c.asked : "(none)");
    }
}

}  // namespace
