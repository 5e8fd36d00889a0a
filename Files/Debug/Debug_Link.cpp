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

// Stand-in until the remote debugger link is built (see the header).
void ProcessDebugPacket(qkSocket*, IBuffer*, const uint8_t*, int32_t) {}
void DebuggerDestroyIPSocket() {}
void Debug_SetConnected(bool) {}
void Debug_SetPaused(bool) {}
