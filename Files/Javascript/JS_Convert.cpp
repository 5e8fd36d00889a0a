/*
 * Converts script values between kinds: to primitives, numbers, strings, booleans, objects, 32-bit
 * integers and property descriptors, plus the Boolean and Number wrappers and the global isNaN,
 * isFinite, parseInt and parseFloat. An object becomes a primitive through JS_Object_DefaultValue,
 * which calls valueOf and toString through TryMethod in an order set by the hint. JS_ToNumber and
 * JS_ToString then convert that primitive by calling themselves once more. Most value-producing
 * calls return the shared OK, FAILED or THREW code: FAILED leaves the TypeError to the caller, and
 * THREW means an exception is already propagating.
 */
#include "Files/Javascript/JS_Convert.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_String.h"
#include "Files/Javascript/JS_Unicode.h"

namespace {

// Property names read from and written to descriptor objects, plus the constructor link that a
// Boolean wrapper sets up.
inline const JSName kConstructor{"constructor"};
inline const JSName kValue{"value"};
inline const JSName kWritable{"writable"};
inline const JSName kEnumerable{"enumerable"};
inline const JSName kConfigurable{"configurable"};
inline const JSName kGet{"get"};
inline const JSName kSet{"set"};

const double kInfinity = std::numeric_limits<double>::infinity();

// Kinds that are their own primitive value. VALUE_OBJECT and VALUE_UNSET are not among them, so
// ToPrimitive and JS_IsCallable handle those two separately.
bool IsPrimitiveKind(uint32_t k)
{
    switch (k) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
        return true;
    default:
        return false;
    }
}

// The old contents are released first, so a string or object held in out is not leaked when a real
// overwrites it.
void SetReal(RValue* out, double d)
{
    RValue_Release(out);
    out->kind = VALUE_REAL;
    out->val = d;
}

// Number-text white space: 9-13, 32, U+00A0, U+2028, and from U+00A1 up the
// categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co.
bool IsNumberSpace(uint32_t c)
{
    // The ASCII spaces, no-break space and U+2028 are matched directly, and nothing else below
    // 0xA1 counts, so the category lookup runs only for higher code points.
    if (c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32 || c == 0xA0 || c == 0x2028) return true;
    if (c < 0xA1) return false;
    int category = Unicode_GetCategory(c);
    // Every category numbered from UC_Zs through UC_Co counts, together with UC_Mc.
    return category == UC_Mc || (category >= UC_Zs && category <= UC_Co);
}

// Skips number-text white space; the cursor rests on the first other
// character (or the terminator).
const char* SkipNumberSpace(const char* p)
{
    for (;;) {
        // The position before decoding is kept because JS_UTF8_Next moves past the character, and
        // the cursor must rest on the first character that is not a space.
        const char* at = p;
        uint32_t c = JS_UTF8_Next(&p);
        if (c == 0 || !IsNumberSpace(c)) return at;
    }
}

// Plain ASCII white space for parseInt and parseFloat. Unlike IsNumberSpace, it excludes vertical
// tab and every non-ASCII space.
inline bool ByteSpace(unsigned char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// One of the two methods of a default value: 0 with a primitive in `out`,
// 2 when the call threw, 1 when the method gave nothing usable (*tried tells
// whether it was called).
int TryMethod(QKObjectBase* o, const char* name, RValue* out, bool* called)
{
    *called = false;
    RValue method = JS_MakeUnset();
    // A missing property fails the callable test, so it yields FAILED rather than an error, and
    // DefaultValue can move on to the other method.
    JS_GetPropertyValue(o, &method, name);
    if (!JS_IsCallable(&method)) {
        RValue_Release(&method);
        return JS_CONVERT_FAILED;
    }
    *called = true;
    RValue r = RValue_MakeUndefined();
    // The method runs with the object as its this value and no arguments.
    int code = JS_Call(o, &r, JS_ObjectOf(&method), 0, nullptr);
    if (code == JS_CALL_THREW) {
        RValue_Release(&r);
        return JS_CONVERT_THREW;
    }
    // An object result is not usable. DefaultValue then tries the second method, and if that also
    // gives an object, the conversion is FAILED.
    if (JS_Kind(&r) == VALUE_OBJECT) {
        RValue_Release(&r);
        return JS_CONVERT_FAILED;
    }
    // out changes only on success, so a failed attempt leaves it as it was.
    RValue_Release(out);
    RValue_Move(out, &r);
    return JS_CONVERT_OK;
}

// Truncation toward zero to 64 bits, then the low 32 bits; a magnitude of
// 2^63 or more gives the 64-bit minimum (low bits 0).
uint32_t LowBits(double n)
{
    // NaN, both infinities and both zeros map to 0.
    if (std::isnan(n) || std::isinf(n) || n == 0) return 0;
    double t = std::trunc(n);
    // Out-of-range values are clamped to INT64_MIN before the low bits are taken. Example: 2^32+5
    // truncates to 4294967301, whose low 32 bits are 5; -1 becomes all ones, 0xFFFFFFFF, which
    // ToInt32 reads back as -1.
    int64_t i = (t >= 9223372036854775808.0 || t < -9223372036854775808.0) ? INT64_MIN : int64_t(t);
    return uint32_t(uint64_t(i));
}

}  // namespace

