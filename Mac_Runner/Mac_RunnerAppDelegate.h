#pragma once
// The application: it owns the game window and its view, and drives the
// whole runner from one repeating timer through the engine-state machine.
//
//   0..4   development download of the game's assets (no game file found)
//   5      first start-up phase: RunnerMain (game data, window size)
//   6..8   splash: the splash is shown from 0.2 s after entering 6 until
//          state 9, at least 3.2 s
//   9      second start-up phase: Runner_Init (graphics, input, every chunk,
//          the first room); a relaunch runs the first phase again before it
//   11     running: one frame tick per timer tick
//   12     ending (the window closed or the application quits while a game
//          change is pending)
//   13     stopped: the next tick ends the application
//
// The event loop (run) pumps the window system's events, polls the HTTP
// client and calls the timer function about every 2 ms of the runner clock
// (Clock_Sleep: tests that install a test clock run it without waiting).
// Closing the window and the window system's quit request (Ctrl-C in the
// terminal arrives as one) end the run as the quit rules say; the process
// then tears the runner down and ends cleanly.
//
// Under -headless no window is opened: the machine runs the same states
// without a view (nothing is drawn).  A window system that cannot open a
// window is treated the same way.

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <cstdint>
#include <string>
#include <vector>

class QKGLView;

// The launch command line: the process arguments joined with single spaces,
// logged and parsed once per process (a -game named there is known before
// the game file is looked for).  Later calls do nothing.
void Mac_ProcessLaunchCommandLine();

// The user defaults (a small INI file in the save area, "userdefaults.ini",
// section [Defaults]): the development download's host and port.
std::string Mac_UserDefaults_Get(const char* key);
void Mac_UserDefaults_Set(const char* key, const char* value);

class Mac_RunnerAppDelegate {
public:
    Mac_RunnerAppDelegate();
    ~Mac_RunnerAppDelegate();
    Mac_RunnerAppDelegate(const Mac_RunnerAppDelegate&) = delete;
    Mac_RunnerAppDelegate& operator=(const Mac_RunnerAppDelegate&) = delete;

    // --- Application life ---------------------------------------------------------------
    // The launch: the command line, the window and its view (unless
    // headless), startGame.
    void applicationDidFinishLaunching();
    // One turn of the event loop: events, HTTP, one timer tick, the wait to
    // the next tick.
    void runOnce();
    // Turns until the application terminates; the process exit status.
    int run();
    bool terminated() const { return m_terminated; }
    // 0, or 1 when the game could not be started.
    int exitStatus() const { return m_exitStatus; }
    // The window system's events, dispatched to the view and the window
    // handlers.
    void pumpEvents();
    void handleEvent(const SDL_Event& event);

    // --- Engine states ------------------------------------------------------------------
    void startGame();
    void timerFunc();
    void performGameStep();
    void enterState(int state);
    bool beenInStateForSecs(float seconds) const;
    void restartDownload();
    int engineState() const { return m_engineState; }
    // Every state entered through enterState, in order, with the runner
    // clock's time of entering it (tests).
    struct StateEntry {
        int state;
        int64_t time;
    };
    const std::vector<StateEntry>& stateHistory() const { return m_history; }

    // --- Quitting -------------------------------------------------------------------------
    // The application is asked to terminate: applicationShouldTerminate, and
    // when that allows it applicationWillTerminate and the end of the loop.
    void terminate();
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    bool windowShouldClose();
    void windowWillClose();
    void mainWindowIsClosing();
    // Focus: the window lost or gained the keyboard.
    void windowDidResignKey();
    void windowDidBecomeKey();

    // The in-engine message window mode: while it is on, each tick runs one
    // message step instead of the state's work.
    void setMessageMode(bool on) { m_messageMode = on; }
    bool messageMode() const { return m_messageMode; }

    // --- Debug controls -------------------------------------------------------------------
    void debugWindowRun();
    void debugWindowPause();
    void debugWindowSingleStep();
    void debugWindowSingleStop();

