#include "Mac_Runner/Mac_RunnerAppDelegate.h"

#include <SDL2/SDL.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Files/Base/IniFile.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Console.h"
#include "Files/Function/Function_Kesh.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Run_Globals.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/LoginView.h"
#include "Mac_Runner/Mac_KeyCodes.h"
#include "Mac_Runner/Mac_Signals.h"
#include "Mac_Runner/MessageView.h"
#include "Mac_Runner/QuestionView.h"
#include "Mac_Runner/Mac_X11.h"
#include "Mac_Runner/QKGLView.h"

Mac_RunnerAppDelegate* g_AppDelegate = nullptr;

void* Mac_GetWindowHandle() { return g_AppDelegate ? static_cast<void*>(g_AppDelegate->window()) : nullptr; }

void* Mac_GetDeviceHandle()
{
    QKGLView* view = g_AppDelegate ? g_AppDelegate->glView() : nullptr;
    return view ? static_cast<void*>(view->getContext()) : nullptr;
}

namespace {

constexpr int64_t kTimerInterval = 2000;  // microseconds between timer ticks
constexpr int kFirstWindowWidth = 1024, kFirstWindowHeight = 768;
constexpr char kUserDefaultsFile[] = "userdefaults.ini";
constexpr char kUserDefaultsSection[] = "Defaults";
constexpr char kHostKey[] = "host_ip_address_preference";
constexpr char kPortKey[] = "host_port_preference";
// The development download, in the save area's "game" folder: the archive
// of the game that was last checked whole, the one being fetched, and the
// folder a fetched archive is expanded into before it replaces the game.
constexpr char kArchive[] = "/GameAssetsMac.zip";
constexpr char kFetching[] = "/GameAssetsMac.zip.download";
constexpr char kExpanding[] = "/.expanding";
// The pause before the next try after a failed one: 1 s after the first,
// doubling with each failure in a row, at most a minute.
constexpr int kLongestRetryPause = 60;

bool g_commandLineProcessed = false;
bool g_restartedMarker = true;

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void MakeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0775);
    mkdir(path.c_str(), 0775);
}

// Puts every file and folder of `from` in place of its namesake in `to`
// (each replaced whole, so that nothing of an older game stays beside a
// newer one); false, saying which, when one cannot be moved.
bool ReplaceEntries(const std::string& from, const std::string& to)
{
    DIR* dir = opendir(from.c_str());
    if (!dir) return false;
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        std::string source = from + "/" + entry->d_name, target = to + "/" + entry->d_name;
        Mac_DeleteFile(target.c_str());
        if (rename(source.c_str(), target.c_str()) != 0) {
            gMainConsole->Output("Cannot put %s in place: %s\n", target.c_str(), strerror(errno));
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

// The end of the development download, reported by the HTTP client.
void DownloadDone(void* user, bool ok, const char* error)
{
    auto* app = static_cast<Mac_RunnerAppDelegate*>(user);
    if (ok)
        app->requestFinished(nullptr);
    else
        app->requestFailed(error);
}

}  // namespace

bool Mac_VideoDriverIsVisible(const char* driver, const char* asked)
{
    if (!driver) return false;
    if (strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0) return true;
    // The driver list asked for (SDL_VIDEODRIVER) names it: the user wants it.
    std::string list = asked ? asked : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (list.compare(start, end - start, driver) == 0) return true;
        start = end + 1;
    }
    return false;
}

// --- Process-wide helpers ----------------------------------------------------------------------------

void Mac_ProcessLaunchCommandLine()
{
    if (g_commandLineProcessed) return;
    g_commandLineProcessed = true;
    std::string line;
    for (int i = 0; i < Runner_GetProcessArgumentCount(); ++i) {
        if (i > 0) line += ' ';
        line += Runner_CommandLineWord(Runner_GetProcessArgument(i));
    }
    gMainConsole->Output("Command Line = %s\n", line.c_str());
    Runner_ProcessCommandLine(line.c_str());
}

std::string Mac_UserDefaults_Get(const char* key)
{
    IniFile ini(kUserDefaultsFile);
    return ini.ReadString(kUserDefaultsSection, key, "");
}

