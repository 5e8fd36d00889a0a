/*
 * Defines the runner-wide switches, the run state and the loaded game's data with their defaults.
 * It keeps the parsed command-line tokens in a private list that only the four accessors reach.
 * Runner_SetText replaces each text setting with a new memory-manager copy.
 */
#include "Files/State/Runner_Globals.h"

#include <cstring>
#include <vector>

#include "Platform/MemoryManager.h"

namespace {
// Every token of the last parsed command line.
std::vector<std::string> g_arguments;
}  // namespace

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
double g_PlaybackSpeed = -1.0;
int64_t g_PlaybackStart = -1;
bool g_ClearByQuad = false;
bool g_NetworkDebug = false;
int DebugDisplayFlags = 0;
char* g_ProfileDumpFile = nullptr;
int g_ProfileDumpFrames = 0;
char* g_LaunchArguments = nullptr;
// Every field starts cleared except sleepMargin, the eleventh field, which starts at 10
// milliseconds.
StoredSwitches g_StoredSwitches = {nullptr, false, false, false, nullptr, false, nullptr, false, false, false,
                                   10,      false, false, false, false, false, false};

int Runner_GetArgumentCount() { return int(g_arguments.size()); }

const char* Runner_GetArgument(int index)
{
    // Any index outside the list, negative ones included, gives null. A returned pointer may be
    // invalidated once the list is cleared or grows.
    if (index < 0 || index >= int(g_arguments.size())) return nullptr;
    return g_arguments[size_t(index)].c_str();
}

void Runner_ClearArguments() { g_arguments.clear(); }

void Runner_AddArgument(const std::string& token) { g_arguments.push_back(token); }

char* GamePath = nullptr;
char* ExitGamePath = nullptr;

void Runner_SetText(char** setting, const char* text)
{
    // Freeing first means a repeated call does not leak, and a null text leaves the setting null.
    if (*setting) MEM_FREE(*setting);
    *setting = nullptr;
    if (!text) return;
    size_t n = strlen(text);
    *setting = static_cast<char*>(MEM_ALLOC(n + 1, false));
    memcpy(*setting, text, n + 1);
}

bool g_Running = false;
bool g_StartPending = true;

bool g_RunAnotherGame = false;
char* g_NextGame = nullptr;
char* g_ReturnGame = nullptr;

void Runner_RequestRun(const char* nextGame, const char* returnGame)
{
    Runner_SetText(&g_NextGame, nextGame);
    Runner_SetText(&g_ReturnGame, returnGame);
    // Only a non-null next game sets the request; the return game is stored either way.
    g_RunAnotherGame = nextGame != nullptr;
}

uint8_t* g_pGameData = nullptr;
size_t g_GameDataSize = 0;
GameHeaderInfo g_GameHeader;

int HeaderVersion = 0;
int DataFormat = 800;
bool g_LayerMode = false;
bool NewCodeFormat = false;
int g_WindowWidth = 800;
int g_WindowHeight = 480;
uint32_t OptionFlags = 2;

void Runner_Exit() {}
