// The application on a generated game: the engine states with the splash
// period, frames, the end of the game, closing the window, the quit request
// (Ctrl-C), quitting before the game started, a game change and the return,
// -headless, and the first frames read back from the window.

#include <signal.h>
#include <unistd.h>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/gl_test_support.h"
#include "support/OffscreenGL.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Run/run_test_support.h"
#include "Files/Object/Object_Event.h"
#include "app_test_support.h"

namespace {

using namespace RunTestSupport;
using AppTest::DrainEvents;

// Small windows: the software rasteriser draws every splash frame.
void SmallWindow(RunHarness& h)
{
    h.game.header.windowWidth = 160;
    h.game.header.windowHeight = 120;
}

// A game in a small window whose one placed instance records its steps
// ("step", then `step` runs) and the end of the game ("game end").
void StepGame(RunHarness& h, RunTest::Action step = nullptr)
{
    SmallWindow(h);
    int32_t stepCode = h.Code("step", std::move(step));
    int32_t gameEnd = h.Code("game end");
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, stepCode).On(gdw::kEvOther, 3, gameEnd));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
}

// A game in a small window whose room, of the window's size (the room's
// pixels land 1:1 on the window), holds one instance that runs `draw` in its
// Draw event.
void DrawGame(RunHarness& h, RunTest::Action draw)
{
    SmallWindow(h);
    int32_t code = h.Code("draw", std::move(draw));
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvDraw, 0, code));
    gdw::Room room = MakeRoom("rm", {Placed(obj, 100001)});
    room.width = 160;
    room.height = 120;
    h.AddRoom(room);
}

std::vector<int> States(const Mac_RunnerAppDelegate& app)
{
    std::vector<int> out;
    for (const auto& e : app.stateHistory()) out.push_back(e.state);
    return out;
}

int64_t TimeOf(const Mac_RunnerAppDelegate& app, int state)
{
    for (const auto& e : app.stateHistory())
        if (e.state == state) return e.time;
    return -1;
}

// Turns the event loop until `done` or the application ends (bounded).
template <typename Done>
void RunUntil(Mac_RunnerAppDelegate& app, Done done)
{
    for (int i = 0; i < 20000 && !app.terminated() && !done(); ++i) app.runOnce();
}

class Application : public ::testing::Test {
protected:
    void SetUp() override { DrainEvents(); }
    void TearDown() override { DrainEvents(); }
};

TEST_F(Application, GoesThroughTheSplashToTheGameAndStopsWhenItEnds)
{
    RunHarness h;
    int steps = 0;
    StepGame(h, [&](CInstance*, CInstance*) {
        if (++steps == 5) New_Room = ROOM_CHANGE_END_GAME;
    });
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    ASSERT_NE(app.glView(), nullptr);
    EXPECT_EQ(app.engineState(), 5);
    int splashSwaps = 0;
    RunUntil(app, [&] {
        if (app.engineState() == 9 && splashSwaps == 0) splashSwaps = app.glView()->swapCount();
        return false;
    });
    ASSERT_TRUE(app.terminated());
    EXPECT_EQ(States(app), (std::vector<int>{5, 6, 7, 8, 9, 11, 13}));
    EXPECT_EQ(app.exitStatus(), 0);

    // The splash shows from 0.2 s after entering 6 until 9: 3.2 s and a tick.
    int64_t splash = TimeOf(app, 9) - TimeOf(app, 7);
    EXPECT_GE(splash, 3200000);
    EXPECT_LT(splash, 3210000);
    EXPECT_GE(TimeOf(app, 7) - TimeOf(app, 6), 200000);
    EXPECT_GT(splashSwaps, 1000) << "a splash frame per 2 ms tick";

    EXPECT_EQ(steps, 5);
    EXPECT_EQ(h.Labels().back(), "game end") << "the end of the game was run";
    EXPECT_FALSE(g_Running);
    EXPECT_GE(app.glView()->swapCount() - splashSwaps, 4) << "the game's frames were shown";
    EXPECT_NE(h.Console().find("Command Line = Corvane -game "), std::string::npos);
}

