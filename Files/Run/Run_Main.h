#pragma once
// The frame loop: Run_Start enters it once start-up has finished, and the
// application timer calls Run_Tick once per tick.  Run_Tick paces frames to
// the room speed (layer mode: to the frame timer), counts frames per second,
// runs the audio tick, brackets one game step (DoAStep) between frame begin
// and frame end, and then acts on a pending room change (New_Room).
//
// DoAStep runs a fixed sequence of stages: input, image advance, begin step,
// network, timelines, alarms, keyboard, mouse, step, movement, other events,
// asynchronous results, collisions, end step, particles, deletion, drawing,
// background scrolling.  After each of the stages from begin step to end step
// the queued changes of object, depth and activation are applied and a
// pending room change ends the step at once; the room changes after the
// frame, so the new room's first step runs on the next tick.

#include <cstdint>

#include "Files/Run/Run_Instances.h"
#include "Files/Run/Run_Room.h"

// Starts the game in the first room of the room order (unless a game is
// running already) and enters the main loop: sets the running flag, clears
// the paused flag, starts the clocks.
void Run_Start();
// True when the last Run_Start could enter no room (the extensions failed to
// initialise, or the game has no room).  The run is then over at once: the
// running flag is clear and the runner should end with status 1.
bool Run_StartFailed();
// One frame; returns the frame rate wanted for the next frame (the room
// speed, 60 without a room, the frame timer's rate in layer mode).
int32_t Run_Tick();
// One game step.
void DoAStep();
// The frame wait's sleep margin in microseconds: -sleepmargin's
// milliseconds when given (0 .. 1000), else 1 ms.
int64_t Run_SleepMargin();

// Run-wide defaults (core initialisation) and their release (teardown).
void Runner_InitCaptions();
void Runner_FreeGlobals();
// Releases the three caption texts (end of run).
void Run_FreeCaptions();
// Layer mode: the header's game speed becomes the frame timer's rate.
void Run_SetGameSpeed(double framesPerSecond);
