/*
 * Math built-ins for scripts: random numbers and seeding, rounding and elementary functions,
 * single-precision trigonometry snapped to 0 near zero, aggregates over any number of arguments,
 * clamping, interpolation and plane geometry. Most built-ins read arguments with Argument_Get*,
 * compute in double or float and write one real. Min, max and choose instead copy a whole
 * argument, and math_set_epsilon writes none. Math_Choose, Math_Min and Math_Max do the same
 * choices over an array of value pointers for callers outside the argument list. InitMathFunctions
 * registers each built-in with its script name and argument count, -1 meaning any count, and calls
 * the type and string registrars along the way.
 */
#include "Files/Function/Function_Maths.h"

#include <sys/time.h>

#include <vector>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Function/Function_String.h"
#include "Files/Function/Function_Type.h"
#include "Files/Support/Support_Various.h"

namespace {

// Trigonometry results: below 1e-5 in magnitude, or not a number, exactly 0.
inline double Snap(float r) { return (std::isnan(r) || std::fabs(r) < 1e-5f) ? 0.0 : double(r); }

// The products are taken in float. dsin(180) multiplies to about 3.1415927, whose sine is near
// -8.7e-8, so Snap answers exactly 0.
constexpr float kDegToRadF = 0.017453292f;       // 0.01745329238474369
constexpr float kRadToDegF = 57.2957763671875f;

// Writes the real kind with cleared payload and flags directly. Every caller releases the value
// first.
inline void SetRealZero(RValue* v)
{
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_REAL;
}

// The median's comparison: the sign of a - b, 0 when equal or not comparable.
inline int CompareReals(double a, double b)
{
    // A NaN operand, or infinity minus infinity, makes d NaN. Both tests then fail and the pair
    // compares equal.
    double d = a - b;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// A merge sort: stable and well defined whatever the comparison answers for
// non-numbers (a sort that trusts a strict weak order may run off the end of
// the array when NaN makes the comparison inconsistent).
void SortReals(double* v, int n)
{
    // Zero or one element is already sorted, and returning early skips the scratch allocation.
    if (n < 2) return;
    // One scratch buffer serves every pass.
    std::vector<double> tmp(size_t(n), 0.0);
    // Runs double each pass. For n = 5, width 1 merges (0,1), (2,3) and leaves 4; width 2 merges
    // 0..3; width 4 merges 0..3 with 4.
    for (int width = 1; width < n; width *= 2) {
        for (int lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are clamped to n, so a trailing run shorter than width is copied through
            // unmerged.
            int mid = lo + width < n ? lo + width : n;
            int hi = lo + 2 * width < n ? lo + 2 * width : n;
            // The right element is taken only when strictly less. Equal elements keep their order,
            // and with a NaN (compare 0) the left one is taken.
            int i = lo, j = mid, k = lo;
            while (i < mid && j < hi) tmp[size_t(k++)] = CompareReals(v[j], v[i]) < 0 ? v[j++] : v[i++];
            while (i < mid) tmp[size_t(k++)] = v[i++];
            while (j < hi) tmp[size_t(k++)] = v[j++];
        }
        // Copying back after every pass lets the next pass merge the runs just built.
        for (int i = 0; i < n; ++i) v[i] = tmp[size_t(i)];
    }
}

// The choice of `choose`: a generator output modulo n, passed through a float
// and floored, kept below n.
inline int ChooseIndex(int n)
{
    // Once the value exceeds 2^24, the float conversion can round it up to n; the next line pulls
    // that back to n - 1.
    int k = int(std::floor(float(Random_Int(n))));
    return k < n ? k : n - 1;
}

}  // namespace

uint32_t Math_SeedFromMicroseconds(int64_t microseconds)
{
    // Seed mixing: the low 32 bits are rotated by 16 and xored with the wrapping sum of the high
    // and low words. For 0x0000000100000002: lo 2, hi 1, rotated 0x00020000, sum 3, seed
    // 0x00020003.
    uint32_t lo = uint32_t(uint64_t(microseconds));
    uint32_t hi = uint32_t(uint64_t(microseconds) >> 32);
    uint32_t rotated = (lo << 16) | (lo >> 16);
    return rotated ^ (hi + lo);
}

// --- Random numbers ---------------------------------------------------------------

void F_Random(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The bound is read as a double and handed to Math_Random unchanged.
    RValue_SetReal(result, Math_Random(Argument_GetReal(args, 0)));
}

void F_RandomRange(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double a = Argument_GetReal(args, 0);
    double b = Argument_GetReal(args, 1);
    RValue_SetReal(result, Math_RandomRange(a, b));
}

void F_IRandom(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The bound is read as a 64-bit integer and the answer is returned as a real.
    RValue_SetReal(result, double(Math_IRandomInt64(Argument_GetInt64(args, 0))));
}

void F_IRandomRange(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int64_t a = Argument_GetInt64(args, 0);
    int64_t b = Argument_GetInt64(args, 1);
    RValue_SetReal(result, double(Math_IRandomRangeInt64(a, b)));
}

void F_RandomUseOldVersion(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Any positive value selects the old generator; 0 or a negative value selects the current one.
    Random_SetOldVersion(Argument_GetInt32(args, 0) > 0);
    RValue_SetReal(result, 0);
}

void F_RandomSetSeed(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The argument is read as unsigned 32-bit and then stored as int32, so 4294967295 seeds with
    // the bits of -1.
    Random_SetSeed(int32_t(Argument_GetUint32(args, 0)));
    RValue_SetReal(result, 0);
}

void F_RandomGetSeed(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Read back through uint32, so the seed is reported in 0 to 4294967295 rather than as a
    // negative number.
    RValue_SetReal(result, double(uint32_t(Random_GetSeed())));
}

void F_Randomize(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The time of day in microseconds since 1970 (the runtime clock counts
    // from its own start on a steady clock, so it is not that).
    const int64_t now = Clock_TimeOfDay();
    // The answer is the seed just set, as an unsigned value.
    uint32_t seed = Math_SeedFromMicroseconds(now);
    Random_SetSeed(int32_t(seed));
    RValue_SetReal(result, double(seed));
}

// --- Rounding and elementary functions -------------------------------------------

namespace {

void F_Abs(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, std::fabs(Argument_GetReal(args, 0)));
}

void F_Round(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Halves go to the even neighbour (the default rounding mode).  A value
    // beyond the 32-bit range, where the integer conversion has no answer,
    // keeps its rounded real instead of becoming -2147483648.
    double r = std::nearbyint(Argument_GetReal(args, 0));
    // The range test keeps the int cast defined. It also turns negative zero into 0: round(-0.4)
    // gives -0.0 from nearbyint, then 0 after the cast. 3e9 stays 3e9.
    if (r >= -2147483648.0 && r <= 2147483647.0) r = double(int32_t(r));
    RValue_SetReal(result, r);
}

void F_Floor(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Floor and ceil work in double with no range limit, unlike round.
    RValue_SetReal(result, std::floor(Argument_GetReal(args, 0)));
}

void F_Ceil(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, std::ceil(Argument_GetReal(args, 0)));
}

void F_Sign(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Math_Sign(Argument_GetReal(args, 0)));
}

