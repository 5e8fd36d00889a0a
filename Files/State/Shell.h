#pragma once
// The shell (Mac_Runner) as the runner sees it: every service of the
// platform that the runner's areas call, declared here on the ground floor
// and defined by the shell, so that the runner reads nothing of the shell's
// own headers.  One section per shell file that defines its part.

#include <cstdint>

// ==== Mac_Dialogs.cpp ============================================================================
// The application's message, question, text-entry, login and error windows.
//
//   error window      the window system's message box with an OK button
//                     (show_message, runtime errors, asynchronous messages)
//   yes/no panel      the window system's message box with Yes and No
//                     (QuestionView); closing it answers no
//   text-entry panel  drawn over the game view (MessageView): a prompt, an
//                     editable field, OK and Cancel
//   login panel       drawn the same way (LoginView): user name, password
//   message window    drawn into the game view by the application, up to
//                     three buttons (show_message_ext); the game waits
//
// Message boxes need a window system: under -headless, or with SDL's
// offscreen or dummy video driver, no box can be shown; the error window
// then writes to standard error, and a question counts as a missing panel.
// The drawn panels need the application's game view.  A missing panel is
// never visible, so a blocking wait for it ends at once.
//
// Every function runs on the main thread.  Texts are UTF-8; '#' has already
// been turned into line breaks by the built-ins.

// --- Error window -----------------------------------------------------------------------------------
// Shows the message modally (titled with the window caption) and, once it
// is closed, logs "Moldra: <message>".
void Mac_ShowErrorBox(const char* message);
// Shows the text of an asynchronous message dialog modally; its OK answers
// that request (status 1, "OK"), closing the box answers nothing.
void Mac_ShowMessageDialog(const char* caption, const char* text, int requestId);

// --- Panels ----------------------------------------------------------------------------------------------
// The text-entry panel: the prompt as its label, the text in its field.  The
// caption is not shown.
void Mac_ShowMessagePanel(const char* caption, const char* prompt, const char* text);
bool Mac_IsMessagePanelVisible();
// The yes/no panel with the text; answered before this returns when a box
// can be shown.
void Mac_ShowQuestionPanel(const char* text);
bool Mac_IsQuestionPanelVisible();
// The login panel with the two texts; its answer completes the request.
void Mac_ShowLoginPanel(const char* userName, const char* password, int requestId);
bool Mac_IsLoginPanelVisible();
// One turn of a blocking wait: 0.01 s of sleep, then the window's events
// (so the panel can be answered) and a frame showing the panel.
void Mac_DialogSleep();

// --- The drawn message window ------------------------------------------------------------------------------
// Shows the message with its buttons and waits for a click.  Answers the
// pressed button's slot 1, 2 or 3 (an empty text is not shown but keeps its
// slot; with all three empty, one unlabelled button answers 1); 0 while the
// game is not running (logged as "Messages are disabled whilst game is
// quitting on Mac (%s)"), without a game view, or when the window system
// asks to quit while the window is up.
int Mac_ShowMessage(const char* message, const char* button1, const char* button2, const char* button3);
// The background (index, -1 none) and button sprite (index) of the window.
void Mac_MessageSetBackground(int background);
void Mac_MessageSetButtonSprite(int sprite);

// --- File dialogs ---------------------------------------------------------------------------------------------
// The open and save dialogs of the file-name built-ins: this platform has
// none, so both answer null.
const char* Mac_GetOpenFileName(const char* filter, const char* name, const char* directory, const char* caption);
const char* Mac_GetSaveFileName(const char* filter, const char* name, const char* directory, const char* caption);

// --- The window system's message box ---------------------------------------------------------------------
// Shows the text under the title with the buttons (left to right; Return
// presses `defaultButton`, Escape `escapeButton`, -1 none) and answers the
// pressed button's index, -1 when the box was closed without one (a quit
// signal closes it so), or -2 when no box can be shown (nor once a quit
// signal has come: the application is ending).
using Mac_MessageBoxFunction = int (*)(const char* title, const char* text, const char* const* buttons, int count,
                                       int defaultButton, int escapeButton);
