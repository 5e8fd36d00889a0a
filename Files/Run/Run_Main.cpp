#include "Files/Run/Run_Main.h"

#include <cstdlib>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/State/Debug_Hooks.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Function/Function_Kesh.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Run/Run_VirtualButtons.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Run/Run_Instances.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Save.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kProfilerEngine = 6;
constexpr int kZoneRoomSpeedSync = 20;
constexpr int32_t kDefaultRate = 60;
constexpr int64_t kSecond = 1000000;
// The frame wait's sleep margin without -sleepmargin (microseconds): a
// sleep on this system (with the frame wait's 1 us timer slack) ends well
// within it, and every microsecond of it is spent spinning on the clock each
// frame.
constexpr int64_t kDefaultSleepMargin = 250;

// Pacing and frame counting (microseconds of Clock_Now).
int64_t g_lastFrameTime = 0;      // right after the previous frame's wait
int64_t g_lastFrameRealTime = 0;  // the same on the real clock (fps_real)
int64_t g_secondStart = 0;        // start of the second being counted
int32_t g_framesThisSecond = 0;
int64_t g_previousStepStart = 0;  // start of the previous DoAStep
bool g_startFailed = false;

// The current room's speed; a speed below 1 is written back as 1.  60
// without a room.
int32_t RoomRate()
{
    CRoom* room = Run_Room;
    if (!room) return kDefaultRate;
    if (room->m_speed < 1) room->m_speed = 1;
    return room->m_speed;
}

// The frame timer's rate as a whole number of frames per second.
int32_t TimerRate()
{
    // Mended: a rate between 0 and 1 would give 0 frames per second and a
    // division by zero in the frame budget; it counts as 1, as a room speed
    // below 1 does.
    int32_t rate = int32_t(GameTimer_GetFPS(&g_FrameTimer));
    return rate < 1 ? 1 : rate;
}

// Applies the queued list changes.  Most stages queue none: the queues are
// looked at here, and the call is made only for a change (or for the
// profiler's sample of it).
inline void ApplyListChanges()
{
    if (Profiler_Active || (PendingObjectChanges.count | PendingDepthChanges.count | PendingActivations.count) != 0)
        UpdateActiveLists();
}

// Applies the queued list changes; true when a room change is pending, which
// ends the step.
inline bool StageEndsStep()
{
    ApplyListChanges();
    return New_Room != ROOM_CHANGE_NONE;
}

class TimingMarker {
public:
    TimingMarker(uint32_t colour, const char* label) { GR_Timing_Begin(colour, label); }
    ~TimingMarker() { GR_Timing_End(); }
    TimingMarker(const TimingMarker&) = delete;
    TimingMarker& operator=(const TimingMarker&) = delete;
};

// The stages from the per-instance start of the step to the particles;
// false when a room change ended the step early.
bool UpdateStages()
{
    CRoom* room = Run_Room;
    bool anyTimeline = false, anyPath = false;
    if (room) HandlePreviousAndImages(room, &anyTimeline, &anyPath);
    Room_AnimateLayers(Run_Room);

    HandleStep(1);  // Begin Step
    if (StageEndsStep()) return false;
    Network_Update();
    Steam_Update();
    if (StageEndsStep()) return false;
    if (anyTimeline) HandleTimelines();
    if (StageEndsStep()) return false;
    HandleAlarm();
    if (StageEndsStep()) return false;
    HandleKeyboard();
    if (StageEndsStep()) return false;
    HandleMouse();
    if (StageEndsStep()) return false;
    HandleStep(0);  // Step
    if (StageEndsStep()) return false;
    bool physicsRan = HandleInstanceMovement(anyPath);
    if (StageEndsStep()) return false;
    HandleOther();
    if (StageEndsStep()) return false;
    ProcessAsyncEvents();
    if (StageEndsStep()) return false;
    if (!physicsRan) HandleCollision();
    if (StageEndsStep()) return false;
    HandleStep(2);  // End Step
    if (StageEndsStep()) return false;
    ParticleSystem_UpdateAll();
    return true;
}

// Ends the run at once (game end, stop, a game that could not start).
int32_t StopRun()
{
    g_Running = false;
    return kDefaultRate;
}

// After StartGame: without a room there is nothing to step.
bool CheckStarted()
{
    if (Run_Room || Debugger_GameHeld()) return true;
    // Mended: a game whose extensions failed to initialise (or that has no
    // room) has no current room, and the step needs one.  The failure is
    // reported and the run ends cleanly instead of stepping a null room.
    gMainConsole->Output("The game could not start: there is no room to run\n");
    g_startFailed = true;
    return false;
}

}  // namespace