TEST_F(Application, ClosingTheWindowEndsTheGameCleanly)
{
    RunHarness h;
    StepGame(h);
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    RunUntil(app, [&] { return h.Labels().size() >= 3; });
    ASSERT_EQ(app.engineState(), 11);
    AppTest::WindowEvent(app.window(), SDL_WINDOWEVENT_CLOSE);
    app.runOnce();
    EXPECT_TRUE(app.terminated());
    EXPECT_EQ(app.engineState(), 13);
    EXPECT_EQ(app.exitStatus(), 0);
    EXPECT_EQ(h.Labels().back(), "game end") << "the teardown ended the game";
    EXPECT_FALSE(g_Running);
    EXPECT_EQ(g_pGameData, nullptr) << "the game data was freed";
}

TEST_F(Application, CtrlCInTheTerminalQuitsLikeClosingTheWindow)
{
    RunHarness h;
    StepGame(h);
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    RunUntil(app, [&] { return h.Labels().size() >= 2; });
    ASSERT_EQ(app.engineState(), 11);
    // The window system turns the interrupt into its quit event; without
    // its handler the signal would end this process.
    struct sigaction current;
    sigaction(SIGINT, nullptr, &current);
    ASSERT_NE(current.sa_handler, SIG_DFL);
    kill(getpid(), SIGINT);
    // The handler may run on another of the process's threads, a moment
    // later: the loop turns until the quit arrives (bounded).
    RunUntil(app, [] { return false; });
    EXPECT_TRUE(app.terminated());
    EXPECT_EQ(app.exitStatus(), 0);
    EXPECT_EQ(h.Labels().back(), "game end");
}

TEST_F(Application, QuittingDuringTheSplashEndsWithoutStartingTheGame)
{
    for (bool byWindow : {false, true}) {
        SCOPED_TRACE(byWindow ? "window closed" : "quit");
        RunHarness h;
        SmallWindow(h);
        int32_t create = h.Code("create");
        int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvCreate, 0, create));
        h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
        h.PrepareApplication();

        Mac_RunnerAppDelegate app;
        app.applicationDidFinishLaunching();
        RunUntil(app, [&] { return app.engineState() == 7; });
        ASSERT_EQ(app.engineState(), 7);
        if (byWindow) {
            AppTest::WindowEvent(app.window(), SDL_WINDOWEVENT_CLOSE);
        } else {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        for (int i = 0; i < 10 && !app.terminated(); ++i) app.runOnce();
        EXPECT_TRUE(app.terminated());
        EXPECT_EQ(app.exitStatus(), 0);
        EXPECT_EQ(States(app), (std::vector<int>{5, 6, 7}));
        EXPECT_EQ(h.Console().find("Init Graphics\n"), std::string::npos) << "no second start-up phase";
        EXPECT_TRUE(h.Events().empty());
        EXPECT_EQ(g_pGameData, nullptr) << "the first phase was torn down";
        DrainEvents();
    }
}

TEST_F(Application, AGameChangeRunsTheOtherGameAndReturns)
{
    RunHarness h;
    SmallWindow(h);
    std::string second;
    std::vector<std::string> ran;
    int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
        ran.push_back(g_GameHeader.displayName);
        if (ran.size() == 1)
            Runner_RequestRun(second.c_str(), h.GamePath().c_str());
        else
            New_Room = ROOM_CHANGE_END_GAME;
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    h.game.header.displayName = std::string("first");
    gdw::Game other = h.game;
    other.header.displayName = std::string("second");
    RunnerTest::TempArea area;
    second = area.Write("bundle/second.ios", gdw::WriteBytes(other));
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(Mac_PlayerRestartedMarker());
    RunUntil(app, [] { return false; });
    ASSERT_TRUE(app.terminated());
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "first"}));
    EXPECT_EQ(States(app), (std::vector<int>{5, 6, 7, 8, 9, 11, 9, 11, 9, 11, 13}));
    EXPECT_FALSE(Mac_PlayerRestartedMarker()) << "cleared when a game change came back to the second phase";
    EXPECT_EQ(app.exitStatus(), 0);
}

TEST_F(Application, AGameThatCannotStartEndsWithStatusOne)
{
    RunHarness h;
    SmallWindow(h);
    h.Code("unused");  // no room: the game cannot start
    h.PrepareApplication();
    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    RunUntil(app, [] { return false; });
    ASSERT_TRUE(app.terminated());
    EXPECT_EQ(States(app), (std::vector<int>{5, 6, 7, 8, 9, 11, 13}));
    EXPECT_EQ(app.exitStatus(), 1);
}

