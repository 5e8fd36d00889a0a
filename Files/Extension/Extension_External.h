#pragma once
// Functions of native dynamic libraries, defined at run time and called with
// script values.  ExternalDefine opens a library (dlopen) and looks a symbol
// up (dlsym); ExternalCall turns the argument values into native arguments,
// calls the function through a fixed, typed call shape and turns its result
// back into a value; External_Free closes a library.  Extension packages
// (Extension_Main.h) and the external_* built-ins use them.
//
// Call shapes: up to 4 arguments, each a double or a text pointer (8 bytes
// each), with a double or a text-pointer result; 5 to 16 arguments take
// doubles only.  Both convention codes (0 dll_cdecl, 1 dll_stdcall) call the
// platform's one convention for plain functions.
//
// Where a library is found, for a name such as "mylib.ext":
//   1. the save area, when a file of that name is there;
//   2. the bundle (the game's folder), when it is there;
//   3. otherwise the executable's folder.
// When the name cannot be opened, its base name (cut at its last '.'; a name
// without '.' fails at once) is tried as "<base>.so", then "lib<base>.so",
// each placed by the same three steps.  Every failed dlopen prints
// "error trying to load <path> - <loader's reason>".

#include <cstdint>

#include "Files/Code/RValue.h"

constexpr int EXTERNAL_MAX_ARGUMENTS = 16;
// Functions of more than this many arguments take reals only.
constexpr int EXTERNAL_MAX_MIXED_ARGUMENTS = 4;

// Defines a function; its index in the external function table (in the order
// of successful definitions from 0), or -1: more than 16 arguments, a text
// argument among more than 4, a library that cannot be opened, a missing
// symbol (the library then stays open).  `textFlags` holds at least `argc`
// entries, non-zero for an argument passed as text.  A symbol whose name
// contains "RegisterCallbacks" is called at once with the four callbacks
// (AsyncEvent_PostMap, DsMap_CreateFromEntries, DsMap_AddKeyReal,
// DsMap_AddKeyString) through which a library posts ds_maps as asynchronous
// events.
int ExternalDefine(const char* library, const char* symbol, int convention, int argc, const int32_t* textFlags,
                   int resultIsText);

// Calls function `index` with `argc` values and writes its result: a real,
// or a new string with a copy of the returned text (a null text gives a
// string without text).  The result is real 0 when nothing is called: an
// index outside the table, a count other than the defined one, a freed
// library, or external calls switched off (-ext).  A text argument is the
// string's text, or the pointer of a pointer value, else null; a real
// argument is the value's 8 payload bytes as a double.
void ExternalCall(int index, int argc, const RValue* args, RValue* result);

// Closes the library opened under exactly this resolved path (as the table
// records it) and disables every function defined from it.  A later
// definition opens it anew.
void External_Free(const char* path);

// The number of defined functions; the resolved path of one (null outside
// the table).
int External_GetCount();
const char* External_GetPath(int index);

// End of the program (and tests): deletes the table's entries and texts
// without closing any library.
void External_FreeAll();
