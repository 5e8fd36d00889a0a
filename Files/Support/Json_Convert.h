#pragma once
// Conversion between the runner's values and json-c values.
//
// Stand-in until the INI, files and JSON area lands: only the value
// conversions the script object model uses (Json_FromValue, Json_ToValue);
// a real marked as a ds_map or ds_list reference converts to JSON null here,
// and json_encode, json_decode and the map fillers do not exist yet.

#include "Files/Code/RValue.h"

struct json_object;

// A new json-c value for the runner value (released with json_object_put):
// real -> double, string -> string, the runtime's array -> one flat array
// of its rows, pointer -> its "%p" text, undefined -> empty object, int32
// and int64 -> integer, bool -> boolean; any other kind -> none (null).
json_object* Json_FromValue(const RValue* value);
// A JSON scalar into `value` (released first): null -> undefined, boolean ->
// real 1 or 0, double and integer -> real, string -> string; objects and
// arrays leave the value unchanged.
void Json_ToValue(json_object* json, RValue* value);