void Mac_UserDefaults_Set(const char* key, const char* value)
{
    IniFile ini(kUserDefaultsFile);
    ini.WriteString(kUserDefaultsSection, key, value ? value : "");
    MEM_FREE(ini.Serialise());
}

bool Mac_PlayerRestartedMarker() { return g_restartedMarker; }

void Mac_ResetApplicationState()
{
    g_commandLineProcessed = false;
    g_restartedMarker = true;
}

// --- Life ---------------------------------------------------------------------------------------------------

Mac_RunnerAppDelegate::Mac_RunnerAppDelegate()
    : m_messagePanel(std::make_unique<MessageView>()), m_questionPanel(std::make_unique<QuestionView>()),
      m_loginPanel(std::make_unique<LoginView>())
{
}

Mac_RunnerAppDelegate::~Mac_RunnerAppDelegate()
{
    destroyWindow();
    if (g_AppDelegate == this) {
        g_AppDelegate = nullptr;
        Mac_QuitSignals_Uninstall();
    }
}

bool Mac_RunnerAppDelegate::createWindow(std::string* reason)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            *reason = SDL_GetError();
            return false;
        }
        // The GL library stays loaded for the rest of the process: closing
        // the last GL window would otherwise unload the driver with
        // allocations of its own still held (a later window loads it again).
        SDL_GL_LoadLibrary(nullptr);
    }
    // With no display to use the window system falls back to a driver whose
    // windows nobody sees; that is only right when it was asked for.
    if (!Mac_VideoDriverIsVisible(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
        *reason = std::string("no display was found (the window system fell back to its ") +
                  SDL_GetCurrentVideoDriver() + " driver)";
        return false;
    }
    QKGLView::preparePixelFormat();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (Mac_GetBundleValue("QKMacUseRetina", nullptr)) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    m_window = SDL_CreateWindow(Mac_GetBundleValue("DisplayName", "Corvane"), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, kFirstWindowWidth, kFirstWindowHeight, flags);
    if (!m_window) {
        *reason = SDL_GetError();
        return false;
    }
    // On X11 the window's real size and the errors about it come from the X
    // server itself.
    Mac_X11_Attach(m_window);
    m_glView = new QKGLView(m_window);
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    m_glView->backingSize(&pw, &ph);
    g_BackingScale = w > 0 && pw > 0 ? float(pw) / float(w) : 1.0f;
    return true;
}

void Mac_RunnerAppDelegate::destroyWindow()
{
    delete m_glView;
    m_glView = nullptr;
    Mac_X11_Detach();
    if (m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
    if (m_cursorHidden) SDL_ShowCursor(SDL_ENABLE);
    m_cursorHidden = false;
}

void Mac_RunnerAppDelegate::applicationDidFinishLaunching()
{
    g_AppDelegate = this;
    // SIGTERM and SIGINT end the game whatever it is doing; installed before
    // the window system starts, which then keeps its own handlers out.
    Mac_QuitSignals_Install();
    Mac_ProcessLaunchCommandLine();
    g_BackingScale = 1.0f;
    std::string reason;
    if (!g_Headless && !createWindow(&reason)) {
        // A game nobody can see or play would run on invisibly: the user is
        // told why, and the process fails.
        gMainConsole->Output("No window can be opened: %s\n", reason.c_str());
        fprintf(stderr,
                "Corvane: no window can be opened: %s.\n"
                "Run it on a display (DISPLAY or WAYLAND_DISPLAY), or with -headless to run without a window.\n",
                reason.c_str());
        fflush(stderr);
        destroyWindow();
        m_exitStatus = 1;
        m_engineState = 13;
        m_terminated = true;
        return;
    }
    // Without a window the event loop still needs the window system's event
    // queue (a quit signal arrives through it).
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) SDL_InitSubSystem(SDL_INIT_EVENTS);
    gMainConsole->Output("Data path = <%s>\n", Mac_ApplicationSupportPath());
    propagateGameName(nullptr);
    m_windowResizable = true;
    m_haveInternet = Mac_IsNetworkConnected();
    gMainConsole->Output("Reachable = %s\n", m_haveInternet ? "have internet" : "no internet");
    startGame();
}

