#pragma once
// Strings of the script object model: UTF-8 reading and writing by code
// point, the UTF-16 copy that String objects carry (C_UTF16String), String
// objects with their index properties, and the String constructor.

#include <cstddef>
#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;
class QKObjectBase;

// The next code point of zero-terminated UTF-8 text, the cursor moved past
// it.  The terminating zero reads as 0 and the cursor stays on it; a
// sequence cut short by the terminator ends there too.
uint32_t JS_UTF8_Next(const char** cursor);
// Writes a code point as UTF-8 (one to four bytes); the number of bytes.
int JS_UTF8_Put(char* out, uint32_t codePoint);

// A UTF-16 copy of a text, owned by the value that holds it (flags 8).
class C_UTF16String : public QKOwnedObject {
public:
    C_UTF16String() = default;
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    uint16_t* units = nullptr;  // from the memory manager, zero-filled
    int32_t count = 0;          // a code point above U+FFFF counts 2
};

// Fills `s` (empty) with the UTF-16 units of the text.
void C_UTF16String_FromUTF8(C_UTF16String* s, const char* text);
// `result` becomes a string of units [first, first + count) as UTF-8: a
// surrogate pair joins into one code point, a high surrogate that ends the
// range is written alone, one followed by anything else is dropped, a lone
// low surrogate is written alone.
void C_UTF16String_ToUTF8(const C_UTF16String* s, RValue* result, int32_t first, int32_t count);

// The String constructor's "[[Construct]]": a String object of argument 0
// converted to a string (the empty string without one).
void JS_String_Construct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The "[[GetOwnProperty]]" of String objects: own properties first, then the
// canonical index names below the length as one-unit strings.
void JS_String_GetOwnProperty(QKObjectBase* object, RValue* result, const char* name);
// The UTF-16 copy a String object carries, or null.
C_UTF16String* JS_String_UTF16Of(QKObjectBase* object);
