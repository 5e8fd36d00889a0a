#pragma once
// The global-variables object and the getters and setters of the global
// built-in variables (ids 84..200).

#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_List.h"

// The one object whose slots hold the game's global variables; null until
// Variable_Global_Init (Files/Variable/Variable_Access.h) makes it.
extern CInstance* g_pGlobal;

// Frees the global marks (their length becomes 0).
void Variable_Global_FreeMarks();

// The working directory (working_directory): set once, when the game data
// file is located, from its path: the part up to and including the last '/'
// (when there is none, the last '\\'), announced on the main console.  A
// path without a separator, or whose only separator is its first character,
// gives the empty text.  Later calls keep the first result.
void Variable_SetWorkingDirectory(const char* gameFilePath);
// "" until set.
const char* Variable_GetWorkingDirectory();
// Forgets it (end of the process; tests).
void Variable_FreeWorkingDirectory();

VARIABLE_BUILTIN_GLOBAL_LIST(VARIABLE_BUILTIN_DECLARE_RW, VARIABLE_BUILTIN_DECLARE_RO, VARIABLE_BUILTIN_DECLARE_RW)
