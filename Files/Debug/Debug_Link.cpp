#include "Files/Debug/Debug_Link.h"

bool Debug_IsConnected() { return false; }
void Debug_CaptureOutput(const char*) {}
void Debug_StartPollThread() {}
void Debug_StopPollThread() {}
void Debug_SetPendingError(const char*) {}
void Debug_ClearPendingError() {}
void Debug_InitRemoteInterface() {}
void Debug_PausedLoop() {}
void Debug_Tick() {}
bool Debug_GameHeld() { return false; }
