#pragma once
// The frame loop as start-up and teardown see it.

// Starts the game in the first room of the room order (start-up phase 2).
void Run_Start();
// One tick of the frame loop.
void Run_Tick();
// Ends the game (game end events, room end) when the run is not running.
void EndGame();
// Frees the run-wide globals of the frame loop (after teardown).
void Runner_FreeGlobals();
// Core initialisation steps of the frame loop.
void Runner_InitCaptions();
void ActiveLists_Reset();
// Frees the carried persistent instances (end of run).
void PersistentCarry_Free();
// Layer mode: the header's game speed initialises the frame timer.
void Run_SetGameSpeed(double framesPerSecond);
