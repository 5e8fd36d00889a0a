#include "Files/Javascript/JS_Number.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

double JS_NaN()
{
    uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

namespace {

// Number-text white space: 9 to 13, 32, U+00A0 and U+2028 (as UTF-8).  The
// other Unicode separator categories come with the model's character tables.
// Returns the byte length of the white-space character at p, or 0.
int WhiteSpaceAt(const unsigned char* p)
{
    unsigned char c = p[0];
    if (c == ' ' || (c >= 9 && c <= 13)) return 1;
    if (c == 0xC2 && p[1] == 0xA0) return 2;
    if (c == 0xE2 && p[1] == 0x80 && p[2] == 0xA8) return 3;
    return 0;
}

const unsigned char* SkipWhiteSpace(const unsigned char* p)
{
    while (int n = WhiteSpaceAt(p)) p += n;
    return p;
}

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

double JS_StringToNumber(const char* text)
{
    if (!text || !*text) return 0.0;
    const unsigned char* p = SkipWhiteSpace(reinterpret_cast<const unsigned char*>(text));
    if (!*p) return 0.0;

    double value;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (HexDigit(*p) < 0) return JS_NaN();
        // Accumulated in a signed 32-bit integer: more than eight digits wrap.
        uint32_t acc = 0;
        for (int d; (d = HexDigit(*p)) >= 0; ++p) acc = acc * 16u + uint32_t(d);
        value = double(int32_t(acc));
    } else if (strncmp(reinterpret_cast<const char*>(p), "+Infinity", 9) == 0) {
        value = std::numeric_limits<double>::infinity();
        p += 9;
    } else if (strncmp(reinterpret_cast<const char*>(p), "-Infinity", 9) == 0) {
        value = -std::numeric_limits<double>::infinity();
        p += 9;
    } else if (strncmp(reinterpret_cast<const char*>(p), "Infinity", 8) == 0) {
        value = std::numeric_limits<double>::infinity();
        p += 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* end = nullptr;
        value = strtod(reinterpret_cast<const char*>(p), &end);
        if (end == reinterpret_cast<const char*>(p)) return JS_NaN();
        p = reinterpret_cast<const unsigned char*>(end);
    } else {
        return JS_NaN();
    }
    p = SkipWhiteSpace(p);
    return *p ? JS_NaN() : value;
}

int JS_ToNumber(RValue* result, const RValue* value)
{
    double d;
    switch (value->kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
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
        d = JS_StringToNumber(value->pRefString ? value->pRefString->m_pString : nullptr);
        break;
    case VALUE_OBJECT:
        // No script objects exist yet, so none has a primitive value.
        RValue_Release(result);
        result->kind = VALUE_REAL;
        result->val = JS_NaN();
        return JS_CONVERT_FAILED;
    default:
        return JS_CONVERT_OK;
    }
    RValue_Release(result);
    result->kind = VALUE_REAL;
    result->val = d;
    return JS_CONVERT_OK;
}
