#pragma once
// Variable names and ids.  Ids 0..9999 are built-in variables (their index in
// the built-in variable table); 100000 + n is the user variable in slot n.
//
// Two forms of game data: the plain form keeps every user variable name in
// one list (it also serves the compiled game's link); the scoped form names
// global and instance variables in separate tables and lists the local names
// of each code entry.  Code_Variable_Init selects the scoped form.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

class CInstance;

constexpr int VARIABLE_ID_USER = 100000;

// Scope codes of the lookups.
constexpr int VARIABLE_SCOPE_SELF = -1;
constexpr int VARIABLE_SCOPE_GLOBAL = -5;
constexpr int VARIABLE_SCOPE_BUILTIN = -6;
constexpr int VARIABLE_SCOPE_LOCAL = -7;
constexpr int VARIABLE_SCOPE_INSTANCE_2 = -9;
constexpr int VARIABLE_SCOPE_INSTANCE_3 = -11;
constexpr int VARIABLE_SCOPE_LOCAL_2 = -12;

// A built-in variable's index, else 100000 + the name's user slot (a new name
// is appended).  -1 for a null name.
int Code_Variable_Find(const char* name);
// 100000 + the name's user slot, or -1; appends nothing.
int Code_Variable_FindExisting(const char* name);
int Code_Variable_GetUserCount();

// Sizes the scoped global-name and instance-name tables (scoped form).
void Code_Variable_Init(int globalCount, int instanceCount, int localCount = 0);
bool Code_Variable_IsScoped();
// Scope -1 names instance slot `index`, -5 global slot `index` (both give
// 100000 + index); -6 gives the built-in index of the name; any other scope
// gives 100000 + index without storing.  An index outside its table gives -1
// (a bad record of the variable chunk) with a console message.
int Code_Variable_SetName(const char* name, int scope, int index);
// The global-name table for the global object (script object model off),
// else the instance-name table: the index or -1.
int Code_Variable_FindName(CInstance* instance, const char* name);
int Code_Variable_FindGlobal(const char* name);
int Code_Variable_FindInstance(const char* name);

// Reads the local-name lists of the game data: an int32 list count, then per
// code entry {int32 local count, int32 name offset} followed by local count
// pairs {int32 slot, int32 name offset}.  Offsets are from the start of the
// game data.  A list that does not fit its chunk, or a name offset outside the
// data, gives a console message and false, and keeps no list of the chunk.
bool Code_Variable_LoadLocals(const uint8_t* payload, size_t size, const GameDataSpan& data);

// The name of a variable for messages and the debugger, or
// "<unknown variable>".
const char* Code_Variable_GetName(const char* codeName, int scope, int id);

// The names the debugger lists.  Global and instance names by slot (the
// plain form keeps one list of user names, which serves both); local names
// by the code entry they belong to.  Null for a slot without a name.
int Code_Variable_GlobalNameCount();
const char* Code_Variable_GlobalName(int slot);
int Code_Variable_InstanceNameCount();
const char* Code_Variable_InstanceName(int slot);
int Code_Variable_LocalListCount();
const char* Code_Variable_LocalListName(int list);
int Code_Variable_LocalCount(int list);
const char* Code_Variable_LocalName(int list, int slot);

// Frees every table and returns to the plain form.
void Code_Variable_Free();