// --- Primitives ---------------------------------------------------------------------------------------

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint)
{
    uint32_t k = JS_Kind(value);
    if (IsPrimitiveKind(k)) {
        // When out aliases value, releasing it would destroy the source before the copy, so the
        // copy is skipped.
        if (out != value) {
            RValue_Release(out);
            RValue_Copy(out, value);
        }
        return JS_CONVERT_OK;
    }
    if (k == VALUE_OBJECT) {
        QKObjectBase* o = JS_ObjectOf(value);
        // An object value with a null object pointer counts as not convertible.
        return o ? JS_Object_DefaultValue(o, out, hint) : JS_CONVERT_FAILED;
    }
    // Unset and any kind not listed above end here.
    ScriptError("unhandled type for F_JS_ToPrimitive");
    return JS_CONVERT_FAILED;
}

int JS_Object_DefaultValue(QKObjectBase* object, RValue* out, int hint)
{
    bool stringFirst;
    // Value-kind hints for int32 and int64 ask for a number just as JS_HINT_NUMBER does. With
    // JS_HINT_NONE, only a Date object tries toString first.
    if (hint == JS_HINT_NUMBER || hint == VALUE_INT32 || hint == VALUE_INT64)
        stringFirst = false;
    else if (hint == JS_HINT_STRING)
        stringFirst = true;
    else
        stringFirst = JS_ClassIs(object, "Date");
    const char* first = stringFirst ? "toString" : "valueOf";
    const char* second = stringFirst ? "valueOf" : "toString";

    bool called;
    int code = TryMethod(object, first, out, &called);
    // Only FAILED falls through. OK and THREW return at once, so an exception from the first
    // method is never followed by a call to the second.
    if (code != JS_CONVERT_FAILED) return code;
    return TryMethod(object, second, out, &called);
}

// --- Numbers --------------------------------------------------------------------------------------------

double JS_StringToNumber(const char* text)
{
    // Null or empty text gives 0, and so does text made only of white space (checked below).
    if (!text || !*text) return 0.0;
    const char* p = SkipNumberSpace(text);
    if (!*p) return 0.0;
    double value;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // "0x" with no hex digit after it is NaN, not 0. Example: "0x1F" gives 31, and
        // "0xFFFFFFFF" gives acc 0xFFFFFFFF, read as the int32 -1.
        if (JS_DigitValue(uint8_t(*p), 16) < 0) return JS_NaN();
        // Accumulated in a signed 32-bit integer: more than eight digits wrap.
        uint32_t acc = 0;
        for (int d; (d = JS_DigitValue(uint8_t(*p), 16)) >= 0; ++p) acc = acc * 16u + uint32_t(d);
        value = double(int32_t(acc));
    } else if (strncmp(p, "+Infinity", 9) == 0) {
        value = kInfinity;
        p += 9;
    } else if (strncmp(p, "-Infinity", 9) == 0) {
        value = -kInfinity;
        p += 9;
    } else if (strncmp(p, "Infinity", 8) == 0) {
        value = kInfinity;
        p += 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* end = nullptr;
        value = strtod(p, &end);
        // When strtod reads nothing, end equals p, so text like "." or "-" stays unread and
        // becomes NaN below.
        p = end;
    } else {
        return JS_NaN();
    }
    p = SkipNumberSpace(p);
    // Trailing white space is allowed. Any other leftover, such as "12px", gives NaN.
    return *p ? JS_NaN() : value;
}

