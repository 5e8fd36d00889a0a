#pragma once
// Extension packages as the rest of the runner sees them.  Extension
// functions have the function ids 500000 + their index.

#include "Files/Code/RValue.h"

// The extension function index of the name, or -1.
int Extension_FindFunction(const char* name);

// Calls extension function `index` (its external-library entry or the
// forwarding path) with `argc` contiguous argument values into `result`;
// false when there is no such function.
bool Extension_Call(int index, int argc, RValue* args, RValue* result);

// Stand-in until extension packages land: the names of the extension
// functions, in index order (the package loader fills them from the game
// data).  The names are copied.
void Extension_StandIn_SetFunctionNames(const char* const* names, int count);

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Stand-in until extension packages land: the EXTN chunk is accepted unread
// and preparing the (empty) package table succeeds.
bool Extension_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
bool Extension_Prepare();

// Stand-in until extension packages land: the routine that answers every
// extension call (none: no extension function exists).
typedef bool (*ExtensionCallStandIn)(int index, int argc, RValue* args, RValue* result);
void Extension_StandIn_SetCallHandler(ExtensionCallStandIn handler);

// Run every package's initialisation or finalisation function; false (after
// "Could not locate initialization function %s", or the finalisation form)
// when one cannot be found.
// Stand-in until extension packages land: there are no packages, so both
// succeed, unless a test names a function that cannot be found.
bool Extension_Initialize();
bool Extension_Finalize();
void Extension_StandIn_SetMissingInitFunction(const char* name);  // null: none missing
void Extension_StandIn_SetMissingFinalFunction(const char* name);

// Runs the script calls that other threads queued (under its own lock).
// Stand-in until extension packages land: nothing queues script calls yet.
void ScriptCallQueue_Process();
