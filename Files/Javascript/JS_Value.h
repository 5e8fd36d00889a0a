#pragma once
// Conversions, comparisons and exceptions of the script object model, as the
// bytecode engine's script-object operators use them.
//
// Stand-in until the script object model lands: there are no script objects
// yet, so these work on the primitive kinds (reals, int32, int64, bools,
// strings, undefined, null); an object gives failure code 1 where a
// conversion is asked for.  There are no try handlers either, so every throw
// is unhandled: it reports "Unable to find a handler for exception %s"
// through ScriptError and, when that returns (errors silenced), leaves a
// pending throw that no run catches, so every run ends.

#include <cstdint>

#include "Files/Code/RValue.h"
#include "Files/Javascript/JS_Number.h"

struct VMExec;
class QKObjectBase;

// The pending throw the engine checks after every instruction.
struct JSPendingThrow {
    bool pending;
    VMExec* pRun;         // the run whose try handler catches it; null: none does
    int64_t stackOffset;  // where that run's stack resumes, as a distance from the top of its block
    RValue value;         // the thrown value (owned by the record)
};
extern JSPendingThrow g_JSPendingThrow;

void JS_ThrowTypeError(const char* message);
void JS_ThrowReferenceError(const char* message);
// Releases the thrown value and clears the record.
void JS_ClearPendingThrow();

// Real, string, undefined, int32, int64, null and bool values are copied to
// `result` (which the caller has made undefined); objects cannot be converted
// yet (1); other kinds report "unhandled type for F_JS_ToPrimitive" (1).
int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint);
// Numbers true when non-zero and not NaN, strings when non-empty, objects
// true, undefined and null false, bools as they are.
bool JS_ToBoolean(const RValue* value);
// A real value holding the number truncated toward zero and wrapped to a
// signed (unsigned) 32-bit integer; NaN and infinities give 0.
int JS_ToInt32(RValue* result, const RValue* value);
int JS_ToUint32(RValue* result, const RValue* value);
// A string value: numbers in shortest decimal form, "NaN", "Infinity",
// "-Infinity", "undefined", "null", "true", "false".
int JS_ToString(RValue* result, const RValue* value);
// The shortest decimal form of a number, as JS_ToString writes it.
void JS_NumberToString(double d, char out[40]);
bool JS_IsNotFinite(const double* d);

// `result` becomes undefined when the comparison involves NaN, else the
// number 1 when x < y and 0 when not.
int JS_Compare(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
// `result` becomes the number 1 when x and y are loosely equal, else 0.
int JS_Equals(RValue* result, const RValue* x, const RValue* y);
bool JS_StrictEquals(const RValue* x, const RValue* y);
// The property of that name on the object or on the objects of its
// "[[Prototype]]" chain (a copy); unset when none has it.
void JS_GetProperty(QKObjectBase* object, RValue* result, const char* name);
// The same with an accessor's getter called.
void JS_GetPropertyValue(QKObjectBase* object, RValue* result, const char* name);
// An object value for `value`: objects as they are; other kinds cannot be
// converted yet (1).
int F_JS_ToObject(RValue* result, const RValue* value);
// Calls an accessor property's getter into `value` (undefined when it has
// none: no accessor objects exist until the model lands), or its setter.
void JS_Accessor_CallGetter(QKObjectBase* object, RValue* value, const RValue* accessor);
void JS_Accessor_CallSetter(QKObjectBase* object, const RValue* value, const RValue* accessor);
// Whether a named property may be assigned, and the assignment (a new
// property only on an extensible object, with flags 7).
bool JS_CanPut(QKObjectBase* object, const char* name);
void JS_Put(QKObjectBase* object, const RValue* value, const char* name, bool throwFlag);
// Removes a named property; false when it is not configurable.
bool JS_DeleteProperty(QKObjectBase* object, const char* name);
// An element of an "Array" class object (none exist yet: false).
bool JS_Array_GetElement(QKObjectBase* object, int32_t key, RValue* out);