TEST(ApplicationDeathTest, HeadlessExitsAfterTheFirstRoomsCreationCodeThroughTheStates)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RunHarness h;
            int32_t code = h.Code("room code", [](CInstance*, CInstance*) { printf("room code ran\n"); });
            gdw::Room room = MakeRoom("rm");
            room.creationCode = code;
            h.AddRoom(room);
            h.PrepareApplication({"-headless"});
            Mac_RunnerAppDelegate app;
            app.applicationDidFinishLaunching();
            if (app.window()) exit(4);  // headless opens no window
            app.run();
            exit(3);
        },
        testing::ExitedWithCode(0), "room code ran");
}

// The first frames read back from the window: a clear colour and three
// quads drawn by the game's Draw event, presented and swapped.
TEST_F(Application, TheFirstFramesAreOnTheWindowPixelForPixel)
{
    RunHarness h;
    int draws = 0;
    DrawGame(h, [&](CInstance*, CInstance*) {
        ++draws;
        GR_D3D_Clear(GLTest::RGBA(0, 0, 255), 1.0f, 0, 3);
        GLTest::ColourQuad(0, 0, 40, 30, GLTest::RGBA(255, 0, 0));
        GLTest::ColourQuad(120, 90, 40, 30, GLTest::RGBA(0, 255, 0));
        GLTest::ColourQuad(60, 40, 20, 20, GLTest::RGBA(255, 255, 255));
    });
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    RunUntil(app, [&] { return draws >= 2; });
    ASSERT_GE(draws, 2);
    ASSERT_TRUE(g_Device.ready);
    app.glView()->lockFocus();
    std::vector<uint32_t> pixels(160 * 120);
    glFinish();
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 160, 120, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glReadBuffer(GL_BACK);
    // GL rows run upwards: row r from the top is GL row 119 - r.
    auto at = [&](int x, int y) { return pixels[size_t(119 - y) * 160 + size_t(x)]; };
    int wrong = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            uint32_t want = GLTest::RGBA(0, 0, 255);
            if (x < 40 && y < 30) want = GLTest::RGBA(255, 0, 0);
            if (x >= 120 && y >= 90) want = GLTest::RGBA(0, 255, 0);
            if (x >= 60 && x < 80 && y >= 40 && y < 60) want = GLTest::RGBA(255, 255, 255);
            if (at(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << at(x, y) << ", not " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
    app.terminate();
}


// 2D drawing runs without the depth test, as the render states say, although
// the view's frame start turns the test on directly in OpenGL: a quad drawn
// in a Draw event leaves the depth where the room's clear put it, and a 3D
// scene drawn after it at any depth is not hidden by it.
TEST_F(Application, TwoDimensionalDrawingLeavesTheDepthBufferAlone)
{
    RunHarness h;
    int draws = 0;
    bool testOnIn2D = true, testOnIn3D = false;
    float depthUnder2D = -1.0f;
    DrawGame(h, [&](CInstance*, CInstance*) {
        ++draws;
        GLTest::ColourQuad(0, 0, 40, 30, GLTest::RGBA(255, 0, 0));
        GR_Batch_Flush();
        testOnIn2D = glIsEnabled(GL_DEPTH_TEST);
        GLint target = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(target));
        glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthUnder2D);
        GR_3D_Enable(true);
        GLTest::ColourQuad(0, 0, 40, 30, GLTest::RGBA(0, 255, 0));
        GR_Batch_Flush();
        testOnIn3D = glIsEnabled(GL_DEPTH_TEST);
        GR_3D_Enable(false);
    });
    h.PrepareApplication();

    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    RunUntil(app, [&] { return draws >= 3; });
    ASSERT_GE(draws, 3);
    EXPECT_FALSE(testOnIn2D) << "the frame start's depth test reached 2D drawing";
    EXPECT_EQ(depthUnder2D, 1.0f) << "2D drawing wrote depth";
    EXPECT_TRUE(testOnIn3D) << "3D mode with hidden surfaces tests depth";
    app.terminate();
}

}  // namespace
