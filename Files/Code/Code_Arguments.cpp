/*
 * Converts one argument of a built-in call, args[index], into the C type the built-in needs. Each
 * reader switches on the masked kind: reals and bools share the double in val, int32 and int64
 * have their own fields, and strings and objects go through NumberOf and JS_ToNumber. The RealTo
 * helpers turn non-finite reals into 0 before truncating. A kind that a reader does not accept
 * goes to ScriptError with the built-in's name and the argument's 1-based position, and the reader
 * then returns a fixed default.
 */
#include "Files/Code/Code_Arguments.h"

#include <cmath>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Javascript/JS_Convert.h"

namespace {

// g_CurrentBuiltinName may be null outside a built-in call; the empty string keeps the %s in each
// message valid.
inline const char* BuiltinName() { return g_CurrentBuiltinName ? g_CurrentBuiltinName : ""; }

// The kind number printed in the "(%d)" part of each report, with the bits outside KIND_MASK
// removed.
inline int KindOf(const RValue& a) { return int(a.kind & KIND_MASK); }

// The number of a string or object argument.
double NumberOf(const RValue& a)
{
    // Starts as NaN, so when JS_ToNumber does not leave a real in r the caller still gets NaN,
    // which the RealTo helpers turn into 0.
    RValue r = RValue_MakeReal(JS_NaN());
    JS_ToNumber(&r, &a);
    return (r.kind & KIND_MASK) == VALUE_REAL ? r.val : JS_NaN();
}

int32_t RealToInt32(double d) { return Real_IsNotFinite(d) ? 0 : Real_TruncInt32(d); }

uint32_t RealToUint32(double d)
{
    // Truncated through int64 and then cut to the low 32 bits, so negatives wrap: -1.5 becomes
    // int64 -1 and then 4294967295, and 4294967296.0 becomes 0.
    return Real_IsNotFinite(d) ? 0u : uint32_t(uint64_t(Real_TruncInt64(d)));
}

int64_t RealToInt64(double d) { return Real_IsNotFinite(d) ? 0 : Real_TruncInt64(d); }

}  // namespace

// Reached from the inline Argument_GetReal for every kind except a real; non-finite values pass
// through, and an int64 above 2^53 loses low bits on its way to double.
double Argument_GetRealSlow(const RValue* args, int index)
{
    const RValue& a = args[index];
    switch (a.kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return a.val;
    case VALUE_STRING:
    case VALUE_OBJECT:
        return NumberOf(a);
    case VALUE_INT32:
        return double(a.v32);
    case VALUE_INT64:
        return double(a.v64);
    default:
        ScriptError("%s argument %d incorrect type (%d) expecting a Number (QKGR)", BuiltinName(), index + 1,
                    KindOf(a));
        return 0.0;
    }
}

float Argument_GetFloat(const RValue* args, int index)
{
    const RValue& a = args[index];
    switch (a.kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // Unlike Argument_GetReal, non-finite values become 0 before narrowing; strings and
        // objects fall through to the report.
        return Real_IsNotFinite(a.val) ? 0.0f : float(a.val);
    case VALUE_INT32:
        return float(a.v32);
    case VALUE_INT64:
        return float(a.v64);
    default:
        ScriptError("%s argument %d incorrect type (%d) expecting a Number (QKGF)", BuiltinName(), index + 1,
                    KindOf(a));
        return 0.0f;
    }
}

int32_t Argument_GetInt32Slow(const RValue* args, int index)
{
    const RValue& a = args[index];
    switch (a.kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return RealToInt32(a.val);
    case VALUE_STRING:
    case VALUE_OBJECT:
        return RealToInt32(NumberOf(a));
    case VALUE_INT32:
        return a.v32;
    case VALUE_INT64:
        // The low 32 bits are read as signed: 4294967297 gives 1 and 2147483648 gives -2147483648.
        return int32_t(uint32_t(uint64_t(a.v64)));
    default:
        ScriptError("%s argument %d incorrect type (%d) expecting a Number (QKGI32)", BuiltinName(), index + 1,
                    KindOf(a));
        return 0;
    }
}

uint32_t Argument_GetUint32(const RValue* args, int index)
{
    const RValue& a = args[index];
    switch (a.kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return RealToUint32(a.val);
    case VALUE_STRING:
    case VALUE_OBJECT:
        return RealToUint32(NumberOf(a));
    case VALUE_INT32:
        return uint32_t(a.v32);
    case VALUE_INT64:
        return uint32_t(uint64_t(a.v64));
    default:
        ScriptError("%s argument %d incorrect type (%d) expecting a Number (QKGU32)", BuiltinName(), index + 1,
                    KindOf(a));
        return 0;
    }
}

int64_t Argument_GetInt64(const RValue* args, int index)
{
    const RValue& a = args[index];
    switch (a.kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return RealToInt64(a.val);
    case VALUE_STRING:
    case VALUE_OBJECT:
        return RealToInt64(NumberOf(a));
    case VALUE_INT32:
        return a.v32;
    case VALUE_INT64:
        return a.v64;
    default:
        ScriptError("%s argument %d incorrect type expecting a Number", BuiltinName(), index + 1);
        return 0;
    }
}

bool Argument_GetBool(const RValue* args, int index)
{
    const RValue& a = args[index];
    switch (a.kind & KIND_MASK) {
    case VALUE_REAL:
        // 0.5 itself is false and 0.51 is true; NaN fails every comparison, so it is tested on its
        // own and counts as true.
        return a.val > 0.5 || std::isnan(a.val);
    case VALUE_BOOL:
        return a.val != 0.0;
    case VALUE_INT32:
        return a.v32 > 0;
    case VALUE_INT64:
        return a.v64 > 0;
    default:
        ScriptError("%s argument %d incorrect type (%d) expecting a Number (QKGB)", BuiltinName(), index + 1,
                    KindOf(a));
        return false;
    }
}

intptr_t Argument_GetPtrOrInt(const RValue* args, int index)
{
    const RValue& a = args[index];
    switch (a.kind & KIND_MASK) {
    case VALUE_REAL:
        // There is no finite check here, unlike RealToInt32, so the result is whatever
        // Real_TruncInt32 gives for the value.
        return Real_TruncInt32(a.val);
    case VALUE_INT32:
        return a.v32;
    case VALUE_INT64:
        return int32_t(uint32_t(uint64_t(a.v64)));
    case VALUE_PTR:
        return reinterpret_cast<intptr_t>(a.ptr);
    default:
        ScriptError("%s argument %d incorrect type (%d) expecting a Number or Pointer", BuiltinName(), index + 1,
                    KindOf(a));
        return -1;
    }
}

void* Argument_GetPtr(const RValue* args, int index)
{
    const RValue& a = args[index];
    if ((a.kind & KIND_MASK) == VALUE_PTR) return a.ptr;
    ScriptError("%s argument %d incorrect type expecting a Pointer", BuiltinName(), index + 1);
    return nullptr;
}

const char* Argument_GetString(const RValue* args, int index)
{
    const RValue& a = args[index];
    switch (a.kind & KIND_MASK) {
    case VALUE_STRING:
        // A string record with no backing string gives null; otherwise the pointer is into the
        // argument's own string, not a copy.
        return a.pRefString ? a.pRefString->m_pString : nullptr;
    case VALUE_OBJECT:
        // An object is accepted without a report and gives null, the same value as the default.
        return nullptr;
    default:
        ScriptError("%s argument %d incorrect type (%d) expecting a String (QKGS)", BuiltinName(), index + 1,
                    KindOf(a));
        return nullptr;
    }
}
