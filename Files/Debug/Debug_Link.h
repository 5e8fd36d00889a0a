#pragma once
// The remote debugger link as the rest of the runner sees it.  Until the link
// itself is built no debugger can connect, so these answer "not connected".

#include <cstdint>

class IBuffer;
class qkSocket;

bool Debug_IsConnected();
// Appends console text to the debugger's capture.
void Debug_CaptureOutput(const char* text);
// Serve the debugger from a worker thread while a modal box blocks the game.
void Debug_StartPollThread();
void Debug_StopPollThread();
// The error box text offered to the debugger while the box is shown.
void Debug_SetPendingError(const char* text);
void Debug_ClearPendingError();
// A start-up step that does nothing.
void Debug_InitRemoteInterface();
// Runs while the engine is stopped at a breakpoint, until the debugger resumes
// or asks for a step.
void Debug_PausedLoop();

// The per-frame debugger service (polls the link; enters the first room once
// a game held for the debugger is released).  Stand-in until the link is
// built: nothing to poll.
void Debug_Tick();
// The game waits for a debugger before it enters its first room (Run_Start
// then pauses the run).  Stand-in until the link is built: never.
bool Debug_GameHeld();

// What the debugger server (a qkServer with the debugger flag) tells the
// link.  Stand-in until the remote debugger link is built: nothing starts a
// debugger server yet, so a debugger frame is dropped and the connection
// changes are not recorded.
// A debugger frame of `length` bytes arrived on a debugger connection; the
// reply is written into `packet` (its position set to 0 by the caller).
void ProcessDebugPacket(qkSocket* socket, IBuffer* packet, const uint8_t* data, int32_t length);
// A debugger completed the handshake: the UDP announcements stop.
void DebuggerDestroyIPSocket();
void Debug_SetConnected(bool connected);
void Debug_SetPaused(bool paused);