void F_Frac(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double x = Argument_GetReal(args, 0);
    // Truncation keeps the sign: frac(-1.25) is -0.25, not 0.75.
    RValue_SetReal(result, x - std::trunc(x));
}

void F_Sqrt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double x = Argument_GetReal(args, 0);
    // NaN fails x >= 0 as well, so it also reports the error and answers 0.
    if (x >= 0) {
        RValue_SetReal(result, std::sqrt(x));
        return;
    }
    Error_Report("Cannot apply sqrt to negative number.", false);
    RValue_SetReal(result, 0);
}

void F_Sqr(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double x = Argument_GetReal(args, 0);
    RValue_SetReal(result, x * x);
}

void F_Exp(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, std::exp(Argument_GetReal(args, 0)));
}

void F_Ln(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // There is no domain check: ln(0) gives -infinity and a negative argument gives NaN, per the C
    // library.
    RValue_SetReal(result, std::log(Argument_GetReal(args, 0)));
}

void F_Log2(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The natural log times log2(e) gives log2: log2(8) comes out near 3.
    RValue_SetReal(result, std::log(Argument_GetReal(args, 0)) * 1.4426950408889634);
}

void F_Log10(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, std::log10(Argument_GetReal(args, 0)));
}

// --- Trigonometry (single precision) -------------------------------------------------

