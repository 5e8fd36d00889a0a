#pragma once
// The built-in object graph of the script object model, as the game data
// loader and instance creation use it.
//
// JS_InitBuiltinObjects builds the prototypes and constructors (Function,
// Object, Array, String, Math, Boolean, the error kinds, Number, Date, RegExp,
// JSON), the global values and functions, and the engine object that holds
// the runner's built-in functions, constants and global built-in variables.
// Which function object sits where, with its routine, "length" and
// attributes, is fixed by the method tables of JS_Builtins.cpp.

#include <cstdint>

#include "Files/Code/Code_Function.h"

class CInstance;
class QKObjectBase;

// One function property of a built-in object.
struct JSFunctionSpec {
    const char* name;
    BuiltinRoutine routine;  // null: a function that does nothing when called
    int32_t length;
    uint32_t flags;  // attributes of the property
};

// Builds the graph (object mode, while the header is read).  Running it
// again builds a fresh graph.
void JS_InitBuiltinObjects();
// The "resource" object of every resource name: Files/Function/Function_AssetNames.h.
// Whether a built-in variable lives on the engine object (126 names) rather
// than on each instance.
bool JS_IsBuiltinVariableName(const char* name);
// The number of names JS_IsBuiltinVariableName accepts.
int JS_BuiltinVariableNameCount();
// Gives a new instance an accessor property (attributes 1) for every
// per-instance built-in variable, unless the instance is not extensible.
void JS_Instance_AddAccessors(CInstance* instance);
// Puts native function objects made from `specs` on `object`.
void JS_AddFunctions(QKObjectBase* object, const JSFunctionSpec* specs, int count);
