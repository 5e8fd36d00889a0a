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

VARIABLE_BUILTIN_GLOBAL_LIST(VARIABLE_BUILTIN_DECLARE_RW, VARIABLE_BUILTIN_DECLARE_RO, VARIABLE_BUILTIN_DECLARE_RW)