void F_Sin(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The argument is narrowed to float before sin. sin(3.14159274f) is about -8.7e-8, which Snap
    // turns into 0.
    RValue_SetReal(result, Snap(std::sin(Argument_GetFloat(args, 0))));
}

void F_Cos(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Snap(std::cos(Argument_GetFloat(args, 0))));
}

void F_Tan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Snap(std::tan(Argument_GetFloat(args, 0))));
}

// NaN fails both comparisons, so it is out of range.
inline bool InUnitRange(float x) { return x >= -1.0f && x <= 1.0f; }

void F_Arcsin(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float x = Argument_GetFloat(args, 0);
    // Out-of-range input reports the error and answers 0 rather than the NaN asin would give.
    if (!InUnitRange(x)) {
        Error_Report("Error in function arcsin().", false);
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, Snap(std::asin(x)));
}

void F_Arccos(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float x = Argument_GetFloat(args, 0);
    if (!InUnitRange(x)) {
        Error_Report("Error in function arccos().", false);
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, Snap(std::acos(x)));
}

void F_Arctan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Snap(std::atan(Argument_GetFloat(args, 0))));
}

void F_Arctan2(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float y = Argument_GetFloat(args, 0);
    // y is argument 0 and x argument 1, the atan2 order.
    float x = Argument_GetFloat(args, 1);
    RValue_SetReal(result, Snap(std::atan2(y, x)));
}

void F_DSin(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Snap(std::sin(Argument_GetFloat(args, 0) * kDegToRadF)));
}

void F_DCos(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Snap(std::cos(Argument_GetFloat(args, 0) * kDegToRadF)));
}

void F_DTan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Snap(std::tan(Argument_GetFloat(args, 0) * kDegToRadF)));
}

void F_DArcsin(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float x = Argument_GetFloat(args, 0);
    if (!InUnitRange(x)) {
        Error_Report("Error in function arcsin().", false);
        RValue_SetReal(result, 0);
        return;
    }
    // Snap is applied after conversion to degrees, so its threshold is 1e-5 degrees.
    RValue_SetReal(result, Snap(std::asin(x) * kRadToDegF));
}

void F_DArccos(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float x = Argument_GetFloat(args, 0);
    if (!InUnitRange(x)) {
        Error_Report("Error in function arccos().", false);
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, Snap(std::acos(x) * kRadToDegF));
}

void F_DArctan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Here Snap acts on the radians before scaling, unlike darcsin, darccos and darctan2, which
    // snap the degrees.
    RValue_SetReal(result, Snap(std::atan(Argument_GetFloat(args, 0)) * kRadToDegF));
}

void F_DArctan2(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float y = Argument_GetFloat(args, 0);
    float x = Argument_GetFloat(args, 1);
    RValue_SetReal(result, Snap(std::atan2(y, x) * kRadToDegF));
}

void F_DegToRad(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Degree-to-radian conversion runs in double through Math_DegToRad, not with the float factor
    // the d-trig functions use.
    RValue_SetReal(result, Math_DegToRad(Argument_GetReal(args, 0)));
}

void F_RadToDeg(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Double precision throughout, unlike the float factor in darcsin and the others.
    RValue_SetReal(result, Argument_GetReal(args, 0) * 57.29577791868205);
}

void F_Power(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double x = Argument_GetReal(args, 0);
    double n = Argument_GetReal(args, 1);
    RValue_SetReal(result, std::pow(x, n));
}

void F_Logn(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double n = Argument_GetReal(args, 0);
    double x = Argument_GetReal(args, 1);
    // The base comes first: logn(2, 8) is log 8 / log 2, about 3.
    RValue_SetReal(result, std::log(x) / std::log(n));
}

// --- Aggregates ------------------------------------------------------------------------

// The index of the least (or greatest) argument by numeric value; the first
// wins among equals; for the least, a non-number replaces the current one.
template <bool Least>
int PickExtreme(const RValue* args, int argc)
{
    // The caller guarantees argc is at least 1, so args[0] exists.
    int best = 0;
    double bestValue = Argument_GetReal(args, 0);
    for (int i = 1; i < argc; ++i) {
        double v = Argument_GetReal(args, i);
        // For the least, a NaN wins and then holds, since v < NaN is false; only a later NaN
        // replaces it. So min(3, NaN, 1) picks the NaN. For the greatest, NaN never replaces, but
        // a leading NaN stays.
        bool better = Least ? (v < bestValue || std::isnan(v)) : (v > bestValue);
        if (better) {
            best = i;
            bestValue = v;
        }
    }
    return best;
}