int Mac_MessageBox(const char* title, const char* text, const char* const* buttons, int count, int defaultButton,
                   int escapeButton);
// Replaces the message box (tests answer boxes themselves); null returns to
// the window system's.
void Mac_SetMessageBoxFunction(Mac_MessageBoxFunction function);

// Called once per turn of every blocking wait and message-window step, after
// the turn's drawing and before its frame is shown (tests feed input and
// read pixels there); null for none.
using Mac_ModalStepHook = void (*)(void* user);
void Mac_SetModalStepHook(Mac_ModalStepHook hook, void* user);
void Mac_RunModalStepHook();

// The request id the error window answers, -1 when it shows no dialog.
int Mac_ErrorWindowDialogId();

// ==== Mac_Paths.cpp ==============================================================================
// Where the application's files are on this platform.
//
//   executable        <dir>/Corvane
//   bundle settings   <dir>/bundle.ini   section [Bundle]: Identifier,
//                     ShortVersion, DisplayName, QKMacSteamId, QKMacUseRetina
//   bundle resources  <dir>/assets/      game.ios, options.ini, splash.png,
//                     audio groups, included files (stored lower-case)
//   save area         $XDG_DATA_HOME/<identifier>/ (default
//                     ~/.local/share/<identifier>/)

// The executable's full path (cached, at most 2047 bytes), or "".
const char* Mac_GetExecutablePath();
// The executable's folder without a trailing '/'.
const char* Mac_GetExecutableDirectory();
// <executable folder>/assets, without a trailing '/'.
const char* Mac_GetBundleResourcesPath();
// Test hook: the executable's path taken as this one (null: the process's
// own again).  The three paths above follow it.
void Mac_SetExecutablePath(const char* path);

// A value of bundle.ini's [Bundle] section, or `def`.  The file is read once.
const char* Mac_GetBundleValue(const char* key, const char* def);
// The bundle identifier ("corvane" when bundle.ini gives none) and short
// version ("1.0").
const char* Mac_GetBundleIdentifier();
const char* Mac_GetBundleShortVersion();

// The per-user save folder for the bundle identifier (no trailing '/');
// created with its parents when missing.
const char* Mac_ApplicationSupportPath();

// The game directory (GamePath's folder with a trailing '/', or "/") and the
// save directory (Mac_ApplicationSupportPath + '/'); both are computed on the
// first call after start and after Mac_ResetDirectories.
const char* Mac_GetGameDirectory();
const char* Mac_GetSaveDirectory();
void Mac_ResetDirectories();
// Sets both directories as computed (tests and tools).
void Mac_SetDirectories(const char* gameDirectory, const char* saveDirectory);

// ==== Mac_Files.cpp ==============================================================================
// File-system services of the platform layer.

bool Mac_DirectoryExists(const char* path);
// Removes a file or a directory with everything it holds.
bool Mac_DeleteFile(const char* path);

// ==== Mac_Http.cpp ===============================================================================
// The application's HTTP client: libcurl's multi interface, driven on the
// main thread by Mac_HttpPoll once per tick.  The request queue
// (Files/IO/IO_Async) hands each request over with its request id; the
// client reports received blocks of GET requests into every active context
// carrying that id (pending becomes receiving, the byte count grows, the
// content length is taken from the answer's headers) and completes the
// contexts through HTTP_RequestComplete with the status, the header text
// ("Name: value" lines each ended by CR LF, in the answer's order), the body
// and the final URL.  A transfer that fails completes with the body received
// so far, or "unknown error" when there is none, an empty header text and
// "Download Error : <reason>" on the console; one that went past its size
// (Mac_HttpLimits) or whose headers broke off completes with that reason as
// its body instead.
//
// Requests are http or https only (redirects included); the client keeps no
// cache.  POST always sends "Content-Type: application/x-www-form-urlencoded".

