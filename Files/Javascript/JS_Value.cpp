/*
 * Implements the basic conversions and comparisons of script values over RValue kinds: boolean,
 * number-to-string, string, int32 and uint32, primitive and object conversion, strict and loose
 * equality, and relational comparison. It also handles property lookup along the [[Prototype]]
 * chain, property put and property delete. Conversions return JS_CONVERT_OK or JS_CONVERT_FAILED,
 * and object values make ToPrimitive, ToString and the integer conversions fail. Thrown errors go
 * through one global record, g_JSPendingThrow: Throw fills it after reporting the error, and
 * JS_ClearPendingThrow empties it.
 */
#include "Files/Javascript/JS_Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Base.h"
#include "Files/Variable/Variable_List.h"

// No throw is pending at start, and the stored value is undefined.
JSPendingThrow g_JSPendingThrow = {false, nullptr, 0, {{0.0}, 0, VALUE_UNDEFINED}};

namespace {

inline uint32_t KindOf(const RValue* v) { return v->kind & KIND_MASK; }
// Null for a string value without storage; callers substitute "" before comparing.
inline const char* TextOf(const RValue* v) { return v->pRefString ? v->pRefString->m_pString : nullptr; }
inline bool IsNumber(uint32_t k) { return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64; }

double NumberOf(const RValue* v)
{
    // NaN stays the answer when the conversion does not produce a real.
    RValue r = RValue_MakeReal(JS_NaN());
    JS_ToNumber(&r, v);
    return (r.kind & KIND_MASK) == VALUE_REAL ? r.val : JS_NaN();
}

// Stand-in until the script object model lands: no try handler exists, so
// the throw is reported at once; when the report returns (errors silenced)
// the pending record, caught by no run, ends every run.
void Throw(const char* kind, const char* message)
{
    char text[1024];
    // The text reads "Kind: message", for example "TypeError: NoMessage", and the same text
    // becomes the pending value.
    snprintf(text, sizeof text, "%s: %s", kind, message ? message : "");
    ScriptError("Unable to find a handler for exception %s", text);
    // Any earlier pending value is released before the new one is stored.
    JS_ClearPendingThrow();
    g_JSPendingThrow.pending = true;
    g_JSPendingThrow.pRun = nullptr;
    g_JSPendingThrow.stackOffset = 0;
    RValue_SetString(&g_JSPendingThrow.value, text);
}

// Truncation toward zero, wrapped modulo 2^32; NaN and infinities give 0.
uint32_t WrapUint32(double d)
{
    // Examples: 4294967297 gives 1, -1 gives 4294967295, and 3.9 gives 3.
    if (!std::isfinite(d)) return 0;
    double t = std::trunc(d);
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return uint32_t(m);
}

}  // namespace

void JS_ThrowTypeError(const char* message) { Throw("TypeError", message); }
void JS_ThrowReferenceError(const char* message) { Throw("ReferenceError", message); }

void JS_ClearPendingThrow()
{
    RValue_Release(&g_JSPendingThrow.value);
    g_JSPendingThrow.pending = false;
    g_JSPendingThrow.pRun = nullptr;
    g_JSPendingThrow.stackOffset = 0;
}

