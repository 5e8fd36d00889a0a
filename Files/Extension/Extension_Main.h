#pragma once
// Extension packages as the rest of the runner sees them.  Extension
// functions have the function ids 500000 + their index.

#include "Files/Code/RValue.h"

// The extension function index of the name, or -1.
int Extension_FindFunction(const char* name);

// Stand-in until extension packages land: the names of the extension
// functions, in index order (the package loader fills them from the game
// data).  The names are copied.
void Extension_StandIn_SetFunctionNames(const char* const* names, int count);

// Calls extension function `index` with `argc` values into `result`; false
// when there is no such function (the result is left as it was).
bool Extension_Call(int index, int argc, RValue* args, RValue* result);

// Stand-in until extension packages land: the routine that answers every
// extension call (none: no extension function exists).
typedef bool (*ExtensionCallStandIn)(int index, int argc, RValue* args, RValue* result);
void Extension_StandIn_SetCallHandler(ExtensionCallStandIn handler);
