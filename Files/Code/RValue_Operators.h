#pragma once
// Arithmetic, string building and comparison of values for compiled game
// code.  The compound assignments and increments are members of RValue
// (declared in RValue.h); the two-operand operators below return a new value
// that the caller releases.  A number on the left gives real arithmetic; an
// int32 or int64 value on the left keeps integer arithmetic.  Every failure is
// reported through ScriptError and leaves the left value unchanged.

#include <cstdint>

#include "Files/Code/RValue.h"

RValue operator+(const RValue& l, const RValue& r);
RValue operator+(const RValue& l, int r);
RValue operator+(const RValue& l, double r);
RValue operator+(const RValue& l, float r);
RValue operator+(int l, const RValue& r);
RValue operator+(double l, const RValue& r);

RValue operator-(const RValue& l, const RValue& r);
RValue operator-(const RValue& l, int r);
RValue operator-(const RValue& l, double r);
RValue operator-(int l, const RValue& r);
RValue operator-(double l, const RValue& r);

RValue operator*(const RValue& l, const RValue& r);
RValue operator*(const RValue& l, int r);
RValue operator*(const RValue& l, double r);
RValue operator*(int l, const RValue& r);
RValue operator*(double l, const RValue& r);

RValue operator/(const RValue& l, const RValue& r);
RValue operator/(const RValue& l, double r);
RValue operator/(double l, const RValue& r);

// Releases the value and makes it a string holding a copy of the text (the
// end of a compiled string expression built in a TextBuilder).
void RValue_AssignString(RValue* v, const char* text);

// --- Comparison --------------------------------------------------------------
// The comparisons of compiled code.  Reals (and bools) are equal within 1e-10;
// a NaN difference makes <, <= and != true and the others false.  Integers,
// arrays, pointers and objects compare exactly (arrays, pointers and objects
// by identity); int64 with int32 in 64 bits; strings by their bytes, an absent
// text equal to the empty one; undefined only equals undefined.  A string
// with a number, and undefined with anything else, are only "!=".  Kinds that
// cannot be compared (null, vectors, matrix, accessor, iterator, unset) are
// reported through ScriptError.
enum CompareKind : int {
    COMPARE_LT = 1,
    COMPARE_LE = 2,
    COMPARE_EQ = 3,
    COMPARE_NE = 4,
    COMPARE_GE = 5,
    COMPARE_GT = 6,
};
// The tolerance of compiled code's comparisons of reals; 1e-10 at start,
// math_set_epsilon changes it.
extern double g_MathEpsilon;

// The decision for a difference of reals.
inline bool Compare_RealDifference(double d, int kind)
{
    switch (kind) {
    case COMPARE_LT:
        return !(d >= -g_MathEpsilon);
    case COMPARE_LE:
        return !(d > g_MathEpsilon);
    case COMPARE_EQ:
        return d >= -g_MathEpsilon && d <= g_MathEpsilon;
    case COMPARE_NE:
        return !(d >= -g_MathEpsilon && d <= g_MathEpsilon);
    case COMPARE_GE:
        return d >= -g_MathEpsilon;
    case COMPARE_GT:
        return d > g_MathEpsilon;
    default:
        return false;
    }
}

// The decision for a three-way result (negative, zero, positive).
bool Compare_ThreeWay(int t, int kind);
// Texts by their bytes: -1, 0 or 1.  An absent text (null) equals the empty
// one; an absent text and a non-empty one give 1 whichever side is absent.
int Compare_Texts(const char* a, const char* b);

bool RValue_CompareSlow(const RValue* l, const RValue* r, int kind);

inline bool RValue_Compare(const RValue* l, const RValue* r, int kind)
{
    if ((l->kind & KIND_MASK) == VALUE_REAL && (r->kind & KIND_MASK) == VALUE_REAL)
        return Compare_RealDifference(l->val - r->val, kind);
    return RValue_CompareSlow(l, r, kind);
}
inline bool RValue_Compare(const RValue* l, double r, int kind)
{
    RValue rv = RValue_MakeReal(r);
    return RValue_Compare(l, &rv, kind);
}
inline bool RValue_Equal(const RValue* l, const RValue* r) { return RValue_Compare(l, r, COMPARE_EQ); }
