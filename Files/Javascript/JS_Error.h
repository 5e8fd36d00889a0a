#pragma once
// The seven error kinds of the object model (Error, EvalError, RangeError,
// ReferenceError, SyntaxError, TypeError, URIError): error objects, the
// prototype and constructor of each kind, and Error.prototype.toString.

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
QKObjectBase* JS_Error_InitKind(const char* kindName, void (*construct)(RValue*, CInstance*, CInstance*, int, RValue*),
                                QKObjectBase** prototype, QKObjectBase* parentPrototype);
// Builds all seven kinds in their order (the error step of the graph).
void JS_Error_InitKinds();

// The constructor routines (called and constructed alike).
void JS_Error_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_EvalError_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RangeError_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ReferenceError_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_SyntaxError_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_TypeError_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_URIError_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Error.prototype.toString: "name: message", the name alone when the message
// is empty, the message alone when the name is.
void JS_Error_Prototype_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
