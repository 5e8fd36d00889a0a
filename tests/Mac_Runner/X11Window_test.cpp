// The game window on a real X server (Xvfb, no window manager): a full
// screen that nobody grants leaves the window as it is, and the game draws
// into it and reads the mouse in it at its real size; the game reads the
// window as it is while its wish stays; a pointer that never moved is read
// where it is after the window was sized and centred under it; a window
// destroyed by another program ends the game as closing it does, not on an X
// error.
//
// Each case runs in a process of its own (a death test) with its own Xvfb,
// since the window system's driver is chosen once per process.  Without
// Xvfb (tools/install-deps installs it) the cases are skipped.

#include <cstdio>
#include <string>

#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/gl_test_support.h"
#include "Files/IO/IO_Input.h"
#include "Files/Run/run_test_support.h"
#include "Files/State/Runner_Globals.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/QKGLView.h"
#include "app_test_support.h"
#include "support/OffscreenGL.h"
#include "support/XServer.h"

namespace {

using namespace RunTestSupport;

template <typename Done>
void RunUntil(Mac_RunnerAppDelegate& app, Done done)
{
    for (int i = 0; i < 20000 && !app.terminated() && !done(); ++i) app.runOnce();
}

// Starts the game in `app` and runs it until `count` (which its code
// counts up) reaches `n`: "" when it did, else why not.
std::string StartAndRun(RunHarness& h, Mac_RunnerAppDelegate& app, const int& count, int n, const char* what = "run")
{
    app.applicationDidFinishLaunching();
    if (!app.window()) return "no window";
    RunUntil(app, [&] { return count >= n; });
    if (count < n) return std::string("the game did not ") + what + ": " + h.Console();
    return "";
}

// A 1280 x 720 game asking for full screen on a 1280 x 800 screen that no
// window manager serves: a red band along the room's top, a green one along
// its bottom, blue between.
std::string RefusedFullScreen(const std::string& display)
{
    RunHarness h;
    h.game.header.windowWidth = 1280;
    h.game.header.windowHeight = 720;
    h.game.header.optionFlags = 2 | 1 | 128;  // start in full screen, full screen allowed
    int draws = 0;
    int32_t draw = h.Code("draw", [&](CInstance*, CInstance*) {
        ++draws;
        GR_D3D_Clear(GLTest::RGBA(0, 0, 255), 1.0f, 0, 3);
        GLTest::ColourQuad(0, 0, 1280, 40, GLTest::RGBA(255, 0, 0));
        GLTest::ColourQuad(0, 680, 1280, 40, GLTest::RGBA(0, 255, 0));
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvDraw, 0, draw));
    gdw::Room room = MakeRoom("rm", {Placed(obj, 100001)});
    room.width = 1280;
    room.height = 720;
    h.AddRoom(room);
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    if (std::string why = StartAndRun(h, app, draws, 3, "draw"); !why.empty()) return why;
    const std::string console = h.Console();
    if (console.find("windowDidFailToEnterFullScreen") == std::string::npos)
        return "the refusal was not reported:\n" + console;
    if (console.find("windowDidEnterFullScreen") != std::string::npos)
        return "full screen was claimed although the window did not get it";
    if (g_MacFullScreen) return "the full-screen flag is set";

    XTest::Client x(display);
    if (!x.Open()) return "cannot open the display";
    const unsigned long window = XTest::WindowId(app.window());
    int width = 0, height = 0;
    x.Size(window, &width, &height);
    std::string failure;
    if (width != 1280 || height != 720)
        failure = "the window is " + std::to_string(width) + " x " + std::to_string(height);
    else if (g_DrawableWidth != 1280 || g_DrawableHeight != 720)
        failure = "drawn for " + std::to_string(g_DrawableWidth) + " x " + std::to_string(g_DrawableHeight) +
                  " in a 1280 x 720 window";
    if (failure.empty()) {
        // What the window shows, read from the X server: the room's top and
        // bottom bands at the window's top and bottom.
        const int points[] = {640, 2, 640, 38, 640, 360, 640, 717};
        const uint32_t want[] = {0xFF0000, 0xFF0000, 0x0000FF, 0x00FF00};
        uint32_t got[4] = {};
        if (!x.Pixels(window, points, 4, got)) return "no image of the window";
        for (int i = 0; i < 4 && failure.empty(); ++i) {
            if (got[i] == want[i]) continue;
            char text[120];
            snprintf(text, sizeof text, "pixel (%d, %d) is %06x, not %06x", points[2 * i], points[2 * i + 1],
                     unsigned(got[i]), unsigned(want[i]));
            failure = text;
        }
    }
    if (failure.empty()) {
        // The pointer near the window's bottom is near the room's bottom.
        x.WarpPointer(window, 640, 700);
        for (int i = 0; i < 50 && PendingInput.mouseY != 700; ++i) app.runOnce();
        if (PendingInput.mouseX != 640 || PendingInput.mouseY != 700)
            failure = "the pointer at (640, 700) maps to (" + std::to_string(PendingInput.mouseX) + ", " +
                      std::to_string(PendingInput.mouseY) + ")";
    }
    app.terminate();
    return failure;
}

TEST(X11WindowDeathTest, ARefusedFullScreenKeepsDrawingAndTheMouseInTheWindowItHas)
{
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    EXPECT_EXIT(XTest::RunOnXvfb("1280x800x24", RefusedFullScreen), testing::ExitedWithCode(0), "passed");
}

// A game asking for full screen every step (as an options screen that
// states its setting does) on a screen that no window manager serves: the
// window stays a window and the game reads it so, the wish stays stored, and
// the display is reset once, not every frame.
std::string RefusedFullScreenReadsAsAWindow(const std::string&)
{
    RunHarness h;
    h.game.header.windowWidth = 640;
    h.game.header.windowHeight = 360;
    int steps = 0;
    double seen = -1;
    int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
        ++steps;
        Call("window_set_fullscreen", {1});
        seen = CallReal("window_get_fullscreen");
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    if (std::string why = StartAndRun(h, app, steps, 5); !why.empty()) return why;
    const std::string afterRefusal = h.Console();
    if (afterRefusal.find("windowDidFailToEnterFullScreen") == std::string::npos)
        return "the refusal was not reported:\n" + afterRefusal;
    const auto resets = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find("Calling GraphicsResetM"); at != std::string::npos;
             at = text.find("Calling GraphicsResetM", at + 1))
            ++n;
        return n;
    };
    const size_t before = resets(afterRefusal);
    RunUntil(app, [&] { return steps >= 30; });
    std::string failure;
    if (seen != 0)
        failure = "window_get_fullscreen answers " + std::to_string(seen) + " for a window that is not full screen";
    else if (!GR_Window_GetFullscreen())
        failure = "the wish was dropped";
    else if (resets(h.Console()) != before)
        failure = "the display was reset again: " + std::to_string(resets(h.Console()) - before) + " times in " +
                  std::to_string(steps - 5) + " steps";
    app.terminate();
    return failure;
}

