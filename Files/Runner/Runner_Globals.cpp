#include "Files/Runner/Runner_Globals.h"

bool g_Headless = false;
bool g_ShowErrors = true;
bool g_ErrorsAbort = false;
bool g_LaunchedByGame = false;

void Runner_Exit() {}
