/*
 * Implements the Math, Boolean and Number built-ins of the object model. Arguments go through
 * JS_ToNumber in the local helper ToNumber. When a conversion throws or fails, the routine returns
 * with the exception set and leaves result untouched, so result is written only on success. The
 * Number prototype methods check that this is a Number, read its "[[PrimitiveValue]]" and format
 * it with JS_NumberToString, snprintf or RadixText. pow and round implement their edge cases in
 * JS_Math_PowValue and JS_Math_RoundValue, which other code can also call directly.
 */
#include "Files/Javascript/JS_Math.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Code/RValue_Convert.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

// The number of a value; false when the conversion threw or failed (after
// the TypeError "NoMessage").
bool ToNumber(const RValue* value, double* out)
{
    // The code is OK, THREW (an exception is already raised) or FAILED (this helper then raises
    // the TypeError); a conversion that does not produce a real leaves NaN in *out.
    RValue n = RValue_MakeReal(0);
    int code = JS_ToNumber(&n, value);
    *out = JS_Kind(&n) == VALUE_REAL ? n.val : JS_NaN();
    RValue_Release(&n);
    if (code == JS_CONVERT_FAILED) JS_ThrowTypeError("NoMessage");
    return code == JS_CONVERT_OK;
}

// A Math function of one argument.
void Unary(RValue* result, int argc, RValue* args, double (*f)(double))
{
    // With no argument the result is NaN and f is not called, so Math.sqrt() gives NaN.
    if (argc < 1) {
        RValue_SetReal(result, JS_NaN());
        return;
    }
    double x;
    if (ToNumber(&args[0], &x)) RValue_SetReal(result, f(x));
}

// max (`greater`) and min: NaN sticks, equal values keep the earlier one.
void Extreme(RValue* result, int argc, RValue* args, bool greater)
{
    // Each side starts at its identity, so max() with no arguments gives -Infinity and min() gives
    // Infinity.
    double r = greater ? -kInfinity : kInfinity;
    for (int i = 0; i < argc; ++i) {
        double x;
        // A failing conversion stops the loop before the later arguments are converted, and result
        // is left untouched.
        if (!ToNumber(&args[i], &x)) return;
        // Once r is NaN no comparison is true, so it stays NaN. The strict comparison keeps the
        // earlier of equal values: max(0, -0) gives 0, and max(-0, 0) gives -0.
        if (std::isnan(x) || (greater ? x > r : x < r)) r = x;
    }
    RValue_SetReal(result, r);
}

// Whether y is an odd integer as pow's zero and infinity rules test it: it
// equals its 32-bit truncation, which is odd.
bool OddInteger(double y)
{
    // For example, y = 3 gives 3, which is odd; y = 2.5 truncates to 2, which differs from y, so
    // the result is false.
    int32_t i = Real_TruncInt32(y);
    return double(i) == y && (i & 1);
}

}  // namespace

// --- Math ---------------------------------------------------------------------------------------------

double JS_Math_RoundValue(double x)
{
    // Non-finite inputs and results outside the int32 range all give the int32 minimum. With the
    // default rounding mode, round(2.5) is 2, round(3.5) is 4 and round(1e10) is -2147483648.
    if (!std::isfinite(x)) return -2147483648.0;
    double r = std::nearbyint(x);  // the default rounding mode: halves to even
    if (r < -2147483648.0 || r > 2147483647.0) return -2147483648.0;
    // Going through int32_t drops the sign of -0, so round(-0.4) gives 0.
    return double(int32_t(r));  // -0 becomes 0
}

