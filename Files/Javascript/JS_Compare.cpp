/*
 * Implements the relational comparison, strict equality and loose equality used by script
 * operators on RValues. JS_Compare converts both operands to primitives in the order that
 * leftFirst sets, compares two strings by code point and anything else as numbers, and returns the
 * conversion code with the answer in `result`. JS_Equals decides same-kind pairs with
 * JS_StrictEquals; otherwise it converts one side and recurses. Answers are reals 1.0 or 0.0, and
 * a comparison involving NaN gives undefined.
 */
#include "Files/Javascript/JS_Compare.h"

#include <cmath>
#include <cstring>

#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_String.h"

namespace {

// The code of a conversion that did not succeed, after the TypeError that a
// "cannot be converted" result calls for.
int Failed(int code, const char* message)
{
    // Only JS_CONVERT_FAILED raises a TypeError here; any other code is returned unchanged.
    if (code == JS_CONVERT_FAILED) JS_ThrowTypeError(message);
    return code;
}

// Whether text `b` starts text `a`.
bool StartsWith(const char* a, const char* b) { return strncmp(a, b, strlen(b)) == 0; }

bool StringLess(const char* x, const char* y)
{
    // The prefix checks settle equal strings and prefixes: "ab" < "a" is false since "a" starts
    // "ab", "a" < "ab" is true, and equal strings are never less.
    if (StartsWith(x, y)) return false;
    if (StartsWith(y, x)) return true;
    // Past the prefix checks the strings differ at some character, and the first differing code
    // point decides; e.g. "ab" < "ac" because b is below c.
    for (;;) {
        uint32_t a = JS_UTF8_Next(&x);
        uint32_t b = JS_UTF8_Next(&y);
        if (a != b) return a < b;
        if (a == 0) return false;
    }
}

double NumberOf(const RValue* v)
{
    // A failed number conversion gives NaN, which JS_Compare turns into an undefined result.
    RValue n = RValue_MakeReal(JS_NaN());
    JS_ToNumber(&n, v);
    double d = JS_Kind(&n) == VALUE_REAL ? n.val : JS_NaN();
    RValue_Release(&n);
    return d;
}

}  // namespace

int JS_Compare(RValue* result, const RValue* x, const RValue* y, bool leftFirst)
{
    static const char kMessage[] = "Comparison failed to convert left argument to primitive value.";
    RValue px = RValue_MakeUndefined();
    RValue py = RValue_MakeUndefined();
    int code;
    // leftFirst decides which operand is converted first; when the first conversion fails, the
    // second is never attempted.
    if (leftFirst) {
        code = F_JS_ToPrimitive(&px, x, JS_HINT_NUMBER);
        if (code == JS_CONVERT_OK) code = F_JS_ToPrimitive(&py, y, JS_HINT_NUMBER);
    } else {
        code = F_JS_ToPrimitive(&py, y, JS_HINT_NUMBER);
        if (code == JS_CONVERT_OK) code = F_JS_ToPrimitive(&px, x, JS_HINT_NUMBER);
    }
    if (code != JS_CONVERT_OK) {
        RValue_Release(&px);
        RValue_Release(&py);
        return Failed(code, kMessage);
    }

    if (JS_Kind(&px) == VALUE_STRING && JS_Kind(&py) == VALUE_STRING) {
        RValue_SetReal(result, StringLess(JS_TextOf(&px), JS_TextOf(&py)) ? 1.0 : 0.0);
    } else {
        double nx = NumberOf(&px);
        double ny = NumberOf(&py);
        // A number conversion can throw; that comparison reports JS_CONVERT_THREW and leaves
        // `result` as it was.
        if (JS_Unwinding()) {
            code = JS_CONVERT_THREW;
        } else if (std::isnan(nx) || std::isnan(ny)) {
            // Any NaN makes the comparison undefined rather than false.
            RValue_SetUndefined(result);
        } else {
            RValue_SetReal(result, nx < ny ? 1.0 : 0.0);
        }
    }
    RValue_Release(&px);
    RValue_Release(&py);
    return code;
}

bool JS_StrictEquals(const RValue* x, const RValue* y)
{
    uint32_t k = JS_Kind(x);
    if (k != JS_Kind(y)) return false;
    switch (k) {
    case VALUE_REAL:
        return x->val == y->val;  // NaN never equal, +0 and -0 equal
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_STRING:
        return strcmp(JS_TextOf(x), JS_TextOf(y)) == 0;
    case VALUE_OBJECT:
        return x->ptr == y->ptr;
    case VALUE_BOOL:
        // Booleans compare by truth, so any two nonzero values are equal.
        return (x->val != 0.0) == (y->val != 0.0);
    default:
        return false;  // int32, int64, the runtime's arrays, pointers, accessors
    }
}

int JS_Equals(RValue* result, const RValue* x, const RValue* y)
{
    uint32_t kx = JS_Kind(x);
    uint32_t ky = JS_Kind(y);
    if (kx == ky) {
        RValue_SetReal(result, JS_StrictEquals(x, y) ? 1.0 : 0.0);
        return JS_CONVERT_OK;
    }
    bool nullishX = kx == VALUE_UNDEFINED || kx == VALUE_NULL;
    bool nullishY = ky == VALUE_UNDEFINED || ky == VALUE_NULL;
    // undefined and null equal each other; any other mix with one of them reaches the final else
    // and is unequal.
    if (nullishX && nullishY) {
        RValue_SetReal(result, 1.0);
        return JS_CONVERT_OK;
    }

    // One side is converted; the comparison starts again with it.
    RValue converted = RValue_MakeUndefined();
    int code;
    const char* message;
    bool left;
    // e.g. true == "1": the boolean converts to 1, then 1 == "1" converts the string to 1, and the
    // recursion ends in strict equality, giving 1.0.
    if (kx == VALUE_REAL && ky == VALUE_STRING) {
        left = false;
        message = "Failed to convert right-hand-side of == to a number.";
        code = JS_ToNumber(&converted, y);
    } else if (kx == VALUE_STRING && ky == VALUE_REAL) {
        left = true;
        message = "Failed to convert left-hand-side of == to a number.";
        code = JS_ToNumber(&converted, x);
    } else if (kx == VALUE_BOOL) {
        left = true;
        message = "Failed to convert left-hand-side of == to a number.";
        code = JS_ToNumber(&converted, x);
    } else if (ky == VALUE_BOOL) {
        left = false;
        message = "Failed to convert right-hand-side of == to a number.";
        code = JS_ToNumber(&converted, y);
    } else if ((kx == VALUE_REAL || kx == VALUE_STRING) && ky == VALUE_OBJECT) {
        left = false;
        message = "Failed to convert right-hand-side of == to a primitive.";
        code = F_JS_ToPrimitive(&converted, y, JS_HINT_NUMBER);
    } else if (kx == VALUE_OBJECT && (ky == VALUE_REAL || ky == VALUE_STRING)) {
        left = true;
        message = "Failed to convert left-hand-side of == to a primitive.";
        code = F_JS_ToPrimitive(&converted, x, JS_HINT_NUMBER);
    } else {
        // Remaining mixes, e.g. an object against undefined, are unequal.
        RValue_SetReal(result, 0.0);
        return JS_CONVERT_OK;
    }
    // The converted value replaces its side and the comparison starts again, so each step brings
    // one side closer to the other's kind.
    if (code == JS_CONVERT_OK)
        code = left ? JS_Equals(result, &converted, y) : JS_Equals(result, x, &converted);
    else
        code = Failed(code, message);
    RValue_Release(&converted);
    return code;
}