TEST(X11WindowDeathTest, ARefusedFullScreenReadsAsAWindowWhileTheWishStays)
{
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    EXPECT_EXIT(XTest::RunOnXvfb("1280x800x24", RefusedFullScreenReadsAsAWindow), testing::ExitedWithCode(0), "passed");
}

// The pointer rests in the middle of the screen (where Xvfb puts it) and
// never moves, while the window opens, takes the game's size and is centred:
// the game reads it at the window's middle, where it is, not where it was in
// the window before the window moved.
std::string PointerThatNeverMoved(const std::string&)
{
    RunHarness h;
    h.game.header.windowWidth = 1280;
    h.game.header.windowHeight = 720;
    int steps = 0;
    int32_t step = h.Code("step", [&](CInstance*, CInstance*) { ++steps; });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    if (std::string why = StartAndRun(h, app, steps, 5); !why.empty()) return why;
    int x = 0, y = 0;
    SDL_GetWindowPosition(app.window(), &x, &y);
    std::string failure;
    if (x != 0 || y != 40)
        failure = "the window is at (" + std::to_string(x) + ", " + std::to_string(y) + "), not centred at (0, 40)";
    else if (IO_MouseState.x[0] != 640 || IO_MouseState.y[0] != 360)
        failure = "the pointer at the screen's (640, 400) is read at (" + std::to_string(IO_MouseState.x[0]) + ", " +
                  std::to_string(IO_MouseState.y[0]) + ") of the window";
    app.terminate();
    return failure;
}

TEST(X11WindowDeathTest, APointerThatNeverMovedIsReadWhereItIsAfterTheWindowMoved)
{
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    EXPECT_EXIT(XTest::RunOnXvfb("1280x800x24", PointerThatNeverMoved), testing::ExitedWithCode(0), "passed");
}