double JS_Math_PowValue(double x, double y)
{
    // The order of the tests matters: a NaN exponent is tested first, then a zero exponent gives 1
    // even for a NaN base, so pow(NaN, 0) is 1.
    if (std::isnan(y)) return JS_NaN();
    if (y == 0) return 1;
    if (std::isnan(x)) return JS_NaN();
    if (std::isinf(y)) {
        double ax = std::fabs(x);
        // With an infinite exponent, a base of magnitude 1 gives NaN. A base of magnitude above 1
        // gives Infinity for +Infinity and 0 for -Infinity, and one below 1 gives the reverse, so
        // pow(0.5, -Infinity) is Infinity.
        if (ax == 1) return JS_NaN();
        if (ax > 1) return y > 0 ? kInfinity : 0.0;
        return y > 0 ? 0.0 : kInfinity;
    }
    if (std::isinf(x)) {
        if (x > 0) return y > 0 ? kInfinity : 0.0;
        // pow(-Infinity, 3) is -Infinity, pow(-Infinity, 2) is Infinity and pow(-Infinity, -3) is
        // -0.
        if (y > 0) return OddInteger(y) ? -kInfinity : kInfinity;
        return OddInteger(y) ? -0.0 : 0.0;
    }
    if (x == 0) {
        // std::signbit tells +0 from -0: pow(-0, -3) is -Infinity, pow(-0, -2) is Infinity and
        // pow(-0, 3) is -0.
        if (!std::signbit(x)) return y > 0 ? 0.0 : kInfinity;
        if (y > 0) return OddInteger(y) ? -0.0 : 0.0;
        return OddInteger(y) ? -kInfinity : kInfinity;
    }
    // A negative base with an exponent that is not an integer gives NaN, so pow(-8, 0.5) is NaN.
    if (x < 0 && double(Real_TruncInt32(y)) != y) return JS_NaN();
    return std::pow(x, y);
}

void JS_Math_Abs(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    // Each Math routine passes a non-capturing lambda, which converts to Unary's function pointer.
    Unary(r, argc, args, [](double x) { return std::fabs(x); });
}
void JS_Math_Acos(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::acos(x); });
}
void JS_Math_Asin(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::asin(x); });
}
void JS_Math_Atan(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::atan(x); });
}
void JS_Math_Ceil(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::ceil(x); });
}
void JS_Math_Cos(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::cos(x); });
}
void JS_Math_Exp(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::exp(x); });
}
void JS_Math_Floor(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::floor(x); });
}
void JS_Math_Log(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::log(x); });
}
void JS_Math_Sin(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::sin(x); });
}
void JS_Math_Sqrt(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::sqrt(x); });
}
void JS_Math_Tan(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, [](double x) { return std::tan(x); });
}
void JS_Math_Round(RValue* r, CInstance*, CInstance*, int argc, RValue* args)
{
    Unary(r, argc, args, JS_Math_RoundValue);
}

void JS_Math_Atan2(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // y is converted before x, and a throw from the first conversion skips the second.
    double y, x;
    if (argc < 2)
        RValue_SetReal(result, JS_NaN());
    else if (ToNumber(&args[0], &y) && ToNumber(&args[1], &x))
        RValue_SetReal(result, std::atan2(y, x));
}

void JS_Math_Pow(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    double x, y;
    if (argc < 2)
        RValue_SetReal(result, JS_NaN());
    else if (ToNumber(&args[1], &y) && ToNumber(&args[0], &x))
        RValue_SetReal(result, JS_Math_PowValue(x, y));
}

void JS_Math_Max(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Extreme(result, argc, args, true);
}

void JS_Math_Min(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Extreme(result, argc, args, false);
}

void JS_Math_Random(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, double(rand()) * (1.0 / 2147483647.0));
}

// --- Boolean -----------------------------------------------------------------------------------------

void JS_Boolean_Call(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Boolean() with no argument gives false.
    RValue_SetBool(result, argc > 0 && JS_ToBoolean(&args[0]));
}

namespace {
// The this object when it is a Boolean (else null after the TypeError).
QKObjectBase* ThisOfClass(CInstance* self, const char* className, const char* message)
{
    // When self is not an object, or is an object of another class, the TypeError carrying
    // `message` is raised.
    QKObjectBase* o = JS_AsObject(self);
    if (o && JS_ClassIs(o, className)) return o;
    JS_ThrowTypeError(message);
    return nullptr;
}
}  // namespace

void JS_Boolean_Prototype_ToString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = ThisOfClass(self, "Boolean", "Boolean.toString : object is not a Boolean");
    if (!o) return;
    // A Boolean object without a primitive value gives the text "unknown-bool"; valueOf leaves
    // result untouched in that case.
    RValue* v = JS_OwnValue(o, JS_PRIMITIVE_VALUE);
    RValue_SetString(result, !v ? "unknown-bool" : JS_ToBoolean(v) ? "true" : "false");
}

