#pragma once
// Function objects and calls: native, built-in-variable and script functions,
// accessors, Arguments objects, instanceof, the runtime built-ins that give
// the engine its this, other, null and global values, and the for-in
// property iterator.

#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Variable/Variable_BuiltIn.h"

class CInstance;
class QKObjectBase;
struct RVariable;

// Results of JS_Call.
constexpr int JS_CALL_OK = 0;
constexpr int JS_CALL_NOT_AN_OBJECT = 1;
constexpr int JS_CALL_THREW = 2;

// Calls function object `function` with `self` as the this object; 2 when an
// exception is propagating afterwards, else 0.  A function with neither a
// script body nor a native routine does nothing.
int JS_Call(QKObjectBase* self, RValue* result, QKObjectBase* function, int argc, RValue* args);
// JS_Call when the value is an object; 1 for any other value.
int JS_CallFunctionValue(QKObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args);
// Runs the getter of an accessor property value into `result` (undefined when
// the pair has no getter), or its setter with `value`.
void JS_Accessor_CallGetter(QKObjectBase* self, RValue* result, const RValue* accessor);
void JS_Accessor_CallSetter(QKObjectBase* self, const RValue* value, const RValue* accessor);
// When `value` is an accessor property value, it becomes its getter's result
// (run with `self` as this); any other value stays.
void JS_ResolveAccessor(QKObjectBase* self, RValue* value);

// `out` becomes the Arguments object of a call of `function`.
void JS_CreateArgumentsObject(RValue* out, QKObjectBase* function, int argc, const RValue* args, bool noCallee);
// instanceof: 0 false, 1 true, 2 the function's "prototype" is not an object.
int32_t JS_Function_HasInstance(QKObjectBase* function, RValue* value);

// A native function object ("[[Call_Cpp]]" the routine, "length" the given
// one); a constructible one gets the default "[[Construct]]".
QKObjectBase* JS_NewNativeFunction(BuiltinRoutine routine, int length, bool constructible);
// A function over a built-in variable's getter or setter ("[[Call_Cpp_Builtin]]").
QKObjectBase* JS_NewBuiltinVariableFunction(BuiltinVariableGetter routine, int length);
// Accessor pairs for a built-in variable and for a native accessor.
QKObjectBase* JS_CreateAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter);
QKObjectBase* JS_CreateNativeAccessor(BuiltinRoutine getter, BuiltinRoutine setter);

// --- Property iteration ------------------------------------------------------------------

struct JSPropertyIterator {
    QKObjectBase* object;
    int32_t phase;  // 0 variable slots, 1 elements, 2 named map, 3 done
    int32_t index;
    int32_t mask;   // attribute mask
    bool walkPrototypes;
    bool includeInternal;
    QKObjectBase* shadow;     // where the iteration started (prototype levels)
    RVariable* entry;         // named-map cursor
    int32_t bucket;
    JSPropertyIterator* child;  // the next prototype level
};

void JS_PropertyIterator_Init(JSPropertyIterator* iterator, QKObjectBase* object, int32_t mask);
// 1 with `name` the next property name (a string), or 0 when done.
int JS_PropertyIterator_Next(JSPropertyIterator* iterator, RValue* name);
// One raw step: the next entry's name and value (value unset: nothing there).
void JS_PropertyIterator_Step(JSPropertyIterator* iterator, RValue* name, RValue* value);
// Releases the iterator's prototype levels (not the record itself).
void JS_PropertyIterator_Release(JSPropertyIterator* iterator);

// --- Runtime built-ins -----------------------------------------------------------------

void F_JS_This(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Other(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Null(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_GlobalScope(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_InstanceOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_NewProperty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ForInIterator(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ForInIteratorGetNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ForInIteratorDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