void Mac_RunnerAppDelegate::pumpEvents()
{
    // A quit signal is the window system's quit request.
    if (Mac_QuitSignals_Take()) terminate();
    SDL_Event event;
    while (!m_terminated && SDL_PollEvent(&event)) handleEvent(event);
    if (!m_terminated && !m_windowLost && Mac_X11_WindowLost()) windowDestroyed();
}

void Mac_RunnerAppDelegate::windowDestroyed()
{
    // Another program destroyed the window: the game ends as when the user
    // closes it (Room End, Game End and the saves they make), and nothing is
    // drawn into the window any more.
    m_windowLost = true;
    gMainConsole->Output("The game window was destroyed by another program: the game ends as when it is closed\n");
    if (windowShouldClose()) {
        windowWillClose();
        mainWindowIsClosing();
    }
}

void Mac_RunnerAppDelegate::runOnce()
{
    // On a playback run's frame clock a tick that ran a frame has moved the
    // clock by the frame's time and sleeps no more; one that did not sleeps
    // the interval.
    m_tickStart = Clock_Now();
    pumpEvents();
    if (m_terminated) return;
    // The HTTP client's progress and completions (the development download's
    // among them) arrive before the tick's work.
    Mac_HttpPoll();
    timerFunc();
    if (m_terminated) return;
    int64_t remaining = kTimerInterval - (Clock_Now() - m_tickStart);
    if (remaining > kTimerInterval) remaining = kTimerInterval;  // the clock was reset
    Clock_Sleep(remaining);
}

int Mac_RunnerAppDelegate::run()
{
    while (!m_terminated) runOnce();
    return m_exitStatus;
}

// --- Engine states ---------------------------------------------------------------------------------------

void Mac_RunnerAppDelegate::enterState(int state)
{
    m_engineState = state;
    // The start-up states (the splash) keep real time: no frame runs during
    // them, and a playback run's frame clock moves only with the frames.
    m_dateStateEntered = Clock_RealNow();
    m_history.push_back(StateEntry{state, m_dateStateEntered});
}

bool Mac_RunnerAppDelegate::beenInStateForSecs(float seconds) const
{
    return double(Clock_RealNow() - m_dateStateEntered) >= double(seconds) * 1000000.0;
}

void Mac_RunnerAppDelegate::startGame()
{
    // A game named with -game is the game; else the bundle's game.ios.  The
    // runner parses the whole line again in RunnerMain, with the game
    // appended at its end (so that a -debug before it still counts).
    bool named = GamePath != nullptr;
    std::string path = named ? std::string(GamePath) : std::string(Mac_GetBundleResourcesPath()) + "/game.ios";
    Runner_SetText(&GamePath, nullptr);
    m_gamePath = named ? path : std::string();
    if (FileExists(path)) {
        size_t slash = path.rfind('/');
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        gMainConsole->Output("Requested file: %s\n", base.c_str());
        size_t dot = base.rfind('.');
        if (dot != std::string::npos && base.compare(dot + 1, std::string::npos, "zip") == 0) {
            enterState(3);
        } else {
            Runner_SetShellGame(path.c_str(), true);
            Mac_ResetDirectories();
            enterState(5);
        }
    } else if (named) {
        // A named file that is not there: the runner's load reports it.
        Runner_SetShellGame(path.c_str(), true);
        enterState(5);
    } else if (g_HeadlessNoGameQuery) {
        // Without a window no host is asked for the game (the development
        // download): the runner reports that there is none.
        Runner_SetShellGame(nullptr, false);
        enterState(5);
    } else {
        Runner_SetShellGame(nullptr, false);
        enterState(0);
        setWindowOptions();
    }
}

void Mac_RunnerAppDelegate::timerFunc()
{
    bool minimised = m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
    if (!minimised) performGameStep();
    if (m_engineState == 13) terminate();
}

void Mac_RunnerAppDelegate::performGameStep()
{
    if (m_engineState == 13) return;
    if (m_engineState >= 10) {
        g_Device.present = true;
        if (m_glView) m_glView->beginRender(false);
    }
    float w = 0.0f, h = 0.0f;
    if (messageMode()) {
        performMessageStep();
    } else {
        stateWork();
        contentSize(&w, &h);
    }
    if (m_engineState >= 10 && m_glView && m_glView->contextCreated() && !m_windowLost) {
        m_glView->endRender(w, h, g_Device.present);
    }
}

