#pragma once
// The runtime's own small JSON reader (used by the skeleton reader only).
// It differs from a strict reader where skeleton files rely on it: numbers
// are single-precision floats, member names are matched ignoring letter
// case, and whatever follows the first complete value is not read.

enum JsonType { JSON_FALSE, JSON_TRUE, JSON_NULL, JSON_NUMBER, JSON_STRING, JSON_ARRAY, JSON_OBJECT };

// Arrays and objects nest at most this deep; deeper text fails like invalid
// JSON (with the error position at the bracket or brace that is too deep).
constexpr int JSON_MAX_DEPTH = 256;

struct Json {
    Json* next;          // the following sibling
    Json* child;         // the first child (arrays and objects)
    int type;            // JsonType
    int size;            // number of children of an array or object
    char* valueString;   // a string's value (owned)
    int valueInt;        // a number truncated toward zero; 1 for true
    float valueFloat;    // a number's value
    char* name;          // member name within an object (owned), else null
};

// Parses text up to the end of its first complete value, never past a zero
// byte.  Null on failure (see Json_GetError) or for null text.
Json* Json_Create(const char* text);
// The same over at most length bytes: text that need not end with a zero
// byte (a file's bytes) is never read past its end.
Json* Json_CreateWithLength(const char* text, int length);
// Releases node, its descendants and every sibling that follows it.
void Json_Dispose(Json* node);
// Where the last Json_Create failed (a pointer into its text), or null.
const char* Json_GetError();

// The first child whose name equals name ignoring letter case; with name
// null, the first child without a name.  Works on arrays as well.
Json* Json_GetItem(const Json* object, const char* name);
// The found child's valueString (null for a child that is not a string),
// else defaultValue.
const char* Json_GetString(const Json* object, const char* name, const char* defaultValue);
float Json_GetFloat(const Json* object, const char* name, float defaultValue);
int Json_GetInt(const Json* object, const char* name, int defaultValue);
