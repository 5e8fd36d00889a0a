#pragma once
// The methods of Array.prototype.
//
// The generic methods (toString, toLocaleString, join, pop, push, reverse,
// shift, slice, splice) work on any object through its "length" and its
// properties named by decimal indexes; concat reads the element stores of
// the Array objects it is given.  The store methods (sort, unshift, indexOf,
// lastIndexOf, every, some, forEach, map, filter, reduce, reduceRight) work
// on the element store of an Array object directly and refuse any other this
// value with a TypeError.

#include "Files/Code/RValue.h"

class CInstance;

void JS_Array_Prototype_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_ToLocaleString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Concat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Join(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Pop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Push(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Reverse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Shift(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Slice(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Splice(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Sort(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Unshift(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_IndexOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_LastIndexOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Every(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Some(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_ForEach(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Map(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Filter(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_Reduce(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Prototype_ReduceRight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