int JS_ToNumber(RValue* out, const RValue* value)
{
    double d;
    switch (JS_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // A bool keeps its value as a real in val, so true reads as 1 directly.
        d = value->val;
        break;
    case VALUE_INT32:
        d = double(value->v32);
        break;
    case VALUE_INT64:
        d = double(value->v64);
        break;
    case VALUE_NULL:
        d = 0.0;
        break;
    case VALUE_UNDEFINED:
        d = JS_NaN();
        break;
    case VALUE_STRING:
        d = JS_StringToNumber(JS_TextOf(value));
        break;
    case VALUE_OBJECT: {
        RValue primitive = RValue_MakeUndefined();
        // An object converts through its default value with the Number hint, then this function
        // runs once more on the primitive.
        int code = F_JS_ToPrimitive(&primitive, value, JS_HINT_NUMBER);
        if (code == JS_CONVERT_OK) code = JS_ToNumber(out, &primitive);
        RValue_Release(&primitive);
        // On failure, out is forced to NaN unless the inner call already left a real there, so a
        // caller that ignores the code still sees a number.
        if (code != JS_CONVERT_OK && JS_Kind(out) != VALUE_REAL) SetReal(out, JS_NaN());
        return code;
    }
    default:
        // Mended: a kind that has no number gives NaN, never what the
        // result held before.
        d = JS_NaN();
        break;
    }
    SetReal(out, d);
    return JS_CONVERT_OK;
}

double JS_ToInteger(const RValue* value)
{
    RValue n = RValue_MakeReal(JS_NaN());
    // The status code is dropped. After a failed conversion n still holds NaN, so the integer
    // comes out as 0.
    JS_ToNumber(&n, value);
    double d = JS_Kind(&n) == VALUE_REAL ? n.val : JS_NaN();
    RValue_Release(&n);
    if (std::isnan(d)) return 0.0;
    if (std::isinf(d) || d == 0) return d;
    // Truncates toward zero: -2.7 gives -floor(2.7), which is -2. Infinities and signed zeros pass
    // through unchanged.
    return d < 0 ? -std::floor(-d) : std::floor(d);
}

int JS_ToInt32(RValue* out, const RValue* value)
{
    RValue n = RValue_MakeReal(0);
    int code = JS_ToNumber(&n, value);
    if (code != JS_CONVERT_OK) return code;
    // Example: 4294967295 keeps the low bits 0xFFFFFFFF, which read as int32 give -1.
    SetReal(out, double(int32_t(LowBits(n.val))));
    return JS_CONVERT_OK;
}

int JS_ToUint32(RValue* out, const RValue* value)
{
    RValue n = RValue_MakeReal(0);
    int code = JS_ToNumber(&n, value);
    if (code != JS_CONVERT_OK) return code;
    // The same bits as ToInt32, read unsigned: -1 gives 4294967295.
    SetReal(out, double(LowBits(n.val)));
    return JS_CONVERT_OK;
}

