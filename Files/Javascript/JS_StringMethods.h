#pragma once
// String called as a function, String.fromCharCode and the methods of
// String.prototype.
//
// A method first converts its this object to a string (a String object
// gives its primitive string).  charAt, charCodeAt, indexOf, lastIndexOf,
// slice and substring count UTF-16 units (a code point above U+FFFF is two);
// split, replace, concat, trim and localeCompare work on the UTF-8 bytes.
// There are no regular expressions: every pattern is a plain string, and
// match and search only throw.

#include "Files/Code/RValue.h"

class CInstance;

void JS_String_Call(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_FromCharCode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

void JS_String_Prototype_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_CharAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_CharCodeAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_Concat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_IndexOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_LastIndexOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_LocaleCompare(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_Replace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_Slice(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_Split(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_Substring(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_ToLowerCase(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_ToUpperCase(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Prototype_Trim(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