void Mac_RunnerAppDelegate::stateWork()
{
    auto splashFrame = [this](bool withSplash) {
        if (!m_glView) return;
        float w = 0.0f, h = 0.0f;
        contentSize(&w, &h);
        m_glView->beginRender(withSplash);
        m_glView->endRender(w, h, false);
    };
    switch (m_engineState) {
    case 0:
        downloadStart();
        break;
    case 1:
        break;  // the download's completion moves on
    case 2:
        setDownloadMessage("Downloaded: Expanding...");
        enterState(3);
        break;
    case 3:
        expandArchive();
        break;
    case 4:
        enterState(0);
        break;
    case 5: {
        // Only a game change asked for from now on starts another game.
        g_StartPending = false;
        bool ok = RunnerMain();
        m_runnerLive = true;
        if (!ok) {
            // A load that ended without the process ending: a game started
            // by another game goes back to it; otherwise the run is over.
            endRunner();
            m_gameStarted = true;
            if (g_StartPending) {
                m_relaunch = true;
                enterState(9);
            } else {
                m_exitStatus = 1;
                enterState(13);
            }
            break;
        }
        // The full-screen flag is set when the window really went full
        // screen (windowDidEnterFullScreen), not when it was asked for.
        if (OptionFlags & 1) safeToggleFullScreen();
        enterState(6);
        break;
    }
    case 6:
        if (beenInStateForSecs(0.2f)) {
            splashFrame(true);
            if (m_glView) m_glView->setHidden(false);
            enterState(7);
        }
        break;
    case 7:
        splashFrame(true);
        if (beenInStateForSecs(0.2f)) enterState(8);
        break;
    case 8:
        if (!beenInStateForSecs(3.0f)) {
            splashFrame(true);
        } else {
            splashFrame(false);
            enterState(9);
        }
        break;
    case 9:
        secondPhase();
        break;
    case 11:
        runningTick();
        break;
    case 12:
        g_Device.present = false;  // an ending frame shows nothing
        endRunner();
        if (g_LaunchedByGame || g_StartPending) {
            g_restartedMarker = false;
            m_relaunch = true;
            enterState(9);
        }
        break;
    default:
        break;
    }
}