// Starts a GET that reports its progress.
void Mac_HttpGet(const char* url, int id);
// Starts a POST of the text (null: an empty body).
void Mac_HttpPost(const char* url, const char* post, int id);
// Starts a request with the method; `headers` is split at each CR LF and
// every piece that splits at ": " into exactly two parts is sent as a header
// (others are skipped); the body is bodyLength bytes, or the text up to its
// NUL when bodyLength < 0 (null: no body).
void Mac_HttpRequest(const char* url, const char* method, const char* headers, const char* body, int bodyLength,
                     int id);

// A GET whose answer is written to the file at `path` as it arrives (the
// application's development download).  `done` is called once, from
// Mac_HttpPoll, when it ends: ok when the whole answer arrived with a
// success status (2xx) and was written, else with the reason ("the server
// answered HTTP 404 Not Found" for an error status, whose page is not
// written).  The file at `path` is replaced, and removed when the download
// fails or is cancelled: give a path that holds nothing else.  The
// download's id (negative, apart from the request ids).
using Mac_DownloadDone = void (*)(void* user, bool ok, const char* error);
int Mac_HttpDownload(const char* url, const char* path, Mac_DownloadDone done, void* user);
// Ends a download without calling its `done`.
void Mac_HttpCancelDownload(int download);

// Moves every transfer on without waiting and delivers progress and
// completions.  The application calls it once per tick.  All transfers
// together take at most 1 MiB of body in one call (the rest waits for the
// next), shared out so that each one gets its turn however many there are:
// no answer, however fast it comes, holds up the loop.
void Mac_HttpPoll();
// Transfers still running.
int Mac_HttpActiveCount();
// Ends every transfer without completing its contexts (end of the game).
void Mac_HttpCancelAll();

// The client's bounds.  An answer held in memory (every request but a
// download to a file) may have at most memoryBody bytes and take at most
// memoryDeadlineMs from its start to its last byte; a download to a file
// fileBody bytes and fileDeadlineMs.  A larger answer fails as soon as it
// is announced or has come that far, with a message naming the size ("the
// answer is larger than 32 MiB (33554432 bytes), the most a request may hold
// in memory"), which a request held in memory gets as its failed body
// instead of the part that came.  A transfer past its deadline fails at the
// next poll as timed out ("timed out after 120000 ms, the most a request may
// take"), a request with the part that came as its body; one slower than
// lowSpeedBytes a second for lowSpeedSeconds fails as timed out too.
struct Mac_HttpLimits {
    long long memoryBody = 32ll << 20;
    long long fileBody = 512ll << 20;
    long memoryDeadlineMs = 120000;
    long fileDeadlineMs = 600000;
    long lowSpeedBytes = 1;
    long lowSpeedSeconds = 60;
};
const Mac_HttpLimits& Mac_HttpGetLimits();
// For the transfers started from now on (tests set short ones).
void Mac_HttpSetLimits(const Mac_HttpLimits& limits);
// Tests: the clock the deadlines are kept on, in milliseconds (null: the
// steady clock).  Set it before the transfers it is to time start.
void Mac_HttpSetClock(int64_t (*nowMs)());

// ==== Mac_UDID.cpp ===============================================================================
// The device identifier: 40 lower-case hexadecimal digits, the SHA-1 of the
// hardware address text ("00:1A:2B:3C:4D:5E") of the machine's first
// network interface that is not a loopback (lowest interface index, read
// from /sys/class/net).  Secure map files derive their header from it, so it
// must be the same on every call and every run on one machine.  Without any
// such interface the text hashed is /etc/machine-id's (or, lacking that, a
// fixed text), so the identifier is still stable.

// The hardware address of the named interface, or of the first interface
// that is not a loopback when the name is null, as six upper-case hex pairs
// joined by ':'; a new memory-manager block, or null (with a console line)
// when there is no such interface or it has no 6-byte address.
char* Mac_MacAddressForInterface(const char* name);
// SHA-1 of the text's bytes as 40 lower-case hex digits (a new block).
char* Mac_SHA1HexString(const char* text);
// The identifier text (a new block the caller frees).
char* Mac_GetDeviceIdentifierText();
// *out becomes a new copy of the identifier text (the caller frees it).
void Mac_GetMachineIdentifier(char** out);

