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
// Closing the window, the window system's quit request and the quit
// signals (SIGTERM, SIGINT: Mac_Signals.h) end the run as the quit rules
// say, also while a message box or another modal wait is up; the process
// then tears the runner down and ends cleanly.
//
// Under -headless no window is opened: the machine runs the same states
// without a view (nothing is drawn).  A window system that cannot open a
// window is treated the same way.

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSprite;
class LoginView;
class MessageView;
class QKGLView;
class QuestionView;
class TextPanel;

// The drawn message window of show_message_ext (Mac_RunnerAppDelegate_Message).
struct WindowMessageButton {
    bool bMouseWasDownOver = false;
    std::string text;  // an empty text is not shown
};
struct WindowMessage {
    bool bIsInMessageMode = false;  // the timer runs message steps, the game is paused
    int messageMode = 0;            // 0: a message with buttons
    // The window rectangle; each 0 means its default.
    int positionX = 0, positionY = 0, width = 0, height = 0;
    int backgroundTexture = -1;  // background index whose image fills the window; -1 plain grey
    std::string message;
    std::string getStringText;
    int buttonSprite = -1;  // sprite index whose frames draw the buttons; -1 drawn rectangles
    WindowMessageButton button[3];
    int nButtonHit = 0;  // the clicked button's slot 1..3, 0 none
};
// A rectangle in the game view's pixels, y growing downwards.
struct MessageRect {
    int x, y, w, h;
};

// The launch command line: the process arguments joined with single spaces,
// logged and parsed once per process (a -game named there is known before
// the game file is looked for).  Later calls do nothing.
void Mac_ProcessLaunchCommandLine();

// The user defaults (a small INI file in the save area, "userdefaults.ini",
// section [Defaults]): the development download's host and port.
// Whether windows of the window system's video driver can be seen: any
// driver but offscreen and dummy, and those two only when the driver list
// asked for (SDL_VIDEODRIVER, `asked`, comma-separated) names them.
bool Mac_VideoDriverIsVisible(const char* driver, const char* asked);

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
    void setMessageMode(bool on) { windowMessage.bIsInMessageMode = on; }
    bool messageMode() const { return windowMessage.bIsInMessageMode; }

    // --- Panels and the message window (Mac_RunnerAppDelegate_Message.cpp) ------------------
    MessageView* messagePanel() const { return m_messagePanel.get(); }
    QuestionView* questionPanel() const { return m_questionPanel.get(); }
    LoginView* loginPanel() const { return m_loginPanel.get(); }
    // A key, text or mouse-button event that belongs to a visible drawn
    // panel goes to it (true); so do the releases of keys and buttons that
    // went down on a panel, also after it closed.
    bool routePanelEvent(const SDL_Event& event);
    // Draws the visible drawn panel over the frame (the frame must be open).
    void drawPanels();
    // The window system's events while the game waits in a dialog or the
    // message window: quitting and closing the window are held back (and
    // end the wait); everything else is handled as usual.
    void pumpModalEvents();
    bool modalQuitRequested() const { return !m_heldQuitEvents.empty(); }
    // The held-back quit events go back to the queue for the event loop.
    void resumeQuitEvents();
    // One turn of a blocking dialog wait: events, then a frame with the panel.
    void dialogStep();

    int Message_ShowMessage(const char* message, const char* button1, const char* button2, const char* button3);
    void showMessageWindow();
    void enterMessageWindowMode(int mode);
    void exitMessageWindowMode();
    void releaseOldMessageData();
    void beginFrame();
    void endFrame();
    void updateRenderMessageWindow();
    MessageRect getMesageWindowRect() const;
    void messageRenderBackground(const MessageRect& rect);
    void messageRenderMessage(const MessageRect& rect);
    bool messageRenderButtons(const MessageRect& rect);
    bool messageRenderButton(int index, const MessageRect& rect);
    void Message_SetBackground(int background) { windowMessage.backgroundTexture = background; }
    void Message_SetButtonSprite(int sprite) { windowMessage.buttonSprite = sprite; }
    // The layout rules (pure): the window rectangle in a W x H view, the
    // spacing of n buttons across a width, a button's width, its centre
    // (relative to the window's left edge) and its height.
    static MessageRect messageWindowRect(int viewWidth, int viewHeight, const WindowMessage& record);
    static int messageGetInterButtonDist(int nButtons, int width);
    static int messageGetButtonWidth(int nButtons, int width, int spacing, const CSprite* sprite);
    static int messageGetButtonCentreX(int index, int nButtons, int width);
    static int messageGetButtonHeight(const CSprite* sprite);
    // The shown buttons' slots (0..2) in order; slot 0 alone when every
    // text is empty.
    std::vector<int> messageShownButtons() const;

    WindowMessage windowMessage;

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
    // The pause (seconds) state 0 waits before the next try: 0 before any
    // failure, then 1, 2, 4 ... up to 60 with each failed try in a row (a
    // failed download, expansion or check); a game that starts resets it.
    int retryPauseSeconds() const;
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
    // The window system would not make the window full screen: it stays as it is.
    void windowDidFailToEnterFullScreen();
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
    // The game's window and its view; false (with the reason) when no window
    // a user can see can be opened.
    bool createWindow(std::string* reason);
    void destroyWindow();
    void windowDestroyed();
    void contentSize(float* width, float* height) const;
    void decorations(float* width, float* height) const;
    void stateWork();
    void downloadStart();
    void expandArchive();
    // A try failed: the panel shows why and the next one waits longer.
    void downloadFailed(const char* message);
    void setDownloadMessage(const char* message);
    void secondPhase();
    void runningTick();
    void endRunner();
    void performMessageStep();
    TextPanel* visiblePanel() const;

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
    bool m_windowLost = false;  // another program destroyed the window
    int m_exitStatus = 0;
    std::string m_gamePath;     // the game named with -game (an archive to expand)
    std::unique_ptr<MessageView> m_messagePanel;
    std::unique_ptr<QuestionView> m_questionPanel;
    std::unique_ptr<LoginView> m_loginPanel;
    std::vector<SDL_Event> m_heldQuitEvents;  // quit requests during a modal wait
    std::vector<int> m_panelKeys;             // scancodes that went down on a panel
    uint32_t m_panelButtons = 0;              // mouse buttons that went down on a panel
    bool m_messageFrameOwned = false;         // the message step opened the renderer's frame
    bool m_gameStarted = false; // the second start-up phase has run
    bool m_runnerLive = false;  // RunnerMain ran and the runner has not been ended since
    bool m_relaunch = false;    // state 9 starts a game the last one asked for
    int64_t m_tickStart = 0;
    std::string m_downloadMessage;
    int m_failedTries = 0;  // failed download tries in a row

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
