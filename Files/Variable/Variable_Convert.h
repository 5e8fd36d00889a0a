#pragma once
// The conversions the built-in variable setters share, and the writes of
// their getters.  A getter's out value holds nothing when it is called (the
// caller released it), so the writes below only set kind and payload.

#include <cmath>
#include <cstdint>

#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"

// Round to nearest, halves to even, as the processor's 32-bit conversion
// does: NaN and values outside the int32 range give INT32_MIN.
inline int32_t Real_RoundInt32(double d) { return Real_TruncInt32(std::nearbyint(d)); }

// The value as a real narrowed to float (the float fields).
inline float BuiltinValue_Float(const RValue* v) { return float(RValue_ToReal(v)); }
// "int" of an instance field: the float-narrowed real rounded to nearest.
inline int32_t BuiltinValue_FloatInt(const RValue* v) { return Real_RoundInt32(double(BuiltinValue_Float(v))); }
// "int" of a runner-wide setting: the real rounded to nearest.
inline int32_t BuiltinValue_Int(const RValue* v) { return Real_RoundInt32(RValue_ToReal(v)); }
// A positive flag: the real (not narrowed) rounded to nearest is above 0.
inline bool BuiltinValue_PositiveFlag(const RValue* v) { return BuiltinValue_Int(v) > 0; }

inline bool BuiltinResult_Real(RValue* out, double d)
{
    out->val = d;
    out->flags = 0;
    out->kind = VALUE_REAL;
    return true;
}
inline bool BuiltinResult_Bool(RValue* out, bool b) { return BuiltinResult_Real(out, b ? 1.0 : 0.0); }
inline bool BuiltinResult_Undefined(RValue* out)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    return true;
}