// Tests: the folder that stands for /sys/class/net (null: the real one).
void Mac_SetNetworkInterfaceRoot(const char* path);

// ==== Mac_Gamepad.cpp ============================================================================
// The gamepad library of the runner: SDL2's game-controller layer behind the
// six entry points the gamepad layer (Files/IO/IO_Gamepad.h) calls.
//
// Every game controller SDL knows becomes a pad with 16 buttons and 4 axes,
// numbered as the gp_ constants are:
//   buttons 0..15  face 1..4 (A, B, X, Y), shoulder left and right, the
//                  left and right triggers (their travel, 0..1), select,
//                  start, left and right stick, pad up, down, left, right
//   axes 0..3      left stick horizontal and vertical, right stick
//                  horizontal and vertical (-1..1; down is positive)
// The button translation takes gp_face1 .. gp_padr (32769 .. 32784) or a
// plain button number 0..15, and an axis constant (gp_axislh .. gp_axisrv)
// as that axis read as a button (its positive direction).  The axis
// translation takes gp_axislh .. gp_axisrv (32785 .. 32788) or a plain axis
// number 0..3, and a button constant as that button read as an axis (the
// triggers' travel).  Anything else names nothing.
//
// Controllers are looked for at every update: a new one takes the first pad
// record no controller drives (or a new record), is described by its name
// and reported connected; one that is gone is reported lost and its record
// stays for the next controller.  Vibration values set by game code are sent
// to the controller's rumble when they change.
//
// A button that went down and up again between two updates (the window
// system's events are read many times between two steps) reads as down in
// the next update, and up in the one after; one that went up and down again
// reads as up, then down: a quick press is never lost, only the triggers
// (read as axes) are not watched so.

struct GamepadLibrary;

// Buttons and axes of every pad of this layer.
constexpr int32_t MAC_GAMEPAD_BUTTONS = 16;
constexpr int32_t MAC_GAMEPAD_AXES = 4;
// gp_face1, the first gamepad constant; the axes follow the 16 buttons.
constexpr int32_t MAC_GAMEPAD_CONSTANT_BASE = 32769;

// The six entry points.
const GamepadLibrary* Mac_GamepadLibrary();
// gamepad_set_colour's hook: the colour (0x1BBGGRR) becomes the light of
// the device's controller, when it has one.
void Mac_GamepadSetColour(int32_t device, uint32_t colour);

// ==== Mac_Hooks.cpp ==============================================================================
// The platform hooks behind the platform-service built-ins: a handful of
// real queries of this machine (system version, language and region, screen
// resolution, network, URL opening, the window's drawable size) and many
// hooks for services this desktop platform does not have (advertising,
// social networks, achievements, cloud saves, ...), which do nothing or
// answer a constant, so that games written for other platforms run
// unchanged.  The device identifier and the file-system hooks are in their
// own sections.
//
// Linux stand-ins for the desktop system's queries:
//   system version   the kernel release (uname), major.minor.patch
//   language, region $LANGUAGE (its first entry), else LC_ALL, LC_MESSAGES,
//                    LANG: "en_GB.UTF-8" gives "en" and "GB"; the C locale
//                    gives "en" and no region
//   network          an interface that is up and running, not a loopback,
//                    with an IPv4 address (getifaddrs)
//   URL opening      xdg-open, started without a shell and not waited for
//   resolution       the window's display as the window system reports it,
//                    96 dots per point when it cannot tell

class CInstance;
struct RValue;

