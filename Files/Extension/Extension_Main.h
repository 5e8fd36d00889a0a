#pragma once
// Extension packages as the rest of the runner sees them.  Extension
// functions have the function ids 500000 + their index.

// The extension function index of the name, or -1.
int Extension_FindFunction(const char* name);

// Stand-in until extension packages land: the names of the extension
// functions, in index order (the package loader fills them from the game
// data).  The names are copied.
void Extension_StandIn_SetFunctionNames(const char* const* names, int count);
