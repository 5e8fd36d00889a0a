#pragma once
// The runner's start-up and teardown.
//
// Order of a run (the application's engine-state machine drives it,
// Mac_Runner/Mac_RunnerAppDelegate.h):
//   main                 Runner_StoreArguments, then the application
//   launch               Runner_ProcessCommandLine on the joined arguments,
//                        Runner_SetShellGame when the bundle holds game.ios
//   RunnerMain           banner, CommandLineText, memory mutex,
//                        Runner_ProcessCommandLine, Runner_InitCore,
//                        Runner_Init phase 1: RunnerLoadGame (file,
//                        options.ini, debug symbols), Code_Load (header, the
//                        built-ins through InitQVLFunctions, CODE, STRG,
//                        VARI), the window
//   Runner_Init phase 2  graphics, input, VM, srand(2101988), LoadGameData
//                        (every chunk), PrepareGame, Run_Start
//   running              Runner_Tick per timer tick
//   Runner_End           shutdown of input and sound, Runner_FreeAll,
//                        Runner_Relaunch (another game, or back to the
//                        launching one), frame-loop globals
//   relaunch             Runner_Restart: the new command line, the core steps
//                        the teardown freed, phase 1 again; then phase 2.

#include <string>

#include "Files/State/Runner_Globals.h"

// The command line the runner parses (memory-manager block, or null).
extern char* CommandLineText;

// main: the process arguments, the bundle's short version and identifier
// (all copied).
void Runner_StoreArguments(int argc, char** argv, const char* version, const char* identifier);
// A process argument as a word of the command line the runner parses: one
// with a space or a tab in it (a path, say) goes in quotes, as the game's
// path does, so that the parse takes it whole rather than as several.
std::string Runner_CommandLineWord(const std::string& argument);
int Runner_GetProcessArgumentCount();
const char* Runner_GetProcessArgument(int index);
const char* Runner_GetVersionText();
const char* Runner_GetBundleIdentifier();

// The application shell found the game data file itself: RunnerMain appends
// -game "<path>" to the command line.
void Runner_SetShellGame(const char* gameFile, bool appendGame);

// The runner entry (engine state 5).  False when start-up did not reach the
// end of phase 1 (a game launched by another game then ends; otherwise a
// failed load has already ended the process with status 1).
bool RunnerMain();
// Core initialisation; always true.  Registers nothing twice when run again
// after a teardown.  It fills the debugger's and the profiler's hook tables
// (Files/State/Debug_Hooks.h, Profiler_Hooks.h) first.
bool Runner_InitCore();
// Phase 1 on its first call (and after Runner_Restart), phase 2 afterwards.
// Phase 2 answers true when the game was started.
bool Runner_Init();
// Registers every group of built-in functions once (from the header).
void InitQVLFunctions();
void Runner_Tick();
// Teardown; may set up a relaunch (g_StartPending).
void Runner_End();
// The relaunch: parses CommandLineText, re-runs the core steps that the
// teardown freed and runs phase 1 again.  False when it failed.
bool Runner_Restart();
// The built-in qkg_player_run's request (Runner_RequestRun, g_RunAnotherGame)
// is runner-wide state (Files/State/Runner_Globals.h); Runner_Relaunch acts
// on it.

// Ends a failed load: back to the launching game when there is one, else the
// process ends with status 1.
void Runner_FailLoad();

// Frees the process-wide texts (the very end of the process).
void Runner_FreeProcess();

// ProcessMessages and the Mac_Show* hooks are shell services
// (Files/State/Shell.h).
