#pragma once
// Conversion between the runner's values and containers and JSON text.
//
// json-c parses and holds the JSON values; the text the runner writes is its
// own fixed form (Json_PrintText), not json-c's, so that saved texts do not
// change with the library's version:
//   object  "{ \"a\": 1.000000, \"b\": [ 1.000000, 2.000000 ] }", empty "{ }"
//   array   "[ 1, 2 ]", empty "[ ]"
//   double  "%lf", but NaN, Infinity and -Infinity for the reals that are
//           not finite (the words the parser reads back as those reals);
//           integer "%lld" (64-bit values stay whole); true, false, null
//   string  in double quotes with \b \t \n \r \" \/ \\ escaped and every
//           other byte below 32 as \u00xx (lowercase hex)
//
// Maps and lists made by decoding are filled first and given their ids
// afterwards, so nested containers get their ids before their holder:
// {"a":{"b":{}}} into empty pools gives the innermost map id 0, the map under
// "a" id 1 and the top map id 2.

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

struct json_object;
class CDS_Map;
class CDS_List;

// A new json-c value for the runner value (release it with json_object_put):
// a real marked as a map -> object of that map (null when the id names no
// map), marked as a list -> array of its items (null when it names no list);
// real -> double; string -> string; the runtime's array -> one flat array of
// its rows; pointer -> its "%p" text; undefined -> empty object; int32 and
// int64 -> integer (whole); bool -> boolean; any other kind -> null.  A map
// or list met again inside itself, or nesting deeper than DS_MAX_NESTING,
// gives null there.
json_object* Json_FromValue(const RValue* value);
// A JSON scalar into `value` (released first): null -> undefined, boolean ->
// real 1 or 0, double and integer -> real, string -> string; objects and
// arrays leave the value unchanged.
void Json_ToValue(json_object* json, RValue* value);

// Fills the map from a JSON object, member by member in the object's order:
// null members are skipped, objects and arrays become new maps and lists held
// through marks, anything else Json_ToValue.  A key the map already holds
// keeps its value (no container is made for that member).
void Json_FillMap(json_object* object, CDS_Map* map);
// Appends the array's elements: null -> real 0, objects and arrays -> new
// marked maps and lists, anything else Json_ToValue.
void Json_FillList(json_object* array, CDS_List* list);

// The runner's text of a JSON value, in a new memory-manager block.
char* Json_PrintText(json_object* json);
// Parses a whole JSON text (nesting up to DS_MAX_NESTING); null when it does
// not parse.
json_object* Json_Parse(const char* text);

// When the id names a map, *text (freed first) becomes the map's JSON text;
// otherwise *text is left as it was.
void DsMap_ToJsonText(int mapId, char** text);
// Parses the text (unchanged); -1 when it does not parse or is not an
// object.  With a negative map id: a new map filled from it, its id.  With
// the id of a live map: fills that map and gives -1.
int DsMap_FromJsonText(const char* text, int mapId);

// json_decode: the text (or, for a value without text, "%.2f" of the value)
// wrapped into an object when it is not one, as {"default": ...}; the id of
// a new map, or -1 when not even the wrapped text parses.
int Json_Decode(const char* text);

// The built-ins json_encode (map id) and json_decode (text).
void F_JsonEncode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
