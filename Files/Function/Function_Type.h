#pragma once
// Type tests and the array built-ins.  The type tests compare the whole kind
// word of their argument with one kind number; the array built-ins read and
// write arrays by reference (every value that refers to the array sees a
// store) with packed indexes row * 32000 + column.

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

void F_IsBool(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsUndefined(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt32(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt64(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsPtr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec3(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec4(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsMatrix(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_ArrayLength1D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayLength2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayHeight2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayGet2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the eleven type tests and then the eleven array built-ins.
// InitMathFunctions calls it first; nothing else should.
void InitTypeFunctions();