// --- Queries ---------------------------------------------------------------------------------------------
int Mac_GetDisplayOrientation();  // 0: landscape
// The game view's drawable width and height in pixels, as measured at the
// start of its last frame.
double Mac_GetWindowWidth();
double Mac_GetWindowHeight();
int Mac_GetDevice();  // -1
// A new ds_map with "gl_vendor_string", "gl_renderer_string" and
// "gl_version_string" (each at most 2047 bytes); its id.
int Mac_GetOSInfo();
// Opens the URL with the desktop's handler for it; 0.
int Mac_OpenURL(const char* url);
// Two letters of the user's language and the country code of the locale,
// read once per process.
const char* Mac_GetLanguage();
const char* Mac_GetRegion();
double Mac_GetDPIX();
double Mac_GetDPIY();
bool Mac_IsNetworkConnected();
// (major << 24) | (minor << 12 & 0xFFF000) | (patch & 0xFFF); a part that
// cannot be read counts as 0.
double Mac_GetOSVersion();
// The version text read: "6.1.0-18-amd64" gives 6, 1 and 0 (tests).
double Mac_OSVersionFromText(const char* release);
// The two texts from a locale name such as "en_GB.UTF-8" (tests).
void Mac_LanguageFromLocale(const char* locale, char language[3], char region[8]);
const char* Mac_GetUserName();  // "player"

// --- Text trimming ------------------------------------------------------------------------------------------
// *target (a memory-manager text, or null) is freed and becomes a copy of the
// text without its leading and trailing bytes below 33 read as signed 8-bit
// numbers (blanks, control characters and every byte from 0x80 up); a text
// of nothing but those gives "", a null text leaves null.
void String_AssignTrimmed(char** target, const char* text);