int64_t Run_SleepMargin()
{
    if (!g_StoredSwitches.sleepMarginGiven) return kDefaultSleepMargin;
    // Milliseconds, up to one second (a margin of a whole frame or more
    // busy-waits all of it).
    const int margin = g_StoredSwitches.sleepMargin;
    return margin <= 0 ? 0 : int64_t(margin > 1000 ? 1000 : margin) * 1000;
}

void Run_Start()
{
    g_startFailed = false;
    bool started = true;
    if (!g_Running) {
        g_Running = true;
        StartGame();
        started = CheckStarted();
    }
    g_Running = started;
    g_Paused = false;

    // A playback run at a speed of its own runs on the frame clock: the
    // game's time moves one frame's time a frame however fast they are shown.
    // Its time of day at the start is the one thing left that differs from
    // run to run (it seeds the game's random numbers where the game asks for
    // a seed from the time): it is printed, and a run given it back with
    // -playbackstart plays again as this one did.
    const bool frameClock = g_PlaybackInput && g_PlaybackSpeed >= 0.0;
    Clock_UseFrameClock(frameClock ? g_PlaybackSpeed : -1.0, g_PlaybackStart);
    if (frameClock) {
        const long long start = Clock_FrameClockStartTimeOfDay();
        gMainConsole->Output("Playback start time: %lld (-playbackstart %lld plays this run again)\n", start, start);
    } else if (g_PlaybackStart >= 0) {
        gMainConsole->Output("-playbackstart needs -playback and -playbackspeed: left out\n");
    }

    int64_t now = Clock_Now();
    g_lastFrameTime = g_secondStart = now;
    g_lastFrameRealTime = Clock_RealNow();
    g_Fps = 0;
    g_framesThisSecond = 0;
    g_previousStepStart = Clock_Now();
    // A start that failed has reported why; there is no loop to enter.
    if (!started) return;
    gMainConsole->Output("**********************************.\n");
    gMainConsole->Output("Entering main loop.\n");
    gMainConsole->Output("**********************************.\n");
    MemoryManager::ReportStats(-1, "Current Memory Stats");

    if (Debugger_GameHeld()) {
        g_Paused = true;
        Profiler_Init(nullptr, 0);
        gDebugConsole->Output("...Waiting for debugger to connect...\n");
        return;
    }
    if (g_ProfileDumpFile) Profiler_Init(g_ProfileDumpFile, g_ProfileDumpFrames);
}

bool Run_StartFailed() { return g_startFailed; }

int32_t Run_Tick()
{
    Profiler_FrameStart();
    const bool profiling = Profiler_Active;
    MemoryManager_Tick();

    int64_t now = Clock_Now();
    if (now < g_lastFrameTime) g_lastFrameTime = now;  // the clock went back

    int32_t rate;
    bool noWait = false;
    if (g_LayerMode) {
        GameTimer_Tick(&g_FrameTimer);
        noWait = g_FrameTimer.rate <= 0.0;
        rate = noWait ? kDefaultRate : TimerRate();
    } else {
        rate = RoomRate();
    }

    int64_t elapsed = now - g_lastFrameTime;
    if (profiling) elapsed -= int64_t(Profiler_LastFrameOverhead());
    // fps_real is what the machine could run: the real time of the frame's
    // work, also on a playback run's frame clock (which no work moves).
    int64_t realElapsed = Clock_RealNow() - g_lastFrameRealTime;
    if (profiling) realElapsed -= int64_t(Profiler_LastFrameOverhead());
    if (realElapsed > 0) g_FpsReal = float(double(kSecond) / double(realElapsed));
    int64_t wait = 0;
    if (!noWait) {
        // The budget in single precision, kept within 0 .. 1 second.
        float budget = 1000000.0f / float(rate) - float(elapsed);
        if (!(budget > 0.0f)) budget = 0.0f;
        if (budget > 1000000.0f) budget = 1000000.0f;
        wait = int64_t(budget);
    }
    if (g_FramePacing) {
        TimingMarker marker(0xff804040u, "TimingWait");
        if (profiling) Profiler_BeginSample(kProfilerEngine, kZoneRoomSpeedSync);
        // The wait sleeps until the sleep margin before the frame's time and
        // busy-waits only the rest, so the frame starts as precisely as
        // after a busy-wait of the whole time.  This departs on purpose from
        // a busy-wait of the whole frame: that holds a full core even while
        // the game is idle, which is a fault for a desktop game.
        Clock_SleepThenBusyWait(wait, Run_SleepMargin());
        if (profiling) Profiler_EndSample();
    }

    int64_t now2 = Clock_Now();
    g_lastFrameTime = now2;
    g_lastFrameRealTime = Clock_RealNow();
    if (now2 < g_secondStart) g_secondStart = now2;
    if (now2 / kSecond > g_secondStart / kSecond) {
        g_Fps = g_framesThisSecond;
        g_framesThisSecond = 1;
        g_secondStart = now2;
    } else {
        ++g_framesThisSecond;
    }

    SoundTick();

    if (!g_Paused) {
        if (g_DisplayResetCountdown > 1) {
            GR_D3D_ResetPending();
            --g_DisplayResetCountdown;
        } else if (g_DisplayResetCountdown == 1) {
            GR_D3D_Reset();
            g_DisplayResetCountdown = 0;
        }

        Start_Frame();
        if (profiling) Profiler_BeginStepSample();
        DoAStep();
        if (profiling) Profiler_EndStepSample();
        Run_DrawVirtualButtons();
        // A step that ended for a change to another room is not shown.
        End_Frame(g_DrawEnabled && New_Room < 0);

        if (g_RunAnotherGame) {
            New_Room = ROOM_CHANGE_STOP_RUN;
            return StopRun();
        }
        switch (New_Room) {
        case ROOM_CHANGE_NONE:
            break;
        case ROOM_CHANGE_END_GAME:
        case ROOM_CHANGE_STOP_RUN:
            return StopRun();
        case ROOM_CHANGE_RESTART_GAME:
            EndGame();
            Gamepad_RepostConnected();
            StartGame();
            srand(2101988);
            if (!CheckStarted()) return StopRun();
            break;
        default:
            if (New_Room >= 0) {
                if (!Run_SwitchRoom(New_Room)) return StopRun();
            } else {
                // Mended: an unknown negative code (ROOM_CHANGE_LOAD_GAME is
                // never set, and no other one exists) is dropped instead of staying pending
                // and ending every later step at its first stage.
                New_Room = ROOM_CHANGE_NONE;
            }
            break;
        }
    }

    Profiler_FrameEnd();
    Debugger_Tick();
    if (g_LayerMode) return TimerRate();
    return RoomRate();
}

