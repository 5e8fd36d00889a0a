#pragma once
// Array objects of the script object model: the element store, the rule
// that maps index names to elements, the internal routines and the "length"
// accessor, the Array constructor with isArray, and the runtime built-ins
// "@@NewArray@@" (an Array object) and "@@NewQVLArray@@" (the scripting
// language's own array value).
//
// An Array object keeps its elements in an element store held in its
// variable slot 1: a bare object whose dense slots are the elements, with
// `slot_count` the array's length (count) and `slot_capacity` the slots
// allocated.  An unset element is a hole (absent); undefined is present.
// Index names are names of ASCII digits only ("007" included, the empty name
// reading element 0); their index saturates at 2147483647.

#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;
class QKObjectBase;

// A store of more elements than this is refused (RangeError "NoMessage").
constexpr uint32_t JS_ARRAY_MAX_ELEMENTS = 1u << 26;

// `result` becomes a new Array object of length n (all holes); its element
// store, or null after a RangeError (result untouched) when n is too large.
QKObjectBase* JS_Array_Create(RValue* result, uint32_t length);
// The element store of an Array object, or null.
QKObjectBase* JS_Array_StoreOf(QKObjectBase* array);
// 1 with `out` the element at the key's index (undefined past the end, unset
// for a hole), 0 when the array value is not an object.
int JS_Array_GetElement(const RValue* array, const RValue* key, RValue* out);
// Gives the store room for at least `capacity` slots (new ones are holes);
// false, with the store unchanged, when that many cannot be had.
bool JS_Array_Reserve(QKObjectBase* store, uint32_t capacity);
// Stores a copy of the value (attributes 6) at the index, growing the store;
// false after a RangeError when the store cannot grow that far.
bool JS_Array_WriteElement(QKObjectBase* store, uint32_t index, const RValue* value);
int JS_Array_PutElement(QKObjectBase* array, double key, const RValue* value);
void JS_Array_GetOwnProperty(QKObjectBase* array, RValue* result, const char* name);
int32_t JS_Array_DefineOwnProperty(QKObjectBase* array, const char* name, RValue* descriptor, bool throwFlag);
void JS_Array_PutByName(QKObjectBase* array, RValue* value, const char* name);
// The native getter and setter of "length".
void JS_Array_GetLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_SetLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The Array constructor (called and constructed alike) and Array.isArray.
void JS_Array_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_IsArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@NewArray@@" and "@@NewQVLArray@@".
void F_JS_NewArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_NewQVLArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
