#pragma once
// The misc built-ins: running events of instances from script code, native
// library functions (external_define / external_call), debug output,
// variables by name, alarms, the game speed, the window handles, the date
// built-ins and a few that do nothing on this platform (clipboard, program
// priority, application title).

#include "Files/Code/RValue.h"

class CInstance;

// Registers the group in its fixed order: 94 names, or 73 in Steam mode,
// where the external library built-ins are left out.
void InitMiscFunctions();

// event_inherited and action_inherited: the running handler belongs to the
// object type Current_Event_Object; the handler of its parent (or the
// parent's nearest ancestor with one) for the running event runs on self
// with other.  Nothing when that type or its parent does not exist.
void Event_Inherited(CInstance* self, CInstance* other);

// The compiled-code form of show_debug_message: the value's text and a line
// feed on the debug console.
void Console_ShowDebugMessage(const RValue* value);

// Whether the instance has a variable of that name holding a value: a
// built-in variable, a slot of the name tables, or (script object model) an
// entry of its own named-variable list.
bool Variable_Exists(CInstance* instance, const char* name);

// The external library built-ins (Function_External.cpp), registered by
// InitMiscFunctions outside Steam mode.
void Misc_RegisterExternalFunctions();