void Mac_RunnerAppDelegate::secondPhase()
{
    g_StartPending = false;
    m_gameStarted = true;
    enterState(11);
    g_Device.present = false;
    if (m_glView) {
        m_glView->beginRender(false);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    bool ok;
    if (m_relaunch) {
        // The game the last one asked for: its command line and first
        // phase, then the second.
        m_relaunch = false;
        ok = Runner_Restart();
        m_runnerLive = true;
        ok = ok && Runner_Init();
    } else {
        ok = Runner_Init();
    }
    if (ok && g_Running) return;
    endRunner();
    if (g_StartPending) {
        m_relaunch = true;
        enterState(9);
        return;
    }
    m_exitStatus = 1;
    enterState(13);
}

void Mac_RunnerAppDelegate::runningTick()
{
    g_Device.present = false;
    bool paused = g_Paused;
    if (m_singleStep) g_Paused = false;
    if (m_glView) m_glView->updateEvents();
    Runner_Tick();
    // A text-entry or login panel waiting for its answer shows over the
    // game's frame.
    if (g_Device.present) drawPanels();
    if (!g_Running) {
        bool failed = Run_StartFailed();
        endRunner();
        if (g_StartPending) {
            g_restartedMarker = false;
            m_relaunch = true;
            enterState(9);
        } else {
            if (failed) m_exitStatus = 1;
            enterState(13);
        }
    }
    if (m_singleStep) {
        m_singleStep = false;
        g_Paused = paused;
    }
}

void Mac_RunnerAppDelegate::endRunner()
{
    if (!m_runnerLive) return;
    m_runnerLive = false;
    if (m_glView) m_glView->lockFocus();
    Runner_End();
}

void Mac_RunnerAppDelegate::contentSize(float* width, float* height) const
{
    int w = 0, h = 0;
    if (m_window && !Mac_X11_WindowSize(&w, &h)) SDL_GetWindowSize(m_window, &w, &h);
    *width = float(w);
    *height = float(h);
}

void Mac_RunnerAppDelegate::decorations(float* width, float* height) const
{
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!m_window || SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    *width = float(left + right);
    *height = float(top + bottom);
}

// --- Development download ---------------------------------------------------------------------------------

void Mac_RunnerAppDelegate::setDownloadMessage(const char* message)
{
    m_downloadMessage = message ? message : "";
    gMainConsole->Output("%s\n", m_downloadMessage.c_str());
    if (m_window) SDL_SetWindowTitle(m_window, m_downloadMessage.c_str());
}

int Mac_RunnerAppDelegate::retryPauseSeconds() const
{
    if (m_failedTries <= 0) return 0;
    return m_failedTries > 6 ? kLongestRetryPause : std::min(kLongestRetryPause, 1 << (m_failedTries - 1));
}

void Mac_RunnerAppDelegate::downloadFailed(const char* message)
{
    setDownloadMessage(message);
    ++m_failedTries;
    gMainConsole->Output("Next try in %d s\n", retryPauseSeconds());
}

void Mac_RunnerAppDelegate::downloadStart()
{
    // After a failed try the next one waits its pause (in this state, from
    // entering it), so that a server that keeps failing is not asked again
    // and again at once.
    if (!beenInStateForSecs(float(retryPauseSeconds()))) return;
    std::string host = Mac_UserDefaults_Get(kHostKey);
    std::string port = Mac_UserDefaults_Get(kPortKey);
    m_currentRequest = 0;
    if (host.empty() || port.empty()) {
        Mac_UserDefaults_Set(kHostKey, "127.0.0.1");
        Mac_UserDefaults_Set(kPortKey, "51268");
        // The settings: the values the next tick downloads with, and where
        // they are kept.
        gMainConsole->Output("Development download from host %s port %s (%s%s, [%s])\n",
                             Mac_UserDefaults_Get(kHostKey).c_str(), Mac_UserDefaults_Get(kPortKey).c_str(),
                             Mac_GetSaveDirectory(), kUserDefaultsFile, kUserDefaultsSection);
        return;
    }
    // Fetched beside the last good archive, which stays until this one has
    // been expanded and checked whole.
    std::string destination = std::string(Mac_GetSaveDirectory()) + "game" + kFetching;
    std::string url = "http://" + host + ":" + port + "/GameAssetsMac.zip";
    gMainConsole->Output("%s port %s\n", host.c_str(), port.c_str());
    setDownloadMessage("Connecting...");
    MakeDirectories(std::string(Mac_GetSaveDirectory()) + "game");
    int request = Mac_HttpDownload(url.c_str(), destination.c_str(), DownloadDone, this);
    enterState(1);
    m_currentRequest = request;
}

void Mac_RunnerAppDelegate::requestFinished(const char* error)
{
    if (error && *error) {
        gMainConsole->Output("Download Error : %s\n", error);
        setDownloadMessage(error);
    }
    if (!m_currentRequest) return;
    m_currentRequest = 0;
    enterState(2);
}

void Mac_RunnerAppDelegate::requestFailed(const char* error)
{
    gMainConsole->Output("Download Error : %s\n", error ? error : "");
    if (!m_currentRequest) return;
    downloadFailed(error);
    enterState(4);
    m_currentRequest = 0;
}

void Mac_RunnerAppDelegate::restartDownload()
{
    if (m_currentRequest) Mac_HttpCancelDownload(m_currentRequest);
    m_currentRequest = 0;
    enterState(0);
}

void Mac_RunnerAppDelegate::expandArchive()
{
    std::string gameDirectory = std::string(Mac_GetSaveDirectory()) + "game";
    bool fetched = m_gamePath.empty();
    std::string archive = fetched ? gameDirectory + kFetching : m_gamePath;
    std::string assets = gameDirectory + "/assets";
    std::string expanding = gameDirectory + kExpanding;
    MakeDirectories(gameDirectory);
    MakeDirectories(assets);
    gMainConsole->Output("Archive: %s\nGame directory: %s\nAssets directory: %s\n", archive.c_str(),
                         gameDirectory.c_str(), assets.c_str());
    // The archive is expanded into a folder of its own and checked there:
    // the game folder (the last good game and its archive) changes only
    // once the whole archive has expanded and holds a game.  Entries are
    // written through the save-area mapping: the folder is named relative to
    // the save area (no game is loaded, so a relative name maps there; the
    // absolute one would be nested inside it).
    Mac_DeleteFile(expanding.c_str());  // what an interrupted expansion left
    const char* failure = nullptr;
    if (LoadSave_ExtractZip(archive.c_str(), nullptr, 0, 0, (std::string("game") + kExpanding).c_str()) <= 0)
        failure = "Error on Expand, will retry...";
    else if (!FileExists(expanding + "/assets/game.ios"))
        failure = "Not an iOS package, will retry...";
    else if (!ReplaceEntries(expanding, gameDirectory))
        failure = "Error on Expand, will retry...";
    Mac_DeleteFile(expanding.c_str());
    if (failure) {
        if (fetched) remove(archive.c_str());
        // The next try fetches from the host; its archive is the one to
        // expand then, not the named one again.
        m_gamePath.clear();
        downloadFailed(failure);
        enterState(0);
        return;
    }
    if (fetched) rename(archive.c_str(), (gameDirectory + kArchive).c_str());
    m_failedTries = 0;
    std::string gameFile = assets + "/game.ios";
    Runner_SetShellGame(gameFile.c_str(), true);
    Mac_ResetDirectories();
    propagateGameName(m_gameName.empty() ? nullptr : m_gameName.c_str());
    enterState(5);
}

// --- Quitting ---------------------------------------------------------------------------------------------------

void Mac_RunnerAppDelegate::terminate()
{
    if (m_terminated) return;
    if (!m_gameStarted) {
        // Before the second start-up phase no game runs and no game change
        // can be pending: whatever the first phase set up is torn down and
        // the application ends.
        g_Running = false;
        endRunner();
        m_engineState = 13;
        m_terminated = true;
        return;
    }
    if (!applicationShouldTerminate()) return;
    applicationWillTerminate();
    m_terminated = true;
}

bool Mac_RunnerAppDelegate::applicationShouldTerminate()
{
    if (g_LaunchedByGame || g_StartPending) {
        g_Running = false;
        m_engineState = 12;
        return false;
    }
    // The game ends as at the end of a run (Room End, Game End, teardown),
    // also when the window's closing has already stopped it.
    g_Running = false;
    endRunner();
    m_engineState = 13;
    return true;
}

void Mac_RunnerAppDelegate::applicationWillTerminate()
{
    if (g_LaunchedByGame) {
        enterState(12);
        return;
    }
    if (g_Running || m_engineState != 13) {
        g_Running = false;
        m_engineState = 12;
    }
}

bool Mac_RunnerAppDelegate::windowShouldClose()
{
    if (!m_gameStarted) {
        terminate();
        return false;
    }
    if (g_LaunchedByGame || g_StartPending) {
        g_Running = false;
        m_engineState = 12;
        return false;
    }
    return true;
}

void Mac_RunnerAppDelegate::windowWillClose()
{
    g_Running = false;
    m_engineState = 12;
}

void Mac_RunnerAppDelegate::mainWindowIsClosing() { terminate(); }

void Mac_RunnerAppDelegate::windowDidResignKey() { PauseEvent_Notify(true); }
void Mac_RunnerAppDelegate::windowDidBecomeKey() { PauseEvent_Notify(false); }

// --- Debug controls -------------------------------------------------------------------------------------------------

void Mac_RunnerAppDelegate::debugWindowRun() { g_Paused = false; }

void Mac_RunnerAppDelegate::debugWindowPause()
{
    if (!messageMode()) g_Paused = true;
}

void Mac_RunnerAppDelegate::debugWindowSingleStep()
{
    if (messageMode()) return;
    g_Paused = true;
    m_singleStep = true;
}

void Mac_RunnerAppDelegate::debugWindowSingleStop() { enterState(13); }

// --- Events ----------------------------------------------------------------------------------------------------------

namespace {

// The UTF-16 units of a text event's UTF-8 text (at most `capacity`).
int TextUnits(const char* text, uint16_t* out, int capacity)
{
    int n = 0;
    while (*text && n < capacity) out[n++] = uint16_t(utf8_next_char(&text));
    return n;
}

// The characters of a key event: the text the window system typed for it
// (a text event queued right behind the key), else the key's own character.
int KeyCharacters(const SDL_KeyboardEvent& key, uint16_t* out, int capacity)
{
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        int n = TextUnits(next.text.text, out, capacity);
        if (n > 0) return n;
    }
    out[0] = Mac_KeyCharacter(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
    return 1;
}

}  // namespace

void Mac_RunnerAppDelegate::handleEvent(const SDL_Event& event)
{
    if (routePanelEvent(event)) return;
    QKGLView* view = m_glView;
    switch (event.type) {
    case SDL_SYSWMEVENT:
        Mac_X11_HandleEvent(event);
        break;
    case SDL_QUIT:
        terminate();
        break;
    case SDL_WINDOWEVENT:
        if (!m_window || event.window.windowID != SDL_GetWindowID(m_window)) break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (windowShouldClose()) {
                windowWillClose();
                mainWindowIsClosing();
            }
            break;
        case SDL_WINDOWEVENT_RESIZED: {
            float dw, dh, w, h;
            decorations(&dw, &dh);
            windowWillResize(float(event.window.data1) + dw, float(event.window.data2) + dh, &w, &h);
            int cw = int(w - dw), ch = int(h - dh);
            if (cw != event.window.data1 || ch != event.window.data2) SDL_SetWindowSize(m_window, cw, ch);
            mainWindowResized();
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (view) view->reshape();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            windowDidResignKey();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            windowDidBecomeKey();
            break;
        case SDL_WINDOWEVENT_ENTER:
            mouseEntered();
            break;
        case SDL_WINDOWEVENT_LEAVE:
            mouseExited();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int code = Mac_KeyCodeFromScancode(event.key.keysym.scancode);
        if (code == MAC_KEY_NONE || !view) break;
        if (Mac_IsModifierKeyCode(code)) {
            if (!event.key.repeat) view->flagsChanged(Mac_ModifierFlags(event.key.keysym.mod), code);
            break;
        }
        uint16_t characters[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        int count = KeyCharacters(event.key, characters, SDL_TEXTINPUTEVENT_TEXT_SIZE);
        if (event.type == SDL_KEYDOWN)
            view->keyDown(code, characters, count);
        else
            view->keyUp(code, characters, count);
        break;
    }
    case SDL_TEXTINPUT: {
        // Text that no key event took (an input method's composition):
        // typed without a key.
        uint16_t units[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        int n = TextUnits(event.text.text, units, SDL_TEXTINPUTEVENT_TEXT_SIZE);
        for (int i = 0; i < n; ++i) QKGLView::appendToIOString(units[i]);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!view) break;
        float x = float(event.button.x), y = float(event.button.y);
        uint32_t flags = Mac_ModifierFlags(uint16_t(SDL_GetModState()));
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.button == SDL_BUTTON_LEFT) {
            if (down)
                view->mouseDown(x, y, flags);
            else
                view->mouseUp(x, y, flags);
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            if (down)
                view->rightMouseDown(x, y);
            else
                view->rightMouseUp(x, y);
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        if (!view) break;
        float x = float(event.motion.x), y = float(event.motion.y);
        if (event.motion.state & SDL_BUTTON_LMASK)
            view->mouseDragged(x, y);
        else if (event.motion.state & SDL_BUTTON_RMASK)
            view->rightMouseDragged(x, y);
        else
            view->mouseMoved(x, y);
        break;
    }
    case SDL_MOUSEWHEEL:
        if (!view) break;
        view->scrollWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -float(event.wheel.y)
                                                                          : float(event.wheel.y));
        break;
    default:
        break;
    }
}

// --- The application entry ---------------------------------------------------------------------------------------

int Mac_ApplicationMain()
{
    Mac_RunnerAppDelegate application;
    application.applicationDidFinishLaunching();
    return application.run();
}
