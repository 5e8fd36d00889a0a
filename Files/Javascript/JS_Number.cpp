/*
 * Turns a finite, non-zero double into the text the object model writes. Dtoa_Digits takes the
 * shortest round-trip digits and the decimal exponent from std::to_chars, and Dtoa_Layout places
 * sign, digits, point and exponent into the caller's buffer. Dtoa_FormatNumber runs the two in
 * that order.
 */
#include "Files/Javascript/JS_Number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

double JS_NaN()
{
    // The bit pattern is copied with memcpy rather than a pointer cast, so it reaches the double
    // unchanged and without aliasing issues.
    uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

void Dtoa_Digits(double value, DtoaDigits* out)
{
    out->negative = std::signbit(value);
    // Scientific form of the shortest round trip: "d[.ddd]e[+-]x".
    char text[40];
    // One byte is kept back from to_chars so that the terminator written at r.ptr stays inside
    // `text`.
    std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, std::fabs(value), std::chars_format::scientific);
    *r.ptr = '\0';
    int k = 0;
    const char* p = text;
    // Only the digits before 'e' are kept and the point is dropped; for 1234.5 the text
    // "1.2345e+03" gives "12345".
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out->digits[k++] = *p;
    while (k > 1 && out->digits[k - 1] == '0') --k;
    out->digits[k] = '\0';
    out->count = k;
    // The printed exponent is that of d.ddd, and one more is added for the 0.ddd form:
    // "1.2345e+03" gives point 4, which is 0.12345 x 10^4.
    out->point = (*p == 'e' ? atoi(p + 1) : 0) + 1;
}

char* Dtoa_Layout(char* buffer, const DtoaDigits& d, size_t size)
{
    const int k = d.count;
    const int n = d.point;
    // At least k + 6 bytes, and room for the whole text with its sign, the
    // zeros that fixed notation pads and the terminator.
    const bool exponential = n < -5 || n > k + 20;
    size_t length;
    if (exponential) {
        int e = std::abs(n - 1);
        length = size_t(k) + (k > 1 ? 1 : 0) + 2 + (e >= 100 ? 3 : e >= 10 ? 2 : 1);
    } else if (n <= 0) {
        length = size_t(2 - n + k);
    } else {
        // When n >= k the digits are padded with zeros up to n characters; otherwise the point
        // goes inside the digits (k + 1 characters).
        length = size_t(n >= k ? n : k + 1);
    }
    size_t need = length + (d.negative ? 1 : 0) + 1;
    if (need < size_t(k) + 6) need = size_t(k) + 6;
    // The buffer is checked before anything is written, so a null result leaves it untouched.
    if (size < need) return nullptr;

    char* o = buffer;
    if (d.negative) *o++ = '-';
    if (exponential) {
        *o++ = d.digits[0];
        if (k > 1) {
            *o++ = '.';
            memcpy(o, d.digits + 1, size_t(k - 1));
            o += k - 1;
        }
        *o++ = 'e';
        int e = n - 1;
        *o++ = e >= 0 ? '+' : '-';
        std::to_chars_result r = std::to_chars(o, buffer + size, e >= 0 ? e : -e);
        o = r.ptr;
    } else if (n <= 0) {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -n; ++i) *o++ = '0';
        memcpy(o, d.digits, size_t(k));
        o += k;
    } else if (n >= k) {
        memcpy(o, d.digits, size_t(k));
        o += k;
        for (int i = k; i < n; ++i) *o++ = '0';
    } else {
        memcpy(o, d.digits, size_t(n));
        o += n;
        *o++ = '.';
        memcpy(o, d.digits + n, size_t(k - n));
        o += k - n;
    }
    *o = '\0';
    return o;
}

char* Dtoa_FormatNumber(char* buffer, double value, size_t size)
{
    DtoaDigits d;
    Dtoa_Digits(value, &d);
    return Dtoa_Layout(buffer, d, size);
}
