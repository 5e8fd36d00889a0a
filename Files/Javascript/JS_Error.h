#pragma once
// The seven error kinds of the object model (Error, EvalError, RangeError,
// ReferenceError, SyntaxError, TypeError, URIError): error objects, the
// prototype and constructor of each kind, and Error.prototype.toString.

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

class CInstance;
class QKObjectBase;

// `result` becomes a new error object of the kind: "[[Class]]" "Error",
// prototype `kindPrototype`, own "message" (argument 0 when given, else the
// empty string) and "name", both with attributes 0.
void JS_Error_Create(const char* kindName, QKObjectBase* kindPrototype, RValue* result, int argc, RValue* args);
// Builds the kind's prototype (into *prototype) under `parentPrototype` and
// its constructor, and sets the constructor as the kind's global property;
// returns the constructor.
QKObjectBase* JS_Error_InitKind(const char* kindName, BuiltinRoutine construct, QKObjectBase** prototype,
                                QKObjectBase* parentPrototype);

// The seven kinds, in the order they are built.
enum JSErrorKind {
    JS_ERROR_ERROR,
    JS_ERROR_EVAL,
    JS_ERROR_RANGE,
    JS_ERROR_REFERENCE,
    JS_ERROR_SYNTAX,
    JS_ERROR_TYPE,
    JS_ERROR_URI,
    JS_ERROR_KIND_COUNT
};
// A kind's name ("Error", "EvalError", ...) and prototype (null before the
// graph is built).
const char* JS_Error_KindName(int kind);
QKObjectBase* JS_Error_KindPrototype(int kind);
// Builds all seven kinds in their order (the error step of the graph).
void JS_Error_InitKinds();

// The constructor routine of a kind (called and constructed alike): a new
// error object of the kind, the message argument 0.
template <int Kind>
void JS_Error_KindConstruct(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_Error_Create(JS_Error_KindName(Kind), JS_Error_KindPrototype(Kind), result, argc, args);
}
// Error.prototype.toString: "name: message", the name alone when the message
// is empty, the message alone when the name is.
void JS_Error_Prototype_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
