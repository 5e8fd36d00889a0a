#pragma once
// The application opened on the offscreen driver for tests of the game view,
// the window and the engine states: a temporary save area, the console
// captured, the runner's state reset, and helpers that queue the window
// system's events as a keyboard and mouse would.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/IO/IO_Input.h"
#include "Files/Runner/Runner_Main.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/QKGLView.h"
#include "support/RunnerTestUtil.h"

namespace AppTest {

inline void Arguments(std::vector<std::string> args)
{
    args.insert(args.begin(), "Corvane");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Runner_StoreArguments(int(argv.size()), argv.data(), "1.0", "corvane");
}

// Every queued event of the window system dropped.
inline void DrainEvents()
{
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// A key event as a keyboard delivers it: the key, then the text it typed.
inline void Key(SDL_Scancode scancode, bool down, uint16_t mod = KMOD_NONE, bool repeat = false,
                const char* text = nullptr)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (down && text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        strncpy(t.text.text, text, sizeof t.text.text - 1);
        SDL_PushEvent(&t);
    }
}

inline void MouseButton(Uint8 button, bool down, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

inline void Wheel(int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

inline void WindowEvent(SDL_Window* window, Uint8 which)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    e.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&e);
}

// The pending keyboard string as UTF-8-free text of its units (Latin-1).
inline std::string PendingString()
{
    std::string s;
    for (int i = 0; i < PendingInput.stringLength; ++i) s += char(PendingInput.keyboardString[i]);
    return s;
}

// The application launched without a game (it waits in the download state;
// no timer tick runs unless a test runs one): its window and view exist.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunnerTest::ResetRunnerState();
        memset(&PendingInput, 0, sizeof PendingInput);
        Arguments({});
        area = std::make_unique<RunnerTest::TempArea>();
        capture = std::make_unique<RunnerTest::ConsoleCapture>();
        app = std::make_unique<Mac_RunnerAppDelegate>();
        app->applicationDidFinishLaunching();
        ASSERT_NE(app->window(), nullptr) << SDL_GetError();
        ASSERT_NE(app->glView(), nullptr);
        ASSERT_NE(app->glView()->getContext(), nullptr);
        DrainEvents();
    }
    void TearDown() override
    {
        app.reset();
        capture.reset();
        area.reset();
        Runner_FreeProcess();
        RunnerTest::ResetRunnerState();
        memset(&PendingInput, 0, sizeof PendingInput);
        SDL_SetModState(KMOD_NONE);
    }
    QKGLView* View() { return app->glView(); }
    std::string Console() { return capture->Text(); }

    std::unique_ptr<RunnerTest::TempArea> area;
    std::unique_ptr<RunnerTest::ConsoleCapture> capture;
    std::unique_ptr<Mac_RunnerAppDelegate> app;
};

}  // namespace AppTest
