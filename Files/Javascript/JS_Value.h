#pragma once
// The script object model as the bytecode engine and the runtime use it:
// conversions, comparisons, exceptions, properties, calls and arrays.

#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Compare.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
