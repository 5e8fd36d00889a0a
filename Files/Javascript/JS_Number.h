#pragma once
// Number formatting of the script object model: the text of a finite,
// non-zero double as the object model writes it (the string conversion, and
// with it concatenation, property names and toString).
//
// The digits are the shortest digit string that reads back as the same
// double, the nearest of those to the exact value (ties to the even digit);
// std::to_chars produces them without allocating.  The layout writes sign,
// digits, point and exponent: exponential form when n < -5 or n > k + 20
// (k digits, value 0.d1..dk x 10^n), so fixed notation reaches further than
// the usual 21-digit threshold when there is more than one digit (1.5e21 is
// written as 15 and twenty zeros, 1.5e22 as 1.5e+22).

#include <cstddef>

// The NaN the object model writes (bit pattern 0x7FFFFFFFFFFFFFFF).
double JS_NaN();

struct DtoaDigits {
    char digits[24];  // d1..dk, no leading or trailing zero, NUL-terminated
    int count;        // k
    int point;        // n: the value is 0.d1..dk x 10^n
    bool negative;
};

// The shortest round-trip digits of a finite, non-zero value.
void Dtoa_Digits(double value, DtoaDigits* out);
// Writes the text of the digits into `buffer` (of `size` bytes); the address
// of its terminating zero, or null when the buffer is too small.
char* Dtoa_Layout(char* buffer, const DtoaDigits& digits, size_t size);
// Dtoa_Digits then Dtoa_Layout.  No finite value needs more than 39 bytes.
char* Dtoa_FormatNumber(char* buffer, double value, size_t size);
