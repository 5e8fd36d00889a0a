#pragma once
// Maths and random-number built-ins, their compiled-code twins and the
// comparison epsilon.
//
// Random numbers come from the runner's WELL512 generator (Files/Base/Common.h):
// `random` and `random_range` take one 32-bit draw scaled to [0, 1); the
// integer forms take two draws combined into one non-negative 63-bit number D
// (the first draw is the low word, the second with its top bit cleared the
// high word).  Seeding with the same seed repeats every sequence; before any
// seeding the generator is in the state that seed 0 gives.
//
// Trigonometry and plane geometry work in single precision (arguments read
// as floats); random numbers, rounding, logarithms and powers in double.
//
// The twins are what compiled game code calls instead of going through the
// built-in table: native arguments and results, the same results as their
// built-ins.

#include <cmath>
#include <cstdint>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

// --- Comparison epsilon ---------------------------------------------------------

// The tolerance of compiled-code comparisons of reals (1e-10 at start);
// changed only by math_set_epsilon.
extern double g_MathEpsilon;
inline double Math_GetEpsilon() { return g_MathEpsilon; }

// --- Compiled-code twins ---------------------------------------------------------

// The 63-bit draw of the integer random functions.
inline int64_t Math_Draw63()
{
    uint64_t lo = Random_UInt32();
    uint64_t hi = Random_UInt32() & 0x7FFFFFFFu;
    return int64_t((hi << 32) | lo);
}

// random(x): x * [0, 1).
inline double Math_Random(double x) { return x * Random_Real(1.0); }
// random_range(a, b): min(a, b) + |b - a| * [0, 1).
inline double Math_RandomRange(double a, double b)
{
    double lo = a < b ? a : b;
    return lo + std::fabs(b - a) * Random_Real(1.0);
}

// irandom in 64 bits: 0..n for n >= 0, n..0 for n < 0.
inline int64_t Math_IRandomInt64(int64_t n)
{
    uint64_t d = uint64_t(Math_Draw63());
    // |n| + 1 without overflow (the smallest int64 included).
    uint64_t divisor = (n < 0 ? 0 - uint64_t(n) : uint64_t(n)) + 1;
    int64_t r = int64_t(divisor ? d % divisor : d);
    return n < 0 ? -r : r;
}
// irandom_range in 64 bits: min(a, b)..max(a, b), both included.
inline int64_t Math_IRandomRangeInt64(int64_t a, int64_t b)
{
    uint64_t d = uint64_t(Math_Draw63());
    int64_t lo = a < b ? a : b;
    int64_t hi = a < b ? b : a;
    uint64_t divisor = uint64_t(hi) - uint64_t(lo) + 1;  // 0: the whole 64-bit range
    return int64_t(uint64_t(lo) + (divisor ? d % divisor : d));
}

// irandom(n) for compiled code; the same value as the built-in for every n.
inline int32_t Math_IRandom(int32_t n) { return int32_t(Math_IRandomInt64(n)); }
// irandom_range(a, b) for compiled code.
inline int32_t Math_IRandomRange(int32_t a, int32_t b) { return int32_t(Math_IRandomRangeInt64(a, b)); }
// An integer below |n| with the sign of n.  n = 0 gives 0 (the draws are
// still taken, so the sequence does not depend on the argument).
inline int64_t Math_IRandom64(int64_t n)
{
    uint64_t d = uint64_t(Math_Draw63());
    uint64_t m = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    if (m == 0) return 0;
    int64_t r = int64_t(d % m);
    return n < 0 ? -r : r;
}

// choose: releases what `result` held and leaves a copy of one of the n
// values in it.  With no values the result is real 0.
RValue* Math_Choose(RValue* result, int n, const RValue* const* values);
// min and max: a copy of the value whose numeric value is least (greatest);
// among equals the first wins; for min a value that is not a number replaces
// the current one.  They overwrite `result` without releasing it: hand them a
// result that holds no reference.  No values give real 0.
RValue* Math_Min(RValue* result, int n, const RValue* const* values);
RValue* Math_Max(RValue* result, int n, const RValue* const* values);

inline double Math_Abs(double x) { return std::fabs(x); }
// -1 below 0, 0 for either zero, 1 otherwise (a non-number included).
inline double Math_Sign(double x) { return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0); }
inline double Math_DegToRad(double x) { return x * 0.017453293005625408; }

// Sine and cosine in double precision, snapped to 0 below 1e-5 (as a float)
// and for a non-number.
inline double Math_Sin(double x)
{
    double r = std::sin(x);
    return std::fabs(r) >= 9.999999747378752e-6 ? r : 0.0;
}
inline double Math_Cos(double x)
{
    double r = std::cos(x);
    return std::fabs(r) >= 9.999999747378752e-6 ? r : 0.0;
}

// Direction from (x1, y1) to (x2, y2) in degrees [0, 360), counter-clockwise
// on a screen whose y axis points down.
inline float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    if (dx != 0.0f && !std::isnan(dx)) {
        float d = std::atan2(dy, dx) * 57.2957763671875f;
        return d > 0.0f ? 360.0f - d : 0.0f - d;
    }
    if (dy > 0.0f) return 270.0f;
    if (dy < 0.0f) return 90.0f;
    return 0.0f;
}

// A value whose fraction is below 0.0001 becomes its integer part.
inline float Math_SnapFraction(float v)
{
    float whole;
    float fraction = std::modf(v, &whole);
    return std::fabs(fraction) < 0.0001f ? whole : v;
}
inline float Math_LengthdirX(float len, float dir)
{
    return Math_SnapFraction(std::cos(dir * 0.017453292f) * len);
}
inline float Math_LengthdirY(float len, float dir)
{
    return Math_SnapFraction(std::sin(dir * -0.017453292f) * len);
}

// --- Built-ins -------------------------------------------------------------------

// Registers the 108 built-ins of the maths group in their fixed order: the
// type tests and array built-ins (InitTypeFunctions), random numbers to
// `lerp`, the conversions and string built-ins (InitStringFunctions), then
// `point_distance` to `angle_difference`.
void InitMathFunctions();

void F_Random(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomRange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandomRange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomUseOldVersion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomSetSeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomGetSeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Randomize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Choose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Min(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Max(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointDirection(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointDistance(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LengthdirX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LengthdirY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The seed randomize takes from a time in microseconds since 1970:
// (low word rotated left by 16) xor (high word + low word).
uint32_t Math_SeedFromMicroseconds(int64_t microseconds);
