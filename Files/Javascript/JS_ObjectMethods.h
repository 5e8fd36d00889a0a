#pragma once
// The Object constructor (called and constructed), the functions on it and
// the methods of Object.prototype.
//
// Own properties are listed with the property iterator over the object alone
// (no prototype walk, internal names left out); the own value of a name is
// what the object's "[[GetOwnProperty]]" routine gives, carrying the
// property's attributes.  isSealed and isFrozen look at the enumerable own
// properties only, and propertyIsEnumerable answers with a number (1 or 0).

#include "Files/Code/RValue.h"

class CInstance;

// new Object(value) and Object(value).
void JS_Object_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Call(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The functions on the Object constructor.
void JS_Object_GetPrototypeOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_GetOwnPropertyDescriptor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_GetOwnPropertyNames(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Create(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_DefineProperty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_DefineProperties(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Seal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Freeze(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_PreventExtensions(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsSealed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsFrozen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsExtensible(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Keys(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Object.prototype's methods (the this object is `self`).
void JS_Object_Prototype_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Prototype_ToLocaleString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Prototype_ValueOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Prototype_HasOwnProperty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Prototype_IsPrototypeOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Prototype_PropertyIsEnumerable(RValue* result, CInstance* self, CInstance* other, int argc,
                                              RValue* args);
