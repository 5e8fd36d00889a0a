#pragma once
// Run-wide state of the frame loop.

#include <cstdint>

struct RefString;

// A frame timer (GameTimer_Init and the other operations are in
// Files/Support/Support_Various.h).
struct GameTimer {
    int64_t total;     // elapsed microseconds while not paused
    int64_t last;      // time of the last tick
    bool paused;
    double rate;       // frames per second; 0 or less: wall-clock time
    int64_t lastStep;  // microseconds of the last tick
};

// Pending room change: 0 or more the room to go to, else one of these codes.
constexpr int ROOM_CHANGE_NONE = -1;
constexpr int ROOM_CHANGE_END_GAME = -100;
constexpr int ROOM_CHANGE_RESTART_GAME = -200;
constexpr int ROOM_CHANGE_LOAD_GAME = -300;
constexpr int ROOM_CHANGE_STOP_RUN = -400;
extern int New_Room;

// The runner's pass stamp: every new instance copies it; an event pass visits
// only instances whose stamp does not exceed the pass's own.
extern uint64_t g_PassStamp;

// The room transition kind; the room requests reset it to 0.
extern int32_t g_TransitionKind;

// Score, lives and health with their caption display.  Lives start at -1,
// health at 100, the score display on and the others off.  Setting show_score
// also records that the game chose the score display (game saves carry both).
extern int32_t g_Score;
extern int32_t g_Lives;
extern double g_Health;
extern bool g_ShowScore;
extern bool g_ShowLives;
extern bool g_ShowHealth;
extern bool g_ScoreDisplayChosen;
// The caption texts (counted records; null reads as the empty text;
// Run_FreeCaptions in Files/Run/Run_Main.h releases them).
extern RefString* g_pCaptionScore;
extern RefString* g_pCaptionLives;
extern RefString* g_pCaptionHealth;

// The sprite drawn as the mouse cursor, -1 none.
extern int32_t g_CursorSprite;

// Frame rates kept by the frame tick: the frames counted in the last whole
// second, and the measured rate.
extern int32_t g_Fps;
extern float g_FpsReal;
// Microseconds between the starts of the last two steps.
extern int64_t g_StepDeltaTime;

// The newer frame timing: when on (set from the game data header), the frame
// timer's rate paces the game and takes the place of the room speed.
extern bool g_FrameTiming;
extern GameTimer g_FrameTimer;

// The id of the ds_map of the asynchronous event being dispatched, -1 outside
// such a dispatch (async_load).
extern int32_t g_AsyncLoad;

// --- The frame loop's own state -------------------------------------------------------------

// While set a tick does not advance the game (no step, no frame begin or
// end); the application's debug controls and the debugger's hold set it.
extern bool g_Paused;
// draw_enable_drawevent: when clear the room is not drawn and frames are not
// presented; steps still run.
extern bool g_DrawEnabled;
// Completed steps since the game started (the cursor sprite's image index).
extern int32_t g_StepCounter;
// Steps begun since the process started, never reset: the step running (or
// last run) is number g_StepsRun - 1, counted from 0 as a playback file's
// input frames are (each step reads one).  The frame log stamps the frames
// it records with it.
extern int64_t g_StepsRun;
// Room changes since the process started (each is a "SwitchRoom" record of
// the memory log), never reset.
extern int32_t g_RoomChanges;
// When clear Run_Tick does not wait out the frame budget (the remote
// debugger switches it).
extern bool g_FramePacing;
// Set to 1 by display_reset and window_set_fullscreen; the frame tick asks
// the graphics device for a reset when it runs out.
extern int32_t g_DisplayResetCountdown;
