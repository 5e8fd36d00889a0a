/*
 * The runner-wide switches and start-up values, each set to its default before the command line,
 * options.ini or the game data header change it.
 */
#include "Files/Runner/Runner_Globals.h"

bool g_Headless = false;
bool g_HeadlessExitAfterCreation = false;
bool g_HeadlessNoGameQuery = false;
bool g_ShowErrors = true;
bool g_ErrorsAbort = false;
bool g_LaunchedByGame = false;
bool g_SteamMode = false;
bool g_NewTextMode = false;
bool g_ObjectMode = false;
bool g_RTreeMode = false;

bool g_DebugMode = false;
bool g_TraceMode = false;
bool g_ExternalCallsOff = false;
bool g_InterpreterEnabled = true;
bool g_NoAudio = false;
bool g_InAWindow = false;
bool g_RecordInput = false;
bool g_PlaybackInput = false;
char* g_InputFileName = nullptr;
bool g_ClearByQuad = false;
bool g_NetworkDebug = false;
int DebugDisplayFlags = 0;
char* g_ProfileDumpFile = nullptr;
int g_ProfileDumpFrames = 0;
char* g_LaunchArguments = nullptr;
// The values are positional and follow the order of StoredSwitches' fields, so a field added to
// that struct needs its value added here at the same place.
StoredSwitches g_StoredSwitches = {nullptr, false, false, false, nullptr, false, nullptr, false, false, false,
                                   10,      false, false, false, false, false, false};

bool g_Running = false;
bool g_StartPending = true;

int HeaderVersion = 0;
int DataFormat = 800;
bool g_LayerMode = false;
bool NewCodeFormat = false;
int g_WindowWidth = 800;
int g_WindowHeight = 480;
uint32_t OptionFlags = 2;

void Runner_Exit() {}
