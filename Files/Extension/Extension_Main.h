#pragma once
// Extension packages as the rest of the runner sees them.
//
// The game data's EXTN chunk describes the packages (Extension_Load);
// Extension_Prepare turns them into tables indexed by function id, declares
// their constants and defines every function of a native-library file with
// ExternalDefine (Extension_External.h).  Scripts see extension function id
// as 500000 + id: Code_Function_Find asks Extension_FindFunction, the
// interpreter and the compiled-code bridge call Extension_Call.  Each game
// start runs every file's initialisation function, each game end its
// finalisation function (a script of that name first, else the package's
// function of that name).  The maker's own package, named "Kesh", takes no
// part in any of this.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Code/RValue.h"

class CExtensionFunction;
class CExtensionPackage;

// Ids above this stay out of the id tables (the tables are indexed by id).
constexpr int32_t EXTENSION_MAX_FUNCTION_ID = 0xFFFFF;

// Call kinds of the id table.
constexpr int32_t EXTENSION_CALL_EXTERNAL = 0;
constexpr int32_t EXTENSION_CALL_PLATFORM = 2;

// The package table, filled by Extension_Load; a slot may be empty (null).
int Extension_GetPackageCount();
CExtensionPackage* Extension_GetPackage(int slot);

// The id tables of the prepared packages, extensionMaxFunctionId + 1 entries
// each (one entry when there is no package).
extern int32_t extensionMaxFunctionId;
extern int32_t* extensionExternalIndex;            // -1: no library function
extern int32_t* extensionCallKind;                 // 0 external call, 2 platform call
extern CExtensionFunction** extensionFunctionById;  // not owned; null for unused ids
extern void** extensionPlatformSlot;

// Reads the EXTN chunk into the package table (a previous table is freed
// first).  False, with a console message and an empty table, when an offset
// or text of the chunk lies outside the game data.  A function record offset
// of 0 leaves that function without an id.
bool Extension_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Builds the id tables, declares the constants and defines the library
// functions; always true.  Functions with a negative id (or one above
// EXTENSION_MAX_FUNCTION_ID) stay out of the id tables.
bool Extension_Prepare();
// Run every file's initialisation (finalisation) function in package, file
// order; false at once, after the fatal error "Could not locate
// initialization function %s" ("... finalization ..."), when the name is
// neither a script nor a function of the package, or after a fatal report of
// a failing script.  A package function runs only when it is declared with
// no arguments.
bool Extension_Initialize();
bool Extension_Finalize();

// Calls function `id`: a library function through ExternalCall (the result
// real 0 when it cannot be called); a function of a platform-specific file
// does nothing and leaves the result as the caller set it.  False for an id
// outside the tables.
bool Extension_Call(int id, int argc, RValue* args, RValue* result);
// The same with a script-visible id (500000 + id).
bool Extension_CallById(int scriptId, int argc, RValue* args, RValue* result);
// The id of the first function of that name (in package order) with an id of
// 0 or more; -1 when none (or the negative id of the last match).
int Extension_FindFunction(const char* name);
// The argument count of the function with that id: the first match with a
// count of 0 or more, else the last match's count, -100 when none.
int Extension_GetArgCount(int id);

// Frees the package and id tables (a new game data load, tests).
void Extension_FreeAll();

// The number of 16-bit units before the terminating zero of a UTF-16 text
// (null: 0).
int TextLength16(const uint16_t* text);