void JS_Boolean_Prototype_ValueOf(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = ThisOfClass(self, "Boolean", "Boolean.valueOf : object is not a Boolean");
    if (!o) return;
    if (RValue* v = JS_OwnValue(o, JS_PRIMITIVE_VALUE)) RValue_SetBool(result, JS_ToBoolean(v));
}

// --- Number --------------------------------------------------------------------------------------------

namespace {

// The "[[PrimitiveValue]]" of the this object as a number; false after a
// TypeError "NoMessage" when it has none.
bool ThisNumber(CInstance* self, double* out)
{
    // There is no class check here, so callers that call only this, such as toFixed, accept any
    // object that holds a primitive value.
    QKObjectBase* o = JS_AsObject(self);
    RValue* v = o ? JS_OwnValue(o, JS_PRIMITIVE_VALUE) : nullptr;
    if (!v) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    switch (JS_Kind(v)) {
    // Real and bool values are read straight from val; values of any other kind go through
    // JS_ToNumber.
    case VALUE_REAL:
    case VALUE_BOOL:
        *out = v->val;
        return true;
    default: {
        RValue n = RValue_MakeReal(0);
        int code = JS_ToNumber(&n, v);
        *out = JS_Kind(&n) == VALUE_REAL ? n.val : JS_NaN();
        RValue_Release(&n);
        return code == JS_CONVERT_OK;
    }
    }
}

// The integer conversion of a digit count or radix; false when it threw.
bool IntegerArgument(const RValue* value, double* out)
{
    *out = JS_ToInteger(value);
    // JS_ToInteger reports a throw only through the unwinding flag, so the flag is tested after
    // the call.
    return !JS_Unwinding();
}

void SetNumberText(RValue* result, double x)
{
    char text[40];
    JS_NumberToString(x, text);
    RValue_SetString(result, text);
}

// Digits of a radix other than 10.  Fraction digits stop when the fraction
// is used up; a fraction that never ends in this radix (every fraction in an
// odd radix) is cut after as many digits as the longest ending one has.
constexpr int kMaxFractionDigits = 1100;

std::string RadixText(double v, int radix)
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string integer;
    double a = std::fabs(v);
    // Integer digits come out least significant first from fmod and floor division, and are then
    // reversed. 255 in radix 16 gives 'f', then 'f', then stops, which makes "ff".
    double ip = std::floor(a);
    double fraction = a - ip;
    if (ip == 0) integer = "0";
    for (; ip > 0; ip = std::floor(ip / radix)) integer.push_back(kDigits[int(std::fmod(ip, radix))]);
    // A -0 gets no sign, because v < 0 is false for it.
    std::string text = v < 0 ? "-" : "";
    text.append(integer.rbegin(), integer.rend());
    // Each fraction digit is the integer part of the fraction times the radix. 2.5 in radix 2
    // gives a fraction digit of 1 with nothing left over, which makes "10.1".
    if (fraction != 0) {
        text.push_back('.');
        for (int n = 0; fraction != 0 && n < kMaxFractionDigits; ++n) {
            double digit;
            fraction = std::modf(fraction * radix, &digit);
            text.push_back(kDigits[int(digit)]);
        }
    }
    return text;
}

// The text of a "%.*<conversion>" format.
std::string Formatted(char conversion, int precision, double x)
{
    // The conversion character picks the format, for example "%.*f". The first snprintf only
    // measures; the second writes into a string of that length, and the +1 lets it put its
    // terminator in the string's closing null slot.
    char format[8] = {'%', '.', '*', conversion, '\0'};
    int n = snprintf(nullptr, 0, format, precision, x);
    std::string text(size_t(n > 0 ? n : 0), '\0');
    snprintf(text.data(), text.size() + 1, format, precision, x);
    return text;
}

}  // namespace

void JS_Number_Call(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Number() with no argument gives 0.
    if (argc < 1) {
        RValue_SetReal(result, 0.0);
        return;
    }
    RValue n = RValue_MakeReal(0);
    int code = JS_ToNumber(&n, &args[0]);
    // On success the converted value is moved into result after result's old value is released;
    // THREW leaves the raised exception as it is.
    if (code == JS_CONVERT_OK) {
        RValue_Release(result);
        RValue_Move(result, &n);
        return;
    }
    RValue_Release(&n);
    if (code == JS_CONVERT_FAILED) JS_ThrowTypeError("Could not convert to a number");
}