void DoAStep()
{
    ++g_StepsRun;
    int64_t now = Clock_Now();
    g_StepDeltaTime = now - g_previousStepStart;
    g_previousStepStart = now;

    {
        TimingMarker marker(0xff808080u, "Garbage Collector");
        VM_GarbageCollect();
    }
    bool loaded = Game_LoadPending();
    {
        TimingMarker marker(0xff00ff00u, "IO&Kesh");
        IO_Update();
        Kesh_Functions_Tick();
    }
    {
        TimingMarker marker(0xff0000ffu, "Update");
        if (!UpdateStages()) return;
    }
    {
        TimingMarker marker(0xff00ffffu, "Draw");
        // Every destruction counts itself (g_InstancesDestroyed), so without
        // one since the last deletion (and without a loaded game, whose
        // records may carry marked instances) nothing is marked, and the walk
        // over every instance of the room is saved.
        if (g_InstancesDestroyed > 0 || loaded) DeleteMarkedInstances(Run_Room);
        if (g_DrawEnabled) {
            DrawRoom();
            ApplyListChanges();
        }
    }
    {
        TimingMarker marker(0xff008080u, "Scroll");
        Room_ScrollBackgrounds(Run_Room);
        ApplyListChanges();
        ++g_StepCounter;
    }
}

// --- Run-wide defaults ----------------------------------------------------------------------

namespace {
RefString* NewText(const char* text)
{
    RValue value = RValue_MakeUndefined();
    RValue_SetString(&value, text);
    RefString* record = value.pRefString;  // the value's one reference moves here
    return record;
}
}  // namespace

void Run_FreeCaptions()
{
    for (RefString** caption : {&g_pCaptionScore, &g_pCaptionLives, &g_pCaptionHealth}) {
        if (*caption) RefString_Release(*caption);
        *caption = nullptr;
    }
}

void Runner_InitCaptions()
{
    g_Running = false;
    g_Paused = false;
    g_TransitionKind = 0;
    g_Score = 0;
    g_ShowScore = true;
    g_Lives = -1;
    g_ShowLives = false;
    g_Health = 100.0;
    g_ShowHealth = false;
    g_CursorSprite = -1;
    g_StepCounter = 0;
    g_DrawEnabled = true;
    g_GameHeader.gameId = 0;
    Run_FreeCaptions();
    g_pCaptionScore = NewText("Score: '");
    g_pCaptionLives = NewText("Lives: ");
    g_pCaptionHealth = NewText("Health: ");
}

void Runner_FreeGlobals()
{
    Run_FreeCaptions();
    Collision_Free();
    Game_ClearLoadQueue();
    AsyncRequest_FreeAll();
    g_AsyncLoad = -1;
    g_GameHeader.gameId = 0;
}

void Run_SetGameSpeed(double framesPerSecond)
{
    GameTimer_Init(&g_FrameTimer, framesPerSecond);
    g_FrameTiming = true;
}