// The hint argument is ignored, and primitives are copied unchanged.
int F_JS_ToPrimitive(RValue* result, const RValue* value, int)
{
    switch (KindOf(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
        RValue_Release(result);
        RValue_Copy(result, value);
        return JS_CONVERT_OK;
    case VALUE_OBJECT:
        return JS_CONVERT_FAILED;  // no script objects yet: none has a default value
    default:
        ScriptError("unhandled type for F_JS_ToPrimitive");
        return JS_CONVERT_FAILED;
    }
}

bool JS_ToBoolean(const RValue* value)
{
    switch (KindOf(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // Bools share the real field; any nonzero, non-NaN value is true.
        return value->val != 0.0 && !std::isnan(value->val);
    case VALUE_INT32:
        return value->v32 != 0;
    case VALUE_INT64:
        return value->v64 != 0;
    case VALUE_STRING: {
        const char* t = TextOf(value);
        // Only nonempty text is true, and a string without storage is false.
        return t && *t;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_UNSET:
        return false;
    default:
        return true;  // objects, arrays, pointers
    }
}

int JS_ToInt32(RValue* result, const RValue* value)
{
    if (KindOf(value) == VALUE_OBJECT) return JS_CONVERT_FAILED;
    double d = NumberOf(value);
    // The uint32 wrap is reinterpreted as signed: 2147483648 gives -2147483648.
    RValue_SetReal(result, double(int32_t(WrapUint32(d))));
    return JS_CONVERT_OK;
}

int JS_ToUint32(RValue* result, const RValue* value)
{
    if (KindOf(value) == VALUE_OBJECT) return JS_CONVERT_FAILED;
    double d = NumberOf(value);
    RValue_SetReal(result, double(WrapUint32(d)));
    return JS_CONVERT_OK;
}

bool JS_IsNotFinite(const double* d)
{
    uint64_t bits;
    memcpy(&bits, d, 8);
    // All exponent bits set means an infinity or NaN.
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

void JS_NumberToString(double d, char out[40])
{
    if (std::isnan(d)) {
        strcpy(out, "NaN");
        return;
    }
    // Also covers -0, which prints as "0".
    if (d == 0) {
        strcpy(out, "0");
        return;
    }
    if (std::isinf(d)) {
        strcpy(out, d < 0 ? "-Infinity" : "Infinity");
        return;
    }
    char* o = out;
    if (d < 0) {
        *o++ = '-';
        d = -d;
    }
    // The shortest digit string that reads back as the same number.
    char buf[40];
    int precision = 0;
    // Tries 1 to 17 significant digits (precision + 1) until strtod reads back the same double;
    // 0.1 stops at the first try as "1e-01".
    for (; precision < 17; ++precision) {
        snprintf(buf, sizeof buf, "%.*e", precision, d);
        if (strtod(buf, nullptr) == d) break;
    }
    char digits[24];
    int k = 0;
    // Keeps only the mantissa digits and drops the point; trailing zeros are trimmed next.
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits[k++] = *p;
    while (k > 1 && digits[k - 1] == '0') --k;
    digits[k] = '\0';
    // For 123.5, buf is "1.235e+02", so digits is "1235", k is 4 and n is 3.
    int n = atoi(strchr(buf, 'e') + 1) + 1;  // the value is 0.digits times 10^n

    // Integers of up to 21 digits are padded with zeros: 1000 has digits "1" and n 4 and prints as
    // "1000".
    if (k <= n && n <= 21) {
        memcpy(o, digits, size_t(k));
        o += k;
        for (int i = k; i < n; ++i) *o++ = '0';
    } else if (0 < n && n <= 21) {
        memcpy(o, digits, size_t(n));
        o += n;
        *o++ = '.';
        memcpy(o, digits + n, size_t(k - n));
        o += k - n;
    } else if (-6 < n && n <= 0) {
        *o++ = '0';
        *o++ = '.';
        // Small fractions: 0.001 has digits "1" and n -2, and prints as "0.001".
        for (int i = 0; i < -n; ++i) *o++ = '0';
        memcpy(o, digits, size_t(k));
        o += k;
    } else {
        *o++ = digits[0];
        // The exponent form covers everything else: 1e21 has n 22 and prints as "1e+21".
        if (k > 1) {
            *o++ = '.';
            memcpy(o, digits + 1, size_t(k - 1));
            o += k - 1;
        }
        o += sprintf(o, "e%c%d", n - 1 >= 0 ? '+' : '-', std::abs(n - 1));
    }
    *o = '\0';
}

int JS_ToString(RValue* result, const RValue* value)
{
    char buf[40];
    switch (KindOf(value)) {
    case VALUE_STRING:
        RValue_Release(result);
        RValue_Copy(result, value);
        return JS_CONVERT_OK;
    case VALUE_REAL:
        JS_NumberToString(value->val, buf);
        break;
    case VALUE_INT32:
        // Integer kinds print directly, without the shortest-digit search.
        snprintf(buf, sizeof buf, "%d", value->v32);
        break;
    case VALUE_INT64:
        snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value->v64));
        break;
    case VALUE_BOOL:
        strcpy(buf, value->val != 0.0 ? "true" : "false");
        break;
    case VALUE_UNDEFINED:
        strcpy(buf, "undefined");
        break;
    case VALUE_NULL:
        strcpy(buf, "null");
        break;
    default:
        // Objects and the remaining kinds fail, and result is left untouched.
        return JS_CONVERT_FAILED;
    }
    RValue_SetString(result, buf);
    return JS_CONVERT_OK;
}

int JS_Compare(RValue* result, const RValue* x, const RValue* y, bool leftFirst)
{
    RValue px = RValue_MakeUndefined(), py = RValue_MakeUndefined();
    int code;
    // leftFirst decides which operand converts first, and the first failure skips the other.
    if (leftFirst) {
        if ((code = F_JS_ToPrimitive(&px, x, 1)) == JS_CONVERT_OK) code = F_JS_ToPrimitive(&py, y, 1);
    } else {
        if ((code = F_JS_ToPrimitive(&py, y, 1)) == JS_CONVERT_OK) code = F_JS_ToPrimitive(&px, x, 1);
    }
    if (code == JS_CONVERT_OK) {
        if (KindOf(&px) == VALUE_STRING && KindOf(&py) == VALUE_STRING) {
            const char* a = TextOf(&px);
            const char* b = TextOf(&py);
            // The result is 1 when x < y: strings by byte order, everything else as numbers. A NaN
            // operand gives undefined.
            RValue_SetReal(result, strcmp(a ? a : "", b ? b : "") < 0 ? 1.0 : 0.0);
        } else {
            double a = NumberOf(&px), b = NumberOf(&py);
            if (std::isnan(a) || std::isnan(b))
                RValue_SetUndefined(result);
            else
                RValue_SetReal(result, a < b ? 1.0 : 0.0);
        }
    }
    RValue_Release(&px);
    RValue_Release(&py);
    return code;
}

bool JS_StrictEquals(const RValue* x, const RValue* y)
{
    uint32_t kx = KindOf(x), ky = KindOf(y);
    // Numbers stored as different kinds compare by value, so int32 3 equals real 3.
    if (IsNumber(kx) && IsNumber(ky)) return NumberOf(x) == NumberOf(y);  // NaN never equal
    if (kx != ky) return false;
    switch (kx) {
    case VALUE_STRING: {
        const char* a = TextOf(x);
        const char* b = TextOf(y);
        return strcmp(a ? a : "", b ? b : "") == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_BOOL:
        return (x->val != 0.0) == (y->val != 0.0);
    default:
        // Any remaining kind compares the stored pointer.
        return x->ptr == y->ptr;  // objects and other references by identity
    }
}

int JS_Equals(RValue* result, const RValue* x, const RValue* y)
{
    uint32_t kx = KindOf(x), ky = KindOf(y);
    bool equal;
    bool nullishX = kx == VALUE_UNDEFINED || kx == VALUE_NULL;
    bool nullishY = ky == VALUE_UNDEFINED || ky == VALUE_NULL;
    if (nullishX || nullishY) {
        // undefined and null equal each other and nothing else.
        equal = nullishX && nullishY;
    } else if (kx == ky || (IsNumber(kx) && IsNumber(ky))) {
        equal = JS_StrictEquals(x, y);
    } else if (kx == VALUE_OBJECT || ky == VALUE_OBJECT) {
        return JS_CONVERT_FAILED;  // no script objects yet
    } else {
        // Numbers, strings and bools meet as numbers.
        equal = NumberOf(x) == NumberOf(y);
    }
    RValue_SetReal(result, equal ? 1.0 : 0.0);
    return JS_CONVERT_OK;
}

namespace {
// The record of a named property on the object or its prototype chain.
RVariable* FindProperty(QKObjectBase* object, const char* name)
{
    // At most 256 links are followed, which bounds a cyclic chain; an unset entry does not stop
    // the walk.
    for (int depth = 0; object && name && depth < 256; ++depth) {
        if (!object->variables) return nullptr;
        if (RVariable* r = object->variables->Find(name))
            if ((r->m_value.kind & KIND_MASK) != VALUE_UNSET) return r;
        // The prototype is itself kept as a property named "[[Prototype]]".
        RVariable* proto = object->variables->Find("[[Prototype]]");
        object = proto ? RValue_GetObject(&proto->m_value) : nullptr;
    }
    return nullptr;
}
}  // namespace

void JS_GetProperty(QKObjectBase* object, RValue* result, const char* name)
{
    RValue_Release(result);
    if (RVariable* r = FindProperty(object, name)) {
        RValue_Copy(result, &r->m_value);
        return;
    }
    // A missing property leaves result unset rather than undefined, so callers can tell it from a
    // property holding undefined.
    result->kind = VALUE_UNSET;
}

void JS_GetPropertyValue(QKObjectBase* object, RValue* result, const char* name)
{
    JS_GetProperty(object, result, name);
    if ((result->kind & KIND_MASK) == VALUE_ACCESSOR) {
        // The accessor is set aside and result reset, and then the getter fills result.
        RValue accessor = *result;
        *result = RValue_MakeUndefined();
        JS_Accessor_CallGetter(object, result, &accessor);
        RValue_Release(&accessor);
    }
}

int F_JS_ToObject(RValue* result, const RValue* value)
{
    if ((value->kind & KIND_MASK) != VALUE_OBJECT) return JS_CONVERT_FAILED;
    RValue_Release(result);
    RValue_Copy(result, value);
    return JS_CONVERT_OK;
}

// Stand-in until the script object model lands: no accessor object exists,
// so a getter gives undefined and a setter does nothing.
void JS_Accessor_CallGetter(QKObjectBase*, RValue* value, const RValue*) { RValue_SetUndefined(value); }
void JS_Accessor_CallSetter(QKObjectBase*, const RValue*, const RValue*) {}

bool JS_CanPut(QKObjectBase* object, const char*) { return object != nullptr; }

void JS_Put(QKObjectBase* object, const RValue* value, const char* name, bool)
{
    if (!object || !name) return;
    bool exists = object->variables && object->variables->Find(name);
    // A new name on a non-extensible object is silently ignored.
    if (!exists && !object->IsExtensible()) return;
    RValue* slot = object->FindOrAddProperty(name);
    // An existing but unset slot counts as fresh and gets flags 7. Otherwise flag 4 must be set
    // for the write, and the old flags are kept.
    bool fresh = !exists || (slot->kind & KIND_MASK) == VALUE_UNSET;
    if (!fresh && !(slot->flags & 4)) return;  // not writable
    uint32_t flags = fresh ? 7 : slot->flags;
    RValue_Release(slot);
    RValue_Copy(slot, value);
    slot->flags = flags;
}

bool JS_DeleteProperty(QKObjectBase* object, const char* name)
{
    if (!object || !object->variables || !name) return true;
    RVariable* r = object->variables->Find(name);
    if (!r) return true;
    // Removing an entry that holds a value needs flag 2; a missing name counts as deleted.
    if ((r->m_value.kind & KIND_MASK) != VALUE_UNSET && !(r->m_value.flags & 2)) return false;
    object->variables->Remove(r);
    return true;
}

bool JS_Array_GetElement(QKObjectBase*, int32_t, RValue*) { return false; }
