#pragma once
// The Math object's functions, the Boolean function with Boolean.prototype's
// methods, and the Number function with Number.prototype's methods.
//
// Math maps onto the platform's double-precision library; its arguments are
// converted with the number conversion (a failure is a TypeError).  round
// gives the nearest integer with halves to the even neighbour, and
// -2147483648 for NaN, infinities and results outside 32 bits; random is
// the platform generator (`rand`, seeded at start and at every game restart)
// times 1/2147483647.  Number text of toFixed, toExponential and toPrecision
// comes from the "C" locale's "%.*f", "%.*e" and "%.*g".

#include "Files/Code/RValue.h"

class CInstance;

// Math functions of one argument (no argument: NaN).
void JS_Math_Abs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Acos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Asin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Atan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Ceil(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Cos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Exp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Floor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Log(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Sin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Sqrt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Tan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Round(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// atan2(y, x), pow(x, y), max(...), min(...), random().
void JS_Math_Atan2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Pow(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Max(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Min(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Random(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The rounding of Math.round on a number.
double JS_Math_RoundValue(double x);
// Math.pow's rules on two numbers.
double JS_Math_PowValue(double x, double y);

// Boolean called as a function and Boolean.prototype's methods.
void JS_Boolean_Call(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Boolean_Prototype_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Boolean_Prototype_ValueOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Number called as a function and Number.prototype's methods.
void JS_Number_Call(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_ToLocaleString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_ValueOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_ToFixed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_ToExponential(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_ToPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
