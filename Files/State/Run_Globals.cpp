/*
 * Defines the frame loop's run-wide state at its starting values: no pending room change, no
 * cursor sprite and no async map, lives at -1, and only the score shown.
 */
#include "Files/State/Run_Globals.h"

int New_Room = ROOM_CHANGE_NONE;
uint64_t g_PassStamp = 0;

int32_t g_TransitionKind = 0;

int32_t g_Score = 0;
int32_t g_Lives = -1;
double g_Health = 100.0;
bool g_ShowScore = true;
bool g_ShowLives = false;
bool g_ShowHealth = false;
bool g_ScoreDisplayChosen = false;
RefString* g_pCaptionScore = nullptr;
RefString* g_pCaptionLives = nullptr;
RefString* g_pCaptionHealth = nullptr;

int32_t g_CursorSprite = -1;

int32_t g_Fps = 0;
float g_FpsReal = 0.0f;
int64_t g_StepDeltaTime = 0;

bool g_FrameTiming = false;
// A rate of 0 keeps this timer on wall-clock time until a rate is set.
GameTimer g_FrameTimer = {0, 0, false, 0.0, 0};

int32_t g_AsyncLoad = -1;

bool g_Paused = false;
bool g_DrawEnabled = true;
int32_t g_StepCounter = 0;
int64_t g_StepsRun = 0;
int32_t g_RoomChanges = 0;
bool g_FramePacing = true;
int32_t g_DisplayResetCountdown = 0;
