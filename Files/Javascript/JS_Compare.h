#pragma once
// Relational comparison and equality of the script object model, as the
// engine's comparison instruction uses them.  Results are the reals 1 and 0
// (JS_Compare may also give undefined, when NaN is involved); status codes
// are those of the conversions (0 done, 1 a TypeError was thrown, 2 an
// exception was already propagating).
//
// Strings order by code point (a character above U+FFFF after every one up to
// U+FFFF); int32 and int64 values are not numbers here: under == and === they
// equal nothing, not even themselves.

#include "Files/Code/RValue.h"

int JS_Compare(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
int JS_Equals(RValue* result, const RValue* x, const RValue* y);
bool JS_StrictEquals(const RValue* x, const RValue* y);
