#pragma once
// Number conversion of the script object model.
//
// Stand-in until the script object model lands: only JS_ToNumber, which the
// numeric argument readers use for strings and objects.  Objects cannot be
// converted yet (there are no script objects): they give failure code 1.

#include <cstdint>

#include "Files/Code/RValue.h"

// Failure codes of the value-producing conversions.
constexpr int JS_CONVERT_OK = 0;
constexpr int JS_CONVERT_FAILED = 1;  // cannot be converted; the caller throws its own type error
constexpr int JS_CONVERT_THREW = 2;   // an exception is pending; the caller only stops

// The NaN the model writes (bit pattern 0x7FFFFFFFFFFFFFFF).
double JS_NaN();

// `result` becomes a real holding the number of `value`: reals and bools as
// they are, int32 and int64 by value, null 0, undefined NaN; strings parsed
// (surrounding white space skipped, "0x" hexadecimal, "Infinity", else
// decimal; an empty or blank text gives 0, bad text NaN).  Other kinds leave
// `result` as the caller set it.
int JS_ToNumber(RValue* result, const RValue* value);

// The number of a text by the rules above.
double JS_StringToNumber(const char* text);