void JS_Number_Prototype_ValueOf(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    double x;
    if (ThisOfClass(self, "Number", "NoMessage") && ThisNumber(self, &x)) RValue_SetReal(result, x);
}

void JS_Number_Prototype_ToLocaleString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    double x;
    if (ThisOfClass(self, "Number", "NoMessage") && ThisNumber(self, &x)) SetNumberText(result, x);
}

void JS_Number_Prototype_ToString(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double x;
    if (!ThisOfClass(self, "Number", "Cannot use Number.prototype.toString on an object which is not of type Number."))
        return;
    if (!ThisNumber(self, &x)) return;
    double radix = 10;
    // The radix is read only when there is exactly one argument and it is not undefined, so a call
    // with two arguments formats in base 10.
    if (argc == 1 && JS_Kind(&args[0]) != VALUE_UNDEFINED && !IntegerArgument(&args[0], &radix)) return;
    if (radix == 10) {
        SetNumberText(result, x);
        return;
    }
    // The negated test also refuses a NaN radix.
    if (!(radix >= 2 && radix <= 36)) {
        JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    // NaN and the infinities keep their decimal text in every radix.
    if (!std::isfinite(x)) {
        SetNumberText(result, x);
        return;
    }
    RValue_SetString(result, RadixText(x, int(radix)).c_str());
}

namespace {
// The digit count of toFixed, toExponential and toPrecision: `fallback`
// without an argument (and for undefined when `undefinedFallsBack`), else
// the integer conversion of argument 0, which must lie from `lowest` to 20
// (a RangeError carrying `message` otherwise).  False when it threw.
bool DigitArgument(int argc, RValue* args, double fallback, bool undefinedFallsBack, double lowest,
                   const char* message, double* out)
{
    *out = fallback;
    if (argc < 1 || (undefinedFallsBack && JS_Kind(&args[0]) == VALUE_UNDEFINED)) return true;
    if (!IntegerArgument(&args[0], out)) return false;
    if (*out >= lowest && *out <= 20) return true;
    JS_ThrowRangeError(message);
    return false;
}
}  // namespace

void JS_Number_Prototype_ToFixed(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double f, x;
    // toFixed defaults to 0 digits and converts undefined instead of falling back. The digit count
    // is checked before this is read, so a bad count throws even when this has no primitive value.
    if (!DigitArgument(argc, args, 0, false, 0,
                       "Number.prototype.toFixed fraction digits should be >= 1 and <= 20", &f) ||
        !ThisNumber(self, &x))
        return;
    if (std::isnan(x))
        RValue_SetString(result, "NaN");
    else if (std::fabs(x) >= 1e21)
        SetNumberText(result, x);
    else
        RValue_SetString(result, Formatted('f', int(f), x).c_str());
}

void JS_Number_Prototype_ToExponential(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double f, x;
    // toExponential defaults to 5 digits, for an undefined argument as well.
    if (!DigitArgument(argc, args, 5, true, 0,
                       "Number.prototype.toExponential fraction digits should be >= 1 and <= 20", &f) ||
        !ThisNumber(self, &x))
        return;
    if (std::isnan(x))
        RValue_SetString(result, "NaN");
    else
        RValue_SetString(result, Formatted('e', int(f), x).c_str());
}

void JS_Number_Prototype_ToPrecision(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double x;
    // Without a precision, or with undefined, the result is the plain number text and no range
    // check is done.
    if (argc < 1 || JS_Kind(&args[0]) == VALUE_UNDEFINED) {
        if (ThisNumber(self, &x)) SetNumberText(result, x);
        return;
    }
    double p;
    if (!DigitArgument(argc, args, 0, false, 1,
                       "Number.prototype.toPrecision fraction digits should be > 1 and <= 20", &p) ||
        !ThisNumber(self, &x))
        return;
    if (std::isnan(x)) {
        RValue_SetString(result, "NaN");
        return;
    }
    // When %g gives fewer than p characters and no point, the number is written again with 'f' to
    // pad it with zeros. x = 5 with p = 3 gives "5", which is shorter than 3, so "%.2f" makes
    // "5.00"; x = 100 with p = 5 makes "100.00".
    std::string text = Formatted('g', int(p), x);
    if (text.size() < size_t(p) && text.find('.') == std::string::npos)
        text = Formatted('f', int(p) - int(text.size()), x);
    RValue_SetString(result, text.c_str());
}
