#include "Files/Runner/Runner_Globals.h"

bool g_Headless = false;
bool g_ShowErrors = true;
bool g_ErrorsAbort = false;
bool g_LaunchedByGame = false;
bool g_SteamMode = false;
bool g_NewTextMode = false;
bool g_ObjectMode = false;
bool g_RTreeMode = false;

void Runner_Exit() {}