void F_MinImpl(RValue* result, int argc, RValue* args, bool least)
{
    // The result is released before either path writes it, so an older value is not lost when
    // copying.
    RValue_Release(result);
    if (argc <= 0) {
        SetRealZero(result);
        return;
    }
    int k = least ? PickExtreme<true>(args, argc) : PickExtreme<false>(args, argc);
    // The chosen argument is copied whole, so the result keeps that argument's kind rather than
    // its real value.
    RValue_Copy(result, &args[k]);
}

// Always three arguments, matching the count min3 and max3 are registered with.
void F_Min3(RValue* result, CInstance*, CInstance*, int, RValue* args) { F_MinImpl(result, 3, args, true); }
void F_Max3(RValue* result, CInstance*, CInstance*, int, RValue* args) { F_MinImpl(result, 3, args, false); }

void F_Mean(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0) {
        RValue_SetReal(result, 0);
        return;
    }
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += Argument_GetReal(args, i);
    // Dividing by argc gives the plain average of the real values.
    RValue_SetReal(result, sum / argc);
}

void F_Median(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0) {
        RValue_SetReal(result, 0);
        return;
    }
    std::vector<double> values(size_t(argc), 0.0);
    for (int i = 0; i < argc; ++i) values[size_t(i)] = Argument_GetReal(args, i);
    SortReals(values.data(), argc);
    // Index argc/2 takes the upper middle value with no averaging: [4,1,3,2] sorts to [1,2,3,4]
    // and gives 3. Five values give the true middle.
    RValue_SetReal(result, values[size_t(argc / 2)]);
}

void F_Clamp(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double x = Argument_GetReal(args, 0);
    double lo = Argument_GetReal(args, 1);
    double hi = Argument_GetReal(args, 2);
    // The lower bound is applied first and the upper bound last, so lo > hi yields hi: clamp(5,
    // 10, 3) is 3. A NaN x also yields hi.
    double m = lo > x ? lo : x;
    RValue_SetReal(result, m < hi ? m : hi);
}

void F_Lerp(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double a = Argument_GetReal(args, 0);
    double b = Argument_GetReal(args, 1);
    double t = Argument_GetReal(args, 2);
    // a=10, b=20, t=0.25 gives 12.5. A t outside 0 to 1 extrapolates.
    RValue_SetReal(result, (b - a) * t + a);
}

// --- Plane geometry ------------------------------------------------------------------

void F_PointDistance3D(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Differences are the second point minus the first, computed in float.
    float dx = Argument_GetFloat(args, 3) - Argument_GetFloat(args, 0);
    float dy = Argument_GetFloat(args, 4) - Argument_GetFloat(args, 1);
    float dz = Argument_GetFloat(args, 5) - Argument_GetFloat(args, 2);
    RValue_SetReal(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}

void F_DotProduct(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double x1 = Argument_GetReal(args, 0), y1 = Argument_GetReal(args, 1);
    double x2 = Argument_GetReal(args, 2), y2 = Argument_GetReal(args, 3);
    RValue_SetReal(result, x1 * x2 + y1 * y2);
}

void F_DotProduct3D(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double x1 = Argument_GetReal(args, 0), y1 = Argument_GetReal(args, 1), z1 = Argument_GetReal(args, 2);
    double x2 = Argument_GetReal(args, 3), y2 = Argument_GetReal(args, 4), z2 = Argument_GetReal(args, 5);
    RValue_SetReal(result, x1 * x2 + y1 * y2 + z1 * z2);
}

void F_DotProductNormalised(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float x1 = Argument_GetFloat(args, 0), y1 = Argument_GetFloat(args, 1);
    float x2 = Argument_GetFloat(args, 2), y2 = Argument_GetFloat(args, 3);
    float dot = x1 * x2 + y1 * y2;
    // The products, reciprocals and square roots all run in float.
    float r = dot * (1.0f / std::sqrt(x1 * x1 + y1 * y1)) * (1.0f / std::sqrt(x2 * x2 + y2 * y2));
    RValue_SetReal(result, r);
}

void F_DotProduct3DNormalised(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float x1 = Argument_GetFloat(args, 0), y1 = Argument_GetFloat(args, 1), z1 = Argument_GetFloat(args, 2);
    float x2 = Argument_GetFloat(args, 3), y2 = Argument_GetFloat(args, 4), z2 = Argument_GetFloat(args, 5);
    float dot = x1 * x2 + y1 * y2 + z1 * z2;
    float r = dot * (1.0f / std::sqrt(x1 * x1 + y1 * y1 + z1 * z1)) * (1.0f / std::sqrt(x2 * x2 + y2 * y2 + z2 * z2));
    RValue_SetReal(result, r);
}

void F_MathSetEpsilon(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    double e = Argument_GetReal(args, 0);
    // A rejected value returns silently, keeping the previous epsilon and writing no result.
    if (!(e >= 0 && e < 1)) return;  // negative, 1 or more, or not a number
    // 0 maps to 1e-11.
    g_MathEpsilon = e == 0 ? 1e-11 : e;
}

void F_MathGetEpsilon(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, g_MathEpsilon); }