    // --- Development download --------------------------------------------------------------
    // Completion of the download request: finished (with an error text or
    // null) or failed.
    void requestFinished(const char* error);
    void requestFailed(const char* error);
    bool downloadRunning() const { return m_currentRequest != 0; }
    // The last message of the download panel.
    const std::string& downloadMessage() const { return m_downloadMessage; }

    // --- Window (full screen, sizes, cursor, titles) --------------------------------------------
    void setWindowOptions();
    bool useOldSchoolFullScreenSwitching() const { return false; }
    void safeToggleFullScreen();
    // Fits the window size into the screen's usable area and applies it.
    void setContentSize();
    void updateRoomSize();
    void hideMouseCursor();
    void showMouseCursor();
    // The cursor rule: hidden when already hidden or the game's cursor is
    // none (-1), shown otherwise.
    void applyCursorRule();
    void updateMousePos();
    void propagateGameName(const char* name);
    void propagateCopyright(const char* text);
    // The frame size a user resize of the window should end at (width and
    // height of the whole window, decorations included).
    void windowWillResize(float proposedWidth, float proposedHeight, float* width, float* height);
    // The window's size limits (content sizes; -1 or 0 maximum: no limit).
    void setWindowLimits(int minWidth, int maxWidth, int minHeight, int maxHeight);
    bool windowShouldZoom() const;
    void windowWillEnterFullScreen();
    void windowDidEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidExitFullScreen();
    void mainWindowResized();
    void mouseEntered();
    void mouseExited();

    SDL_Window* window() const { return m_window; }
    QKGLView* glView() const { return m_glView; }
    bool windowResizable() const { return m_windowResizable; }
    bool optionsApplied() const { return m_optionsApplied; }
    bool cursorHidden() const { return m_cursorHidden; }
    const std::string& gameName() const { return m_gameName; }
    const std::string& copyright() const { return m_copyright; }
    bool needsResize() const { return m_needsResize; }
    void setNeedsResize() { m_needsResize = true; }

private:
    void createWindow();
    void destroyWindow();
    void contentSize(float* width, float* height) const;
    void decorations(float* width, float* height) const;
    void stateWork();
    void downloadStart();
    void expandArchive();
    void setDownloadMessage(const char* message);
    void secondPhase();
    void runningTick();
    void endRunner();
    void performMessageStep();

    int m_engineState = 0;
    int64_t m_dateStateEntered = 0;
    std::vector<StateEntry> m_history;
    SDL_Window* m_window = nullptr;
    QKGLView* m_glView = nullptr;
    int m_currentRequest = 0;
    bool m_singleStep = false;
    bool m_haveInternet = false;
    bool m_windowResizable = false;
    bool m_terminated = false;
    int m_exitStatus = 0;
    std::string m_gamePath;     // the game named with -game (an archive to expand)
    bool m_messageMode = false; // the in-engine message window is up
    bool m_gameStarted = false; // the second start-up phase has run
    bool m_runnerLive = false;  // RunnerMain ran and the runner has not been ended since
    bool m_relaunch = false;    // state 9 starts a game the last one asked for
    int64_t m_tickStart = 0;
    std::string m_downloadMessage;

    // Window options.
    bool m_optionsApplied = false;
    bool m_cursorHidden = false;
    bool m_autoHide = false;
    bool m_needsResize = false;
    int m_minWidth = -1, m_maxWidth = -1, m_minHeight = -1, m_maxHeight = -1;
    std::string m_gameName;
    std::string m_copyright;
};

// The one application, or null (before launch, in tests without one).
extern Mac_RunnerAppDelegate* g_AppDelegate;

// The application entry: launch, the event loop, the end; the process exit
// status.
int Mac_ApplicationMain();

// The "restarted" marker of qkg_player_restarted: set at launch, cleared
// whenever a game change leads back to the second start-up phase.
bool Mac_PlayerRestartedMarker();

// Back to the start of a process: the launch command line is processed
// again and the restarted marker set (tests).
void Mac_ResetApplicationState();
