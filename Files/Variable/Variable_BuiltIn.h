#pragma once
// The built-in variable registry: a variable's id is its index in this table.
// What each getter and setter does belongs to the instance and global
// variable files; this file keeps the table and the order of registration
// (Variable_BuiltIn_List.h), which fixes every id.

#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// Getter: writes the value of the variable for `instance` (null for a global
// read without an instance) at the packed array index (0x80000000: none) into
// `out`, overwriting it without releasing it; false when the variable has no
// value for this instance.
typedef bool (*BuiltinVariableGetter)(CInstance* instance, int32_t index, RValue* out);
// Setter: stores `value`; false when it refuses.
typedef bool (*BuiltinVariableSetter)(CInstance* instance, int32_t index, RValue* value);

struct BuiltinVariableEntry {
    char* name;  // owned copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
    bool settable;                 // setter != null
};

constexpr int BUILTIN_VARIABLE_CAPACITY = 500;

// Appends an entry; the 501st shows "INTERNAL ERROR: Adding too many
// variables" in the error box and is dropped.
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// The lowest index of that name, or -1.
int Variable_BuiltIn_Find(const char* name);
// The name of an index, or "<unknown built-in variable>".
const char* Variable_BuiltIn_GetName(int index);
// The entry of an index, or null.
const BuiltinVariableEntry* Variable_BuiltIn_Get(int index);
int Variable_BuiltIn_Count();
// Clears the table, then registers the instance variables, the global
// variables and, last, the platform variables.  Once at start-up.
void Variable_BuiltIn_Init();
// Frees every name, empties the table and frees the global marks.
void Variable_BuiltIn_FreeAll();