// A 1280 x 720 game that then asks for other window sizes (as Corvane's
// start-up and its Resolution option do) on a 1920 x 1080 screen that no
// window manager serves: after each change the window lies wholly on the
// screen, centred at its new size; one larger than the screen is fitted to
// it first.  `wishFullScreen`: the game first asks for full screen (as
// Corvane's start-up does with its FullScreen setting), which nobody grants,
// so the window stays a window all along.
std::string ResizedWindowsLieOnTheScreen(const std::string& display, bool wishFullScreen)
{
    RunHarness h;
    h.game.header.windowWidth = 1280;
    h.game.header.windowHeight = 720;
    if (wishFullScreen) h.game.header.optionFlags = 2 | 128;  // full screen allowed
    struct Size {
        int width, height;  // asked for
        int shownWidth, shownHeight;
    };
    const Size sizes[] = {{1920, 1080, 1920, 1080}, {1600, 900, 1600, 900}, {1280, 720, 1280, 720},
                          {2560, 1440, 1920, 1080}, {1366, 768, 1366, 768}};
    int steps = 0;
    const Size* asked = nullptr;
    int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
        ++steps;
        if (wishFullScreen && steps == 1) Call("window_set_fullscreen", {1});
        if (asked) Call("window_set_size", {double(asked->width), double(asked->height)});
        asked = nullptr;
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    if (std::string why = StartAndRun(h, app, steps, 3); !why.empty()) return why;
    XTest::Client x(display);
    if (!x.Open()) return "cannot open the display";
    const unsigned long window = XTest::WindowId(app.window());
    std::string failure;
    for (const Size& size : sizes) {
        asked = &size;
        const int until = steps + 4;
        RunUntil(app, [&] { return steps >= until; });
        int wx = -1, wy = -1, ww = 0, wh = 0;
        if (!x.Place(window, &wx, &wy) || !x.Size(window, &ww, &wh)) {
            failure = "the window has no place on the screen";
            break;
        }
        const std::string seen = std::to_string(ww) + " x " + std::to_string(wh) + " at +" + std::to_string(wx) +
                                 "+" + std::to_string(wy) + " after asking for " + std::to_string(size.width) +
                                 " x " + std::to_string(size.height);
        if (ww != size.shownWidth || wh != size.shownHeight)
            failure = "the window is " + seen;
        else if (wx < 0 || wy < 0 || wx + ww > 1920 || wy + wh > 1080)
            failure = "the window is not wholly on the 1920 x 1080 screen: " + seen;
        else if (wx != (1920 - ww) / 2 || wy != (1080 - wh) / 2)
            failure = "the window is not centred: " + seen;
        else if (GR_Window_GetWidth() != ww || GR_Window_GetHeight() != wh)
            failure = "the game reads its window as " + std::to_string(GR_Window_GetWidth()) + " x " +
                      std::to_string(GR_Window_GetHeight()) + ": " + seen;
        if (!failure.empty()) break;
    }
    if (failure.empty() && wishFullScreen && h.Console().find("windowDidFailToEnterFullScreen") == std::string::npos)
        failure = "full screen was not asked for and refused:\n" + h.Console();
    if (failure.empty() && wishFullScreen && !GR_Window_GetFullscreen()) failure = "the full-screen wish was dropped";
    app.terminate();
    return failure;
}

TEST(X11WindowDeathTest, AResizedWindowLiesWhollyOnTheScreenCentredAtItsNewSize)
{
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    for (bool wish : {false, true}) {
        SCOPED_TRACE(wish ? "full screen wished and refused" : "a window");
        EXPECT_EXIT(XTest::RunOnXvfb("1920x1080x24",
                                     [wish](const std::string& display) {
                                         return ResizedWindowsLieOnTheScreen(display, wish);
                                     }),
                    testing::ExitedWithCode(0), "passed");
    }
}

// Another program destroys the window while the game runs.
std::string DestroyedFromOutside(const std::string& display)
{
    RunHarness h;
    h.game.header.windowWidth = 320;
    h.game.header.windowHeight = 240;
    int steps = 0;
    int32_t step = h.Code("step", [&](CInstance*, CInstance*) { ++steps; });
    int32_t gameEnd = h.Code("game end");
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step).On(gdw::kEvOther, 3, gameEnd));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    if (std::string why = StartAndRun(h, app, steps, 5); !why.empty()) return why;
    {
        XTest::Client x(display);
        if (!x.Open()) return "cannot open the display";
        x.Destroy(XTest::WindowId(app.window()));
    }
    RunUntil(app, [] { return false; });
    if (!app.terminated()) return "the application did not end";
    if (app.exitStatus() != 0) return "status " + std::to_string(app.exitStatus());
    const auto labels = h.Labels();
    if (labels.empty() || labels.back() != "game end") return "Game End did not run last";
    if (h.Console().find("The game window was destroyed by another program") == std::string::npos)
        return "the lost window was not reported:\n" + h.Console();
    return "";
}

TEST(X11WindowDeathTest, AWindowDestroyedByAnotherProgramEndsTheGameAsClosingItDoes)
{
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    EXPECT_EXIT(XTest::RunOnXvfb("640x480x24", DestroyedFromOutside), testing::ExitedWithCode(0), "passed");
}

}  // namespace
