#pragma once
// Runner-wide switches set from the command line, options.ini, the game data
// header and the game's options, the command line itself, and the loaded
// game's data and header.  Every tier reads them; the runner's start-up
// (Files/Runner) sets them.

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Command-line settings (Runner_ProcessCommandLine)

// -headless: no error boxes.  The two other headless flags: exit with status 0
// once a room's creation code has run, and never ask the platform for a game
// file when none is named.
extern bool g_Headless;
extern bool g_HeadlessExitAfterCreation;
extern bool g_HeadlessNoGameQuery;
// Error boxes are shown (on by default; -noerrors clears it, reading game
// data sets it again).
extern bool g_ShowErrors;
// The game option that makes every error fatal.
extern bool g_ErrorsAbort;
// The running game was started by another game through the runner's relaunch
// (the return-to-launcher flag); a fatal error then returns to the launching
// game instead of exiting.
extern bool g_LaunchedByGame;

// Steam mode, also called "external calls withheld": set by "-steam", by bit
// 12 of the header's option flags and when the game was started by another
// game.  The external library built-ins are not registered and dll_cdecl and
// dll_stdcall are not defined.
extern bool g_SteamMode;
// The game data's new text mode: '#' is an ordinary character in messages.
extern bool g_NewTextMode;
// The script object model is switched on (bit 15 of the header's options).
extern bool g_ObjectMode;

// -debug or the options.ini key Debug.
extern bool g_DebugMode;
// -trace or the options.ini key Trace: the execution engine traces calls.
extern bool g_TraceMode;
// -ext: calls of external library functions do nothing.
extern bool g_ExternalCallsOff;
// -oldexec clears it; stored, nothing reads it.
extern bool g_InterpreterEnabled;
// -noaudio: the audio system stays off.
extern bool g_NoAudio;
// -inawindow: full screen is never requested.
extern bool g_InAWindow;
// -record / -playback and their shared file name (memory-manager copy or null).
extern bool g_RecordInput;
extern bool g_PlaybackInput;
extern char* g_InputFileName;
// -playbackspeed N: with -playback, frames are paced at N times the game's own
// rate (0: not paced at all) on a frame clock that moves one frame's time a
// frame; negative when not given (the real clock and the game's own rate).
extern double g_PlaybackSpeed;
// -playbackstart T: with -playback and -playbackspeed, the game's time of day
// at the first frame (microseconds since 1970), so that a run plays again
// exactly as the one that printed it; negative when not given (the real time).
extern int64_t g_PlaybackStart;
// -intel: the target is cleared by drawing a quad.
extern bool g_ClearByQuad;
// -networkdebug: socket traffic is logged.
extern bool g_NetworkDebug;
// Debug display bits: 1 debug overlay, 2 frame-rate line, 16 and 32 audio debug.
extern int DebugDisplayFlags;
// -profiledump <file> <n>.
extern char* g_ProfileDumpFile;
extern int g_ProfileDumpFrames;
// The text after "moldraplayer:" (qkg_player_launch_args), or null.
extern char* g_LaunchArguments;

// Stored switches; nothing reads them but the sleep margin (the frame wait,
// Run_SleepMargin, when it was given).
struct StoredSwitches {
    char* dir;            // -dir
    bool software;        // -software
    bool intel;           // -intel (second flag)
    bool vanillaGFX;      // -vanillaGFX
    char* output;         // -output
    bool outputGiven;
    char* debugOutput;    // -debugoutput
    bool debugOutputGiven;
    bool headless2, headless3;
    int sleepMargin;      // -sleepmargin (milliseconds), initially 10
    bool sleepMarginGiven;
    bool multiVB, noVB, compressTextures, manualVSync, noDirectInput;
};
extern StoredSwitches g_StoredSwitches;

// Every token of the last parsed command line (switches and arguments), in
// order; Runner_ProcessCommandLine (Files/Runner/Runner_CommandLine.h) fills
// the list.
int Runner_GetArgumentCount();
const char* Runner_GetArgument(int index);
void Runner_ClearArguments();
void Runner_AddArgument(const std::string& token);

// The path of the game data file (-game, or the one the shell found), the
// game to return to when this one ends (-exit); memory-manager copies or null.
extern char* GamePath;
extern char* ExitGamePath;

// Replaces a runner-wide text setting with a memory-manager copy of `text`
// (null clears it), freeing the previous text.
void Runner_SetText(char** setting, const char* text);

// ---------------------------------------------------------------------------
// Run state

// A run is active (set by Run_Start, cleared when the run ends).
extern bool g_Running;
// Read by the application's engine-state machine: a game is waiting to be
// started (set at process start and by a relaunch).
extern bool g_StartPending;

// The built-in qkg_player_run: run `nextGame` after this one, returning to
// `returnGame` (may be null) when it ends.  The run stops at the next tick;
// the runner's relaunch then reads and clears the request.
void Runner_RequestRun(const char* nextGame, const char* returnGame);
extern bool g_RunAnotherGame;
// The requested games (memory-manager copies, or null).
extern char* g_NextGame;
extern char* g_ReturnGame;

// The platform's end-of-run hook (nothing to do on this platform).
void Runner_Exit();

// ---------------------------------------------------------------------------
// The loaded game's data and header (read by Files/Runner/Runner_GameData.h)

// The loaded game data.
extern uint8_t* g_pGameData;
extern size_t g_GameDataSize;

// What the header chunk (GEN8, GEN7, GENL) gave.
struct GameHeaderInfo {
    const uint8_t* header = nullptr;  // the header payload inside the game data
    uint8_t flags = 0;                // byte 0 (bit 0 clear: debug mode)
    std::string configName;           // +8, returned by os_get_config
    std::string projectName;          // +40
    std::string displayName = "Made with Moldra";  // +100 from version 10, when given
    int32_t gameId = 0;                // +20
    uint32_t idWords[4] = {};          // +24..+35
    uint32_t word72 = 0;
    uint8_t bytes76[16] = {};
    uint64_t value92 = 0, value104 = 0, value112 = 0;
    uint32_t steamAppId = 0;     // version 13 and up
    uint32_t debuggerPort = 6502;  // version 14 and up
    float gameSpeed = 0;         // version 14 and up in layer mode
};
extern GameHeaderInfo g_GameHeader;

// Header version byte of the game data.
extern int HeaderVersion;
// 800 for a GEN8 header, 700 once the chunk walk meets GEN7 or GENL.
extern int DataFormat;
// Layer mode: the header's layer-mode word is greater than 1.
extern bool g_LayerMode;
// The new-format flag of the resource records (sprite records with playback
// speeds and frame counts of their own, tile sets): the header's major
// version, the layer-mode word, is greater than 1.
inline bool GameData_IsNewFormat() { return g_LayerMode; }
// The new code layouts: header version above 14.
extern bool NewCodeFormat;
// The header's window size and option flags (bit 0 start in full screen,
// cleared in a window; 1 vsync, 3 interpolate, 4 keep aspect, 5 show cursor,
// 6 resizable, 7 full screen allowed, 8 auto-hide menu bar, 12 withhold the
// external calls, 15 script object mode).
extern int g_WindowWidth;
extern int g_WindowHeight;
extern uint32_t OptionFlags;
// The instance R-tree option of the game's options: the R-tree is kept, and
// bounding boxes truncate instead of rounding.
extern bool g_RTreeMode;
