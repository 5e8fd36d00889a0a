#pragma once
// Typed readers of built-in function arguments.  Each reads args[index],
// converts what it can and reports what it cannot through ScriptError in the
// runner's fixed style, naming the built-in being called
// (g_CurrentBuiltinName) and the argument's position counting from 1:
//   "draw_text argument 3 incorrect type (2) expecting a Number (QKGR)"
// After a report the reader gives its default (0, false, -1 or null).
// Strings and objects are turned into numbers by JS_ToNumber (blanks skipped,
// "0x" hexadecimal, "Infinity"; bad text is NaN) and then read as a real.

#include <cstdint>

#include "Files/Code/RValue.h"

double Argument_GetRealSlow(const RValue* args, int index);
int32_t Argument_GetInt32Slow(const RValue* args, int index);

// Reals, bools, int32 and int64 by value; NaN and infinities pass through.
// (QKGR)
inline double Argument_GetReal(const RValue* args, int index)
{
    const RValue& a = args[index];
    if ((a.kind & KIND_MASK) == VALUE_REAL) return a.val;
    return Argument_GetRealSlow(args, index);
}
// Narrowed to float; NaN and infinities give 0.  Strings are not read. (QKGF)
float Argument_GetFloat(const RValue* args, int index);
// Truncated toward zero; NaN and infinities give 0, other reals out of range
// -2147483648; int64 gives its low 32 bits. (QKGI32)
inline int32_t Argument_GetInt32(const RValue* args, int index)
{
    const RValue& a = args[index];
    uint32_t k = a.kind & KIND_MASK;
    if (k == VALUE_INT32) return a.v32;
    if (k == VALUE_REAL && a.val > -2147483649.0 && a.val < 2147483648.0) return int32_t(a.val);
    return Argument_GetInt32Slow(args, index);
}
// Truncated to int64, low 32 bits; NaN and infinities give 0. (QKGU32)
uint32_t Argument_GetUint32(const RValue* args, int index);
// Truncated toward zero; NaN and infinities give 0.  Its message has no kind.
int64_t Argument_GetInt64(const RValue* args, int index);
// A real is true above 0.5 (NaN is true); a bool when non-zero; integers above
// 0.  Strings are not read. (QKGB)
bool Argument_GetBool(const RValue* args, int index);
// A pointer-sized integer: pointers whole, reals truncated to int32 (NaN and
// out of range give -2147483648), int32, the low 32 bits of int64.  Bools and
// strings are reported; the default is -1.
intptr_t Argument_GetPtrOrInt(const RValue* args, int index);
// Only pointer values; the default is null.
void* Argument_GetPtr(const RValue* args, int index);
// The text of a string argument (null for a null record), owned by the
// argument's string.  An object gives null without a report. (QKGS)
const char* Argument_GetString(const RValue* args, int index);
