#pragma once
// The compiled game's side of the link: the program's main hands
// LinkDescriptor_Fill to Code_Link_SetProvider before the runner starts.

#include "Files/Code/Code_Main.h"

// Fills the nine words: no linked game data (the file is read), the variable
// slot counts, the code table (code entry i is compiled function i, in the
// order of the game's description), the name tables and the game's
// stack-trace head.
void LinkDescriptor_Fill(LinkDescriptor* descriptor);

// The compiled code table and its size, for checks.
const CompiledCodeEntry* Game_CodeTable();
int Game_CodeCount();