// --- Mouse-device built-ins ----------------------------------------------------------------------------------
// device_mouse_check_button(_pressed/_released) (device, button): button 1
// to 3, 0 none held, -1 any; device_mouse_x/y (device): the room position.
void Mac_DeviceMouseCheckButton(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Mac_DeviceMouseCheckButtonPressed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Mac_DeviceMouseCheckButtonReleased(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Mac_DeviceMouseX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Mac_DeviceMouseY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- Services this platform answers with constants ----------------------------------------------------------
// Lets the achievement cache post its entries: never on this platform.
void Mac_PlatformInit();
bool Mac_AchievementPostingAvailable();
int Mac_AchievementsAvailable();  // 0
int Mac_AchievementCachePostScore(const char* leaderboard, int score);
int Mac_AchievementCachePostAchievement(const char* name, float percent);
const char* Mac_FacebookStatus();       // "IDLE"
const char* Mac_FacebookUserId();       // ""
const char* Mac_FacebookAccessToken();  // ""
// A new memory-manager copy of "".
char* Mac_OFAcceptChallenge();

// Hooks that do nothing.
void Mac_PlatformTick();
void Mac_PlatformShutdown();
void Mac_PlatformConstants();
void Mac_PlatformFree();
void Mac_LockOrientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
void Mac_PocketChangeDisplayShop();
void Mac_PocketChangeDisplayReward();
void Mac_AdsSetup(const char* key);
void Mac_AdsSetRewardCallback(int script);
void Mac_AdsEngagementLaunch();
void Mac_AdsMove(int x, int y, int slot);
void Mac_AdsEvent(const char* name);
void Mac_AdsEventPreload(const char* name);
void Mac_PlayHavenUpdateBadge();
void Mac_PlayHavenHideBadge();
void Mac_PlayHavenPositionBadge(int x, int y, int width, int height);
void Mac_OFSendChallengeResult(int result, const char* text);
void Mac_ImmersionPlayEffect(int effect);
void Mac_ImmersionStop();
void Mac_AchievementShow(int type, const char* name);
void Mac_AchievementShowAchievements();
void Mac_AchievementShowLeaderboards();
void Mac_AchievementShowChallengeNotifications(int received, int completed, int expired);
void Mac_AchievementGetChallenges();
void Mac_AchievementSendChallenge(const char* to, const char* id, int score, int type, const char* message);
void Mac_AchievementLoadLeaderboard(const char* name, int first, int last, int filter);
void Mac_AchievementLoadFriends();
void Mac_AchievementGetPic(const char* player);
void Mac_AchievementEvent(const char* name);
void Mac_AchievementGetInfo(const char* player);
void Mac_AchievementLoadProgress();
void Mac_AchievementReset();
void Mac_CloudSave(const char* data, const char* description, void* callback);
void Mac_CloudSynchronise(void* callback);
void Mac_LoginAchievements();
void Mac_LogoutAchievements();
void Mac_PostAchievement(const char* name, float* percent);
void Mac_PostScore(const char* leaderboard, int* score);
void Mac_AchievementIncrement(const char* name, float* amount);
void Mac_OFStartDashboard();
void Mac_OFAddAchievement(const char* name, const char* id);
void Mac_OFAddLeaderboard(const char* name, const char* id, int type);
void Mac_OFSendChallenge(const char* id, const char* text, const char* data);
void Mac_OFSendInvite(const char* id);
void Mac_OFSendSocial(const char* network, const char* text, const char* image);
void Mac_OFSetURL(const char* url);
void Mac_PowerSaveEnable(bool on);
void Mac_AnalyticsEvent(const char* name);
void Mac_AnalyticsEventExt(const char* name, int count, const char* const* keys, const char* const* values);

// Hooks that do nothing and answer 0.
int Mac_AdsEngagementActive();
int Mac_AdsEngagementAvailable();
int Mac_PlayHavenAddBadge(int x, int y, int width, int height, const char* tag);
int Mac_AdsInterstitialAvailable();
int Mac_AdsInterstitialDisplay();
int Mac_EnableAds(int x, int y, int slot);
int Mac_DisableAds(int slot);
int Mac_LeaveRating(const char* text, const char* yes, const char* no, const char* url);
int Mac_AdsGetDisplayWidth(int slot);
int Mac_AdsGetDisplayHeight(int slot);
int Mac_GetCPUDetails();
int Mac_FacebookInit();
int Mac_FacebookLogin(int permissions, int kind);
int Mac_FacebookGraphRequest(const char* path, const char* method, int parameters, int map);
int Mac_FacebookDialog(const char* kind, int parameters, int map);
int Mac_FacebookPostMessage(const char* message, const char* picture, const char* link, const char* name,
                            const char* caption, const char* description, const char* actions);
int Mac_FacebookSendInvite(const char* title, const char* message, const char* recipients, const char* data,
                           int map);
int Mac_FacebookLogout();
int Mac_OFIsOnline();

// ==== Mac_Window.cpp =============================================================================
// The game window as the runner's window control sees it (GR_Window_* in
// Files/Graphics/GR_Window.h forward here).  Every function does nothing, or
// answers 0, while the application has no window (-headless, tests).
//
// Coordinates: window positions count from the top-left corner of the
// screen, y growing downwards; sizes of the window are in points (the window
// system's units), those of the drawable in pixels.

// The sizes kept in step: the size the game asked for, the window's content
// size (1024 x 768 until first set) and the screen size that screen
// snapshots read.
extern int32_t g_MacRequestedWidth, g_MacRequestedHeight;
extern int32_t g_MacWindowWidth, g_MacWindowHeight;
extern int32_t g_MacScreenWidth, g_MacScreenHeight;
// The full-screen flag: set while the window is in full screen.
extern bool g_MacFullScreen;

// The window's title (the game's display name) and the About notice.  A text
// that starts with a double quote loses it and its last character; at most
// 511 bytes are kept.
void Mac_PropagateGameName(const char* name);
void Mac_PropagateCopyright(const char* text);
// The About panel's version ("%d.%d.%d").
void Mac_PropagateVersion(int major, int minor, int build);
const char* Mac_GetVersionText();

// The header's window options applied to the window.
void Mac_SetWindowOptions();
void Mac_HideCursor();
void Mac_ShowCursor();
// Swap interval of the game view (wait for the vertical blank).
void Mac_SetVSync(bool on);

// A new content size (both sides above 0); the equal size does nothing.
void Mac_SetWindowSize(int32_t width, int32_t height);
// The window's top-left corner (nothing while full screen is wanted).
void Mac_SetWindowPosition(int32_t x, int32_t y);
// Centres the window on its screen (nothing while full screen is wanted).
void Mac_CenterWindow();
int32_t Mac_GetWindowX();
// The distance of the window's top edge from the top of its screen.
int32_t Mac_GetWindowY();
// Moves the pointer to (x, y) of the window (scaled to the display in full
// screen).
void Mac_SetMousePosition(int32_t x, int32_t y);
// One record of 8 doubles per screen: the part of (x1, y1, x2, y2) on that
// screen (zeros when it misses), then the screen's rectangle (left, top,
// right, bottom).  *out is a memory-manager block the caller frees, or null
// when there is no screen; the screen count.
int32_t Mac_GetVisibleScreenRects(double x1, double y1, double x2, double y2, double** out);
// The display reset of the renderer: full screen as wanted, the swap interval
// again.  Always true.
bool GraphicsResetM();

// The window exists (the game view can draw into it).
bool Mac_HasWindow();
// Makes the game view's context current; false without one.
bool Mac_MakeContextCurrent();
// The usable area of the window's screen (the whole screen less panels), and
// the screen's size: false without a screen.
bool Mac_GetUsableScreenArea(int* x, int* y, int* width, int* height);

// Fits a content size into an available area keeping its aspect: first to
// the width, then to the height (the window control's fit to the screen).
void Mac_FitSize(float* width, float* height, float availableWidth, float availableHeight);

// ==== Mac_Sound.cpp ==============================================================================
// The platform music player of the legacy sound layer: one music track at a
// time, an MP3 file decoded whole (libmpg123) on a thread of its own into
// one buffer that plays on a source of its own in the current OpenAL
// context, so it is mixed with every other sound of the runner.  The track
// is loaded from "<bundle resources>/<name in lower case>" when that file
// exists, else from beside the game data file; it is kept, and playing the
// same file again (names compare without case) restarts it from the
// beginning without reading the file again.
//
// Main thread only.

// Forgets the track (called when the sound hardware starts).
void Mac_SoundInit();
// Plays the file at the music volume from its beginning: the track already
// loaded at once; another file once its decoding is done (the frame tick
// starts it; until then it counts as playing).  A file that cannot be
// played says so once on the console and plays nothing; one that was
// refused is not decoded again until it changes.
void Mac_PlayMusic(const char* fileName, bool loop);
// Stops the track (or the one being decoded); it stays loaded.
void Mac_StopMusic();
bool Mac_IsMusicPlaying();
// The music volume (not clamped), applied to the track at once.
void Mac_SetMusicVolume(float volume);

// Hooks of the sound start-up, shutdown and frame tick.  The shutdown hook
// ends the decoding and deletes the track's source and buffer: the OpenAL
// context they live in is closed right after it.  The frame tick starts a
// track whose decoding has finished.
void Mac_SoundStart();
void Mac_SoundShutdown();
void Mac_SoundTick();

// ==== QKGLView.cpp, Mac_RunnerAppDelegate.cpp ======================================================
// The drawable size in pixels, written at every frame start and render-size
// change; the display size (display_get_width/height) holds the same values.
extern int32_t g_DrawableWidth, g_DrawableHeight;
extern int32_t g_DisplayWidth, g_DisplayHeight;
// keyboard_key_press and keyboard_key_release: the view's fakeKeyDown and
// fakeKeyUp (they need no window).
void Mac_FakeKeyDown(int key);
void Mac_FakeKeyUp(int key);
// window_handle and window_device: the application's window and the game
// view's GL context as opaque pointers, null without them.
void* Mac_GetWindowHandle();
void* Mac_GetDeviceHandle();

// ==== Mac_Hooks.cpp: what this platform does not do =================================================
// The message pump of platforms whose window needs one, and the video, image
// and text splash players: nothing here (the players answer true).
void ProcessMessages();
bool Mac_ShowVideo(const char* file, bool fullScreen, bool loop);
bool Mac_ShowImage(const char* file, bool fullScreen, int delay);
bool Mac_ShowText(const char* file, bool fullScreen, int backgroundColour, int delay);
