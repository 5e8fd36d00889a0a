#pragma once
// The JSON object's stringify and parse, through json-c.
//
// stringify writes the enumerable own properties of one object (nested
// objects are written as null); parse reads a JSON object into a script
// object (booleans become the numbers 1 and 0, null members are dropped and
// arrays become the number 0).

#include "Files/Code/RValue.h"

class CInstance;
struct json_object;

void JS_JSON_Stringify(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_JSON_Parse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// `result` becomes a new ordinary object with the members of a JSON object.
void JS_JSON_ToObject(json_object* json, RValue* result);