void F_AngleDifference(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float a = Argument_GetFloat(args, 0);
    float b = Argument_GetFloat(args, 1);
    // a=10, b=350: a-b is -340, fmod gives -340, +540 gives 200, fmod gives 200, -180 gives 20.
    // Swapping the two gives -20, so the answer stays in -180 to 180.
    float d = std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f;
    RValue_SetReal(result, d);
}

}  // namespace

// --- Exported built-ins and twins ---------------------------------------------------------

void F_Choose(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Release(result);
    if (argc <= 0) {
        SetRealZero(result);
        return;
    }
    // Picks an index below argc and copies that argument whole, keeping its kind.
    RValue_Copy(result, &args[ChooseIndex(argc)]);
}

void F_Min(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { F_MinImpl(result, argc, args, true); }
void F_Max(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { F_MinImpl(result, argc, args, false); }

void F_PointDistance(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The second point minus the first, in float, as in point_distance_3d.
    float dx = Argument_GetFloat(args, 2) - Argument_GetFloat(args, 0);
    float dy = Argument_GetFloat(args, 3) - Argument_GetFloat(args, 1);
    RValue_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

void F_PointDirection(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float x1 = Argument_GetFloat(args, 0), y1 = Argument_GetFloat(args, 1);
    float x2 = Argument_GetFloat(args, 2), y2 = Argument_GetFloat(args, 3);
    RValue_SetReal(result, Math_PointDirection(x1, y1, x2, y2));
}

void F_LengthdirX(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float len = Argument_GetFloat(args, 0), dir = Argument_GetFloat(args, 1);
    RValue_SetReal(result, Math_LengthdirX(len, dir));
}

void F_LengthdirY(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    float len = Argument_GetFloat(args, 0), dir = Argument_GetFloat(args, 1);
    RValue_SetReal(result, Math_LengthdirY(len, dir));
}

// Same choice as choose, over n value pointers. Without values the answer is real 0.
RValue* Math_Choose(RValue* result, int n, const RValue* const* values)
{
    RValue_Release(result);
    if (n <= 0) {
        SetRealZero(result);
        return result;
    }
    RValue_Copy(result, values[ChooseIndex(n)]);
    return result;
}

namespace {
template <bool Least>
RValue* PickTwin(RValue* result, int n, const RValue* const* values)
{
    if (n <= 0) {
        SetRealZero(result);
        return result;
    }
    const RValue* best = values[0];
    // Each pointed value is read as a one-argument list at index 0. NaN handling matches
    // PickExtreme.
    double bestValue = Argument_GetReal(values[0], 0);
    for (int i = 1; i < n; ++i) {
        double v = Argument_GetReal(values[i], 0);
        bool better = Least ? (v < bestValue || std::isnan(v)) : (v > bestValue);
        if (better) {
            best = values[i];
            bestValue = v;
        }
    }
    // The winning value is copied whole, as in F_MinImpl.
    RValue_Copy(result, best);
    return result;
}
}  // namespace

RValue* Math_Min(RValue* result, int n, const RValue* const* values) { return PickTwin<true>(result, n, values); }
RValue* Math_Max(RValue* result, int n, const RValue* const* values) { return PickTwin<false>(result, n, values); }

// --- Registration -----------------------------------------------------------------

void InitMathFunctions()
{
    // The type built-ins are registered before the math ones, and the string built-ins partway
    // through.
    InitTypeFunctions();

    Code_Function_Add("random", F_Random, 1);
    Code_Function_Add("random_range", F_RandomRange, 2);
    Code_Function_Add("irandom", F_IRandom, 1);
    Code_Function_Add("irandom_range", F_IRandomRange, 2);
    Code_Function_Add("random_use_old_version", F_RandomUseOldVersion, 1);
    Code_Function_Add("random_set_seed", F_RandomSetSeed, 1);
    Code_Function_Add("random_get_seed", F_RandomGetSeed, 0);
    Code_Function_Add("randomize", F_Randomize, 0);
    Code_Function_Add("abs", F_Abs, 1);
    Code_Function_Add("round", F_Round, 1);
    Code_Function_Add("floor", F_Floor, 1);
    Code_Function_Add("ceil", F_Ceil, 1);
    Code_Function_Add("sign", F_Sign, 1);
    Code_Function_Add("frac", F_Frac, 1);
    Code_Function_Add("sqrt", F_Sqrt, 1);
    Code_Function_Add("sqr", F_Sqr, 1);
    Code_Function_Add("exp", F_Exp, 1);
    Code_Function_Add("ln", F_Ln, 1);
    Code_Function_Add("log2", F_Log2, 1);
    Code_Function_Add("log10", F_Log10, 1);
    Code_Function_Add("sin", F_Sin, 1);
    Code_Function_Add("cos", F_Cos, 1);
    Code_Function_Add("tan", F_Tan, 1);
    Code_Function_Add("arcsin", F_Arcsin, 1);
    Code_Function_Add("arccos", F_Arccos, 1);
    Code_Function_Add("arctan", F_Arctan, 1);
    Code_Function_Add("arctan2", F_Arctan2, 2);
    Code_Function_Add("dsin", F_DSin, 1);
    Code_Function_Add("dcos", F_DCos, 1);
    Code_Function_Add("dtan", F_DTan, 1);
    Code_Function_Add("darcsin", F_DArcsin, 1);
    Code_Function_Add("darccos", F_DArccos, 1);
    Code_Function_Add("darctan", F_DArctan, 1);
    Code_Function_Add("darctan2", F_DArctan2, 2);
    Code_Function_Add("degtorad", F_DegToRad, 1);
    Code_Function_Add("radtodeg", F_RadToDeg, 1);
    Code_Function_Add("power", F_Power, 2);
    Code_Function_Add("logn", F_Logn, 2);
    // -1 accepts any count. min, max, mean, median and choose with no arguments all answer 0.
    Code_Function_Add("min", F_Min, -1);
    Code_Function_Add("max", F_Max, -1);
    // Fixed counts for min3 and max3, whose routines always read three arguments.
    Code_Function_Add("min3", F_Min3, 3);
    Code_Function_Add("max3", F_Max3, 3);
    Code_Function_Add("mean", F_Mean, -1);
    Code_Function_Add("median", F_Median, -1);
    Code_Function_Add("choose", F_Choose, -1);
    Code_Function_Add("clamp", F_Clamp, 3);
    Code_Function_Add("lerp", F_Lerp, 3);

    InitStringFunctions();

    Code_Function_Add("point_distance", F_PointDistance, 4);
    Code_Function_Add("point_direction", F_PointDirection, 4);
    Code_Function_Add("lengthdir_x", F_LengthdirX, 2);
    Code_Function_Add("lengthdir_y", F_LengthdirY, 2);
    Code_Function_Add("point_distance_3d", F_PointDistance3D, 6);
    Code_Function_Add("dot_product", F_DotProduct, 4);
    Code_Function_Add("dot_product_normalised", F_DotProductNormalised, 4);
    Code_Function_Add("dot_product_3d", F_DotProduct3D, 6);
    Code_Function_Add("dot_product_3d_normalised", F_DotProduct3DNormalised, 6);
    // Setting the epsilon takes one argument; reading it takes none.
    Code_Function_Add("math_set_epsilon", F_MathSetEpsilon, 1);
    Code_Function_Add("math_get_epsilon", F_MathGetEpsilon, 0);
    Code_Function_Add("angle_difference", F_AngleDifference, 2);
}
