#pragma once
// Getters and setters of the instance built-in variables (ids 0..83).

#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_List.h"

VARIABLE_BUILTIN_INSTANCE_LIST(VARIABLE_BUILTIN_DECLARE_RW, VARIABLE_BUILTIN_DECLARE_RO)
