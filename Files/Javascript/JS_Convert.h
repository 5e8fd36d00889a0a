#pragma once
// Type conversions of the script object model: primitives and default
// values, numbers, strings, booleans, objects and integers, property
// descriptors, the callability test, the Boolean and Number wrapper objects,
// and the global functions isNaN, isFinite, parseInt and parseFloat.

#include <cstdint>

#include "Files/Code/RValue.h"
#include "Files/Javascript/JS_Number.h"

class CInstance;
class QKObjectBase;

// Result codes of the value-producing conversions.
constexpr int JS_CONVERT_OK = 0;
constexpr int JS_CONVERT_FAILED = 1;  // cannot be converted; the caller throws its own TypeError
constexpr int JS_CONVERT_THREW = 2;   // an exception is propagating; the caller only stops

// Hints (value-kind numbers): 0, 7 and 10 Number, 1 String, anything else no
// hint (String for Date objects, Number otherwise).
constexpr int JS_HINT_NUMBER = 0;
constexpr int JS_HINT_STRING = 1;
constexpr int JS_HINT_NONE = -1;

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
int JS_Object_DefaultValue(QKObjectBase* object, RValue* out, int hint);
// `out` becomes a real.  Strings are read by the number-text rules (Unicode
// white space around a hexadecimal, "Infinity" or strtod number); kinds that
// are not convertible give NaN.
int JS_ToNumber(RValue* out, const RValue* value);
// The number of a text by the rules of JS_ToNumber (null and "" give 0).
double JS_StringToNumber(const char* text);
int JS_ToString(RValue* out, const RValue* value);
// The text of a number as JS_ToString writes it ("NaN", "Infinity", "0", ...).
// `out` holds at least 40 bytes.
void JS_NumberToString(double d, char* out);
bool JS_ToBoolean(const RValue* value);
// 0, or 1 for undefined, null and kinds that have no object.
int F_JS_ToObject(RValue* out, const RValue* value);
double JS_ToInteger(const RValue* value);
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
bool JS_IsNotFinite(const double* d);
bool JS_IsCallable(const RValue* value);
bool JS_Object_IsCallable(QKObjectBase* object);
// 0 with `out` the property value with its attribute flags; 1 for a bad
// descriptor.
int JS_ToPropertyDescriptor(RValue* out, const RValue* descriptor);
void JS_FromPropertyDescriptor(RValue* out, const RValue* property);
void JS_NewBooleanObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NewNumberObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
bool JS_IsWhiteSpace(uint32_t unit);
// The digit value of a character below the radix, or -1.
int JS_DigitValue(uint32_t c, int radix);
bool JS_IsDigitInRadix(uint32_t c, int radix);

// Global functions.
void JS_Global_IsNaN(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Global_IsFinite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Global_ParseInt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Global_ParseFloat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The routine of every function without a body of its own (URI coding,
// regular expressions): throws ReferenceError "unimplemented function".
void JS_Unimplemented(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
