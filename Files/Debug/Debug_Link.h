#pragma once
// The remote debugger link as the rest of the runner sees it.  Until the link
// itself is built no debugger can connect, so these answer "not connected".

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