bool JS_IsNotFinite(const double* d)
{
    uint64_t bits;
    memcpy(&bits, d, 8);
    // An exponent of all ones means infinity or NaN. Every other value, subnormals included, is
    // finite.
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

// --- Strings -----------------------------------------------------------------------------------------------

void JS_NumberToString(double d, char* out)
{
    // The special values are handled before the formatter. Both +0 and -0 print as "0".
    if (std::isnan(d)) {
        strcpy(out, "NaN");
    } else if (std::isinf(d)) {
        strcpy(out, d < 0 ? "-Infinity" : "Infinity");
    } else if (d == 0) {
        strcpy(out, "0");
    } else if (!Dtoa_FormatNumber(out, d, 40)) {
        strcpy(out, "NaN");  // cannot happen: no finite value needs 40 bytes
    }
}

int JS_ToString(RValue* out, const RValue* value)
{
    char buffer[256];
    // 256 bytes covers the 40 that JS_NumberToString needs and the fixed words below.
    switch (JS_Kind(value)) {
    case VALUE_REAL:
        JS_NumberToString(value->val, buffer);
        break;
    case VALUE_INT32:
        JS_NumberToString(double(value->v32), buffer);
        break;
    case VALUE_INT64:
        JS_NumberToString(double(value->v64), buffer);
        break;
    case VALUE_STRING:
        if (out != value) {
            RValue_Release(out);
            RValue_Copy(out, value);
        }
        return JS_CONVERT_OK;
    case VALUE_UNDEFINED:
        strcpy(buffer, "undefined");
        break;
    case VALUE_NULL:
        strcpy(buffer, "null");
        break;
    case VALUE_BOOL:
        // A bool is stored as a real, so any nonzero val prints "true".
        strcpy(buffer, value->val != 0.0 ? "true" : "false");
        break;
    case VALUE_OBJECT: {
        RValue primitive = RValue_MakeUndefined();
        // With the String hint, toString is tried before valueOf.
        int code = F_JS_ToPrimitive(&primitive, value, JS_HINT_STRING);
        // Any non-OK code from the inner conversion is reported as FAILED.
        if (code == JS_CONVERT_OK) code = JS_ToString(out, &primitive) == JS_CONVERT_OK ? JS_CONVERT_OK : JS_CONVERT_FAILED;
        RValue_Release(&primitive);
        // On failure out is left unset; its previous value is not kept.
        if (code != JS_CONVERT_OK) JS_SetUnset(out);
        return code;
    }
    default:
        // Kinds that have no text still convert successfully, to this marker.
        strcpy(buffer, "[[unknown]]");
        break;
    }
    RValue_SetString(out, buffer);
    return JS_CONVERT_OK;
}

// --- Booleans, objects, callability -----------------------------------------------------------------------

bool JS_ToBoolean(const RValue* value)
{
    switch (JS_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // NaN is false, even though NaN != 0.0 holds.
        return value->val != 0.0 && !std::isnan(value->val);
    case VALUE_INT32:
        return value->v32 != 0;
    case VALUE_INT64:
        return value->v64 != 0;
    case VALUE_STRING: {
        const char* t = JS_TextOf(value);
        // Only the empty string is false, and a null text counts as empty.
        return t && *t;
    }
    case VALUE_OBJECT:
        return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return false;
    default:
        ScriptError("unhandled type (%d) for JS_ToBoolean", int(JS_Kind(value)));
        return false;
    }
}

namespace {
// `out` becomes the wrapper object a constructor routine makes of `value`.
int Wrap(BuiltinRoutine construct, RValue* out, const RValue* value)
{
    RValue argument;
    RValue_Copy(&argument, value);
    RValue made = RValue_MakeUndefined();
    // The constructor routine gets the copy as its single argument, with no self or other
    // instance. Its result replaces out below.
    construct(&made, nullptr, nullptr, 1, &argument);
    RValue_Release(&argument);
    RValue_Release(out);
    RValue_Move(out, &made);
    return JS_CONVERT_OK;
}
}  // namespace

int F_JS_ToObject(RValue* out, const RValue* value)
{
    switch (JS_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        return Wrap(JS_NewNumberObject, out, value);
    case VALUE_BOOL:
        return Wrap(JS_NewBooleanObject, out, value);
    case VALUE_STRING:
        return Wrap(JS_String_Construct, out, value);
    case VALUE_OBJECT:
        if (out != value) {
            RValue_Release(out);
            RValue_Copy(out, value);
        }
        return JS_CONVERT_OK;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        // Undefined and null have no wrapper. FAILED lets the caller throw its TypeError.
        return JS_CONVERT_FAILED;
    default:
        ScriptError("unhandled type (%d) for F_JS_ToObject", int(JS_Kind(value)));
        return JS_CONVERT_FAILED;
    }
}

bool JS_Object_IsCallable(QKObjectBase* object)
{
    // An object is callable only if it has an own script-call or native-call entry. An inherited
    // entry does not count.
    return object && (JS_FindOwnEntry(object, JS_CALL_SCRIPT) || JS_FindOwnEntry(object, JS_CALL_CPP));
}

bool JS_IsCallable(const RValue* value)
{
    uint32_t k = JS_Kind(value);
    if (k == VALUE_OBJECT) return JS_Object_IsCallable(JS_ObjectOf(value));
    // Unset counts as not callable, so the result of a missing property lookup can be tested
    // directly.
    if (IsPrimitiveKind(k) || k == VALUE_UNSET) return false;
    ScriptError("unhandled type for JS_IsCallable");
    return false;
}

// --- Property descriptors -----------------------------------------------------------------------------------

int JS_ToPropertyDescriptor(RValue* out, const RValue* descriptor)
{
    // A descriptor that is not an object fails, and out is left untouched.
    QKObjectBase* d = JS_ObjectOf(descriptor);
    if (!d) return JS_CONVERT_FAILED;
    RValue_SetUndefined(out);
    bool data = false;
    uint32_t flags = 0;
    RValue v = JS_MakeUnset();

    // A present value field makes this a data descriptor and becomes out's payload. Otherwise out
    // stays undefined.
    JS_GetProperty(d, &v, kValue.text);
    if (!JS_IsUnset(&v)) {
        RValue_Release(out);
        RValue_Copy(out, &v);
        data = true;
    }
    JS_GetProperty(d, &v, kEnumerable.text);
    if (!JS_IsUnset(&v) && JS_ToBoolean(&v)) flags |= JS_ENUMERABLE;
    JS_GetProperty(d, &v, kConfigurable.text);
    if (!JS_IsUnset(&v) && JS_ToBoolean(&v)) flags |= JS_CONFIGURABLE;
    JS_GetProperty(d, &v, kWritable.text);
    if (!JS_IsUnset(&v)) {
        data = true;
        if (JS_ToBoolean(&v)) flags |= JS_WRITABLE;
    }
    // The attribute bits ride on out itself, whether it holds the value or undefined.
    out->flags = flags;

    QKObjectBase* pair = nullptr;
    const JSName* halves[2] = {&kGet, &kSet};
    for (int32_t slot = 0; slot < 2; ++slot) {
        JS_GetProperty(d, &v, halves[slot]->text);
        if (JS_IsUnset(&v)) continue;
        bool isUndefined = JS_Kind(&v) == VALUE_UNDEFINED;
        // A get or set field fails next to value or writable, and also when it is neither
        // undefined nor callable. Example: {value: 1, get: f} is FAILED.
        if (data || (!isUndefined && !JS_IsCallable(&v))) {
            RValue_Release(&v);
            return JS_CONVERT_FAILED;
        }
        // The accessor pair is made for the first get or set field found. It replaces out's
        // undefined and carries the same flags.
        if (!pair) {
            pair = JS_NewAccessorPair();
            RValue_Release(out);
            *out = JS_MakeObjectValue(pair, flags);
        }
        // Slot 0 holds the getter and slot 1 the setter. An explicit undefined half leaves its
        // slot as the new pair had it.
        if (!isUndefined) {
            RValue* half = pair->GetVarRefDirect(slot);
            half->ptr = JS_ObjectOf(&v);
            half->flags = 0;
            half->kind = VALUE_ACCESSOR;
        }
    }
    RValue_Release(&v);
    return JS_CONVERT_OK;
}

void JS_FromPropertyDescriptor(RValue* out, const RValue* property)
{
    // An unset property has no descriptor, so the result is undefined.
    if (!JS_IsSet(property)) {
        RValue_SetUndefined(out);
        return;
    }
    RValue made = RValue_MakeUndefined();
    QKObjectBase* o = JS_MakeOrdinaryObject(&made);
    // value is taken by copy, stamped with the given flags, defined on o and then released.
    auto define = [o](const JSName& name, RValue value, uint32_t flags) {
        value.flags = flags;
        JS_DefineOwnProperty(o, name.text, &value, false);
        RValue_Release(&value);
    };
    uint32_t attributes = property->flags;
    // An accessor property gives get and set fields, with undefined for an empty half. A data
    // property gives value and writable instead.
    if (QKObjectBase* pair = JS_AccessorPairOf(property)) {
        for (int32_t slot = 0; slot < 2; ++slot) {
            QKObjectBase* half = RValue_GetObject(pair->GetVarRefDirect(slot));
            define(slot == 0 ? kGet : kSet, half ? JS_MakeObjectValue(half) : RValue_MakeUndefined(), JS_ALL_ATTRIBUTES);
        }
    } else {
        RValue copy;
        RValue_Copy(&copy, property);
        define(kValue, copy, JS_ALL_ATTRIBUTES);
        define(kWritable, RValue_MakeBool((attributes & JS_WRITABLE) != 0), JS_ALL_ATTRIBUTES);
    }
    // Both kinds of property get enumerable and configurable, taken from the property's attribute
    // bits.
    define(kEnumerable, RValue_MakeBool((attributes & JS_ENUMERABLE) != 0), JS_ALL_ATTRIBUTES);
    define(kConfigurable, RValue_MakeBool((attributes & JS_CONFIGURABLE) != 0), JS_ALL_ATTRIBUTES);
    RValue_Release(out);
    RValue_Move(out, &made);
}

// --- Wrapper objects ------------------------------------------------------------------------------------------

void JS_NewBooleanObject(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // With no argument the wrapped value is false.
    bool value = argc > 0 && JS_ToBoolean(&args[0]);
    QKObjectBase* b = JS_MakeOrdinaryObject(result);
    JS_SetOwnObject(b, JS_PROTOTYPE, g_JSBuiltins.booleanPrototype);
    JS_SetOwnString(b, JS_CLASS, "Boolean");
    JS_SetOwnReal(b, JS_EXTENSIBLE, 1.0);
    JS_SetOwnReal(b, JS_PRIMITIVE_VALUE, value ? 1.0 : 0.0);
    // A fresh ordinary object, whose constructor property points back at b, is stored configurable
    // and writable in b's first variable slot.
    QKObjectBase* prototype = JS_NewOrdinaryObject();
    JS_SetOwnObject(prototype, kConstructor, b, JS_CONFIGURABLE | JS_WRITABLE);
    RValue* slot = b->GetVarRefDirect(0);
    RValue_Release(slot);
    *slot = JS_MakeObjectValue(prototype, JS_CONFIGURABLE | JS_WRITABLE);
}

void JS_NewNumberObject(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    double value = 0.0;
    if (argc > 0) {
        RValue n = RValue_MakeReal(0);
        // A failed conversion leaves its exception propagating; the object
        // keeps the value 0.
        if (JS_ToNumber(&n, &args[0]) == JS_CONVERT_OK && JS_Kind(&n) == VALUE_REAL) value = n.val;
        RValue_Release(&n);
    }
    QKObjectBase* o = JS_MakeOrdinaryObject(result);
    JS_SetOwnString(o, JS_CLASS, "Number");
    JS_SetOwnObject(o, JS_PROTOTYPE, g_JSBuiltins.numberPrototype);
    JS_SetOwnReal(o, JS_EXTENSIBLE, 1.0);
    JS_SetOwnReal(o, JS_PRIMITIVE_VALUE, value);
}

// --- Characters ---------------------------------------------------------------------------------------------------

bool JS_IsWhiteSpace(uint32_t unit)
{
    // Unlike IsNumberSpace, this includes U+2029, excludes vertical tab and does no category
    // lookup.
    return unit == 9 || unit == 10 || unit == 12 || unit == 13 || unit == 32 || unit == 0xA0 || unit == 0x2028 ||
           unit == 0x2029;
}

int JS_DigitValue(uint32_t c, int radix)
{
    int d;
    // Letters of either case give 10 to 35. Example: 'f' in radix 16 gives 15, while 'g' gives 16,
    // which is not below the radix, so -1.
    if (c >= '0' && c <= '9')
        d = int(c - '0');
    else if (c >= 'a' && c <= 'z')
        d = int(c - 'a') + 10;
    else if (c >= 'A' && c <= 'Z')
        d = int(c - 'A') + 10;
    else
        return -1;
    return d < radix ? d : -1;
}

bool JS_IsDigitInRadix(uint32_t c, int radix) { return JS_DigitValue(c, radix) >= 0; }

// --- Global functions ------------------------------------------------------------------------------------------------

void JS_Global_IsNaN(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue n = RValue_MakeReal(JS_NaN());
    RValue undefined = RValue_MakeUndefined();
    JS_ToNumber(&n, argc > 0 ? &args[0] : &undefined);
    // A result that is not a real counts as NaN.
    bool nan = JS_Kind(&n) != VALUE_REAL || std::isnan(n.val);
    RValue_Release(&n);
    RValue_SetBool(result, nan);
}

void JS_Global_IsFinite(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue n = RValue_MakeReal(JS_NaN());
    RValue undefined = RValue_MakeUndefined();
    JS_ToNumber(&n, argc > 0 ? &args[0] : &undefined);
    bool finite = JS_Kind(&n) == VALUE_REAL && std::isfinite(n.val);
    RValue_Release(&n);
    RValue_SetBool(result, finite);
}

namespace {
// The text of parseInt's and parseFloat's first argument, its leading white
// space skipped: false (with NaN or an exception) when there is none.
bool NumberText(RValue* result, int argc, RValue* args, const char* message, RValue* text, const char** start)
{
    // With no arguments the result is NaN.
    if (argc < 1) {
        RValue_SetReal(result, JS_NaN());
        return false;
    }
    int code = JS_ToString(text, &args[0]);
    if (code != JS_CONVERT_OK) {
        // Only FAILED gets this TypeError. THREW already has an exception propagating.
        if (code == JS_CONVERT_FAILED) JS_ThrowTypeError(message);
        return false;
    }
    // The pointer points into text, which the caller must keep alive until it releases it. Only
    // ASCII white space is skipped.
    const char* p = JS_TextOf(text);
    while (ByteSpace(uint8_t(*p))) ++p;
    *start = p;
    return true;
}
}  // namespace

void JS_Global_ParseInt(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue s = RValue_MakeUndefined();
    const char* p;
    if (!NumberText(result, argc, args, "parseInt expects a string as the first argument", &s, &p)) return;
    int32_t sign = 1;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        ++p;
        sign = -1;
    }

    int base = 10;
    bool prefix = true;
    RValue undefined = RValue_MakeUndefined();
    // A missing radix converts from undefined to NaN, which means base 10 with the 0x prefix
    // allowed.
    const RValue* radix = argc > 1 ? &args[1] : &undefined;
    RValue r = RValue_MakeReal(0);
    int code = JS_ToNumber(&r, radix);
    if (code == JS_CONVERT_THREW) {
        RValue_Release(&s);
        return;
    }
    if (code != JS_CONVERT_OK) {
        base = 16;
    } else if (!(std::isnan(r.val) || r.val == 0 || std::isinf(r.val))) {
        JS_ToInt32(&r, radix);
        int32_t given = int32_t(r.val);
        // Example: radix 37 gives NaN. Only radix 16 still accepts the 0x prefix; any other
        // explicit base leaves "0x" to the digit scan.
        if (given < 2 || given > 36) {
            RValue_Release(&s);
            RValue_SetReal(result, JS_NaN());
            return;
        }
        base = given;
        prefix = given == 16;
    }
    // Example: parseInt("0x1A") switches to base 16 and gives 26.
    if (prefix && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        base = 16;
    }
    // With no digit at the start, the result is NaN.
    if (JS_DigitValue(uint8_t(*p), base) < 0) {
        RValue_Release(&s);
        RValue_SetReal(result, JS_NaN());
        return;
    }
    // Accumulated in a signed 32-bit integer: long numbers wrap around.
    uint32_t value = 0;
    // Reading stops at the first non-digit, so parseInt("12px") gives 12.
    for (int d; (d = JS_DigitValue(uint8_t(*p), base)) >= 0; ++p) value = value * uint32_t(base) + uint32_t(d);
    RValue_Release(&s);
    // The sign is applied in unsigned arithmetic and then read as signed: for "-5", 5 times
    // 0xFFFFFFFF wraps to -5.
    RValue_SetReal(result, double(int32_t(value * uint32_t(sign))));
}

void JS_Global_ParseFloat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue s = RValue_MakeUndefined();
    const char* p;
    if (!NumberText(result, argc, args, "parseFloat expects a string as the first argument", &s, &p)) return;
    char* end = nullptr;
    errno = 0;
    // strtod reads the longest number prefix and the rest is ignored: "3.5kg" gives 3.5.
    double value = strtod(p, &end);
    bool read = end != p;
    double answer = JS_NaN();
    // Under ERANGE a finite result, from underflow, is kept. An overflow to infinity gives NaN.
    if (errno == ERANGE) {
        if (read && std::isfinite(value)) answer = value;
    } else if (read) {
        answer = value;
    }
    RValue_Release(&s);
    RValue_SetReal(result, answer);
}

void JS_Unimplemented(RValue*, CInstance*, CInstance*, int, RValue*)
{
    // Every such routine throws, and the result is left as it was.
    JS_ThrowReferenceError("unimplemented function");
}
