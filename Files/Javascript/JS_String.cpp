/*
 * Converts between zero-terminated UTF-8 text and UTF-16 units, and builds String objects on top
 * of that conversion. JS_UTF8_Next and JS_UTF8_Put read and write one code point.
 * C_UTF16String_FromUTF8 calls Next over the text twice, and C_UTF16String_ToUTF8 calls Put to
 * turn a range of units back into a string value. JS_String_Construct stores both the primitive
 * string and an owned UTF-16 copy on the new object, and installs JS_String_GetOwnProperty. That
 * lookup later answers index names by reading that copy one unit at a time.
 */
#include "Files/Javascript/JS_String.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Variable/Variable_List.h"
#include "Platform/MemoryManager.h"

namespace {

// What a sequence that no UTF-8 form allows, or one cut short, reads as.
constexpr uint32_t kReplacement = 0xFFFD;

// UTF-16 leading (high) and trailing (low) surrogate ranges; C_UTF16String_ToUTF8 uses them to
// join a pair into one code point.
inline bool IsHigh(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLow(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// --- UTF-8 ----------------------------------------------------------------------------------------------

uint32_t JS_UTF8_Next(const char** cursor)
{
    // Read as unsigned so that lead bytes at or above 0x80 compare by value rather than as
    // negative chars.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    uint32_t b = p[0];
    // The cursor is not moved on the terminator, so a caller can loop until 0 and further calls
    // keep returning 0.
    if (b == 0) return 0;
    if (b < 0x80) {
        *cursor += 1;
        return b;
    }
    int length;
    uint32_t c;
    // The lead byte's high bits give the length and its low bits the top payload bits: 110xxxxx
    // means two bytes, 1110xxxx three, 11110xxx four.
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        c = b & 0x07;
    } else {
        *cursor += 1;
        // A stray continuation byte or a lead byte above 0xF7 consumes exactly one byte, so a loop
        // over bad text still advances.
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        if (p[i] == 0) {
            *cursor += i;  // never past the terminator
            return kReplacement;
        }
        // Only the low six bits of each following byte are used; for example C3 A9 gives (0x03 <<
        // 6) | 0x29 = 0xE9.
        c = (c << 6) | (p[i] & 0x3F);
    }
    *cursor += length;
    return c;
}

// Writes no terminator, and `out` needs room for four bytes; the lead byte of the four-byte form
// keeps only three payload bits.
int JS_UTF8_Put(char* out, uint32_t c)
{
    // The branch is picked by range so the shortest form is written; U+20AC takes the three-byte
    // branch and becomes E2 82 AC.
    if (c <= 0x7F) {
        out[0] = char(c);
        return 1;
    }
    if (c <= 0x7FF) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c <= 0xFFFF) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | ((c >> 18) & 0x07));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// --- UTF-16 copies -------------------------------------------------------------------------------------------

C_UTF16String::~C_UTF16String()
{
    // The buffer is released through the memory manager because it is allocated with MEM_ALLOC.
    MEM_FREE(units);
    units = nullptr;
    count = 0;
}

// The first pass only counts units, so the buffer is allocated once at its exact size before the
// second pass fills it.
void C_UTF16String_FromUTF8(C_UTF16String* s, const char* text)
{
    // A null text is treated as empty, which leaves units null and count 0.
    if (!text) text = "";
    int32_t n = 0;
    for (const char* p = text;;) {
        uint32_t c = JS_UTF8_Next(&p);
        if (c == 0) break;
        // A code point above U+FFFF needs a surrogate pair, hence two units.
        n += c > 0xFFFF ? 2 : 1;
    }
    // Any earlier buffer is freed first, so the call can also refill a string that is already in
    // use.
    MEM_FREE(s->units);
    s->units = n > 0 ? static_cast<uint16_t*>(MEM_ALLOC(sizeof(uint16_t) * size_t(n), true)) : nullptr;
    s->count = n;
    int32_t i = 0;
    for (const char* p = text;;) {
        uint32_t c = JS_UTF8_Next(&p);
        if (c == 0) break;
        if (c > 0xFFFF) {
            // Pair split: U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give D83D, and
            // its low ten bits 0x200 give DE00.
            s->units[i++] = uint16_t(0xD800 | (((c - 0x10000) >> 10) & 0x3FF));
            s->units[i++] = uint16_t(0xDC00 | (c & 0x3FF));
        } else {
            s->units[i++] = uint16_t(c);
        }
    }
}

void C_UTF16String_ToUTF8(const C_UTF16String* s, RValue* result, int32_t first, int32_t count)
{
    // The range is clamped to [0, s->count]. The sum is taken in 64 bits so first + count cannot
    // overflow, and an inverted range yields an empty string.
    int32_t begin = first < 0 ? 0 : first;
    int64_t end64 = int64_t(first) + int64_t(count);
    int32_t end = end64 > s->count ? s->count : int32_t(end64 < 0 ? 0 : end64);
    if (end < begin) end = begin;
    // A unit alone needs at most three bytes, and a pair needs four bytes for two units, so three
    // per unit plus the terminator always fits.
    char* text = static_cast<char*>(MEM_ALLOC(size_t(end - begin) * 3 + 1, false));
    char* o = text;
    for (int32_t i = begin; i < end;) {
        uint32_t u = s->units[i];
        if (IsHigh(u)) {
            // A high surrogate at the range end cannot pair, so its own three-byte form is
            // written; this is what a one-unit read of a pair's first half yields.
            if (i + 1 == end) {
                o += JS_UTF8_Put(o, u);
                ++i;
            } else if (IsLow(s->units[i + 1])) {
                // Inverse of the split in FromUTF8: D83D DE00 gives (0x3D << 10) + 0x10000 + 0x200
                // = 0x1F600.
                uint32_t c = ((u - 0xD800) << 10) + 0x10000 + (uint32_t(s->units[i + 1]) - 0xDC00);
                o += JS_UTF8_Put(o, c);
                i += 2;
            } else {
                ++i;  // dropped; the next unit is written in its turn
            }
            continue;
        }
        // Units after a zero are ignored even when they lie inside the range.
        if (u == 0) break;  // a string ends at U+0000
        o += JS_UTF8_Put(o, u);
        ++i;
    }
    *o = '\0';
    // The byte length is passed explicitly. `text` is a temporary buffer that is freed right
    // after.
    RValue_SetStringLength(result, text, size_t(o - text));
    MEM_FREE(text);
}

// --- String objects --------------------------------------------------------------------------------------------

C_UTF16String* JS_String_UTF16Of(QKObjectBase* object)
{
    // The copy sits under a hidden own entry as a pointer value; a missing entry or any other kind
    // yields null.
    RValue* v = JS_OwnValue(object, JS_PRIMITIVE_VALUE_UTF16);
    if (!v || JS_Kind(v) != VALUE_PTR) return nullptr;
    return static_cast<C_UTF16String*>(v->pOwned);
}

void JS_String_Construct(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue text = RValue_MakeUndefined();
    if (argc > 0) {
        // A conversion that threw leaves the pending throw in place and returns without touching
        // result; one that only failed raises the TypeError here.
        int code = JS_ToString(&text, &args[0]);
        if (code == JS_CONVERT_THREW) return;
        if (code != JS_CONVERT_OK) {
            JS_ThrowTypeError("Could not convert argument to a string in new String");
            return;
        }
    } else {
        RValue_SetString(&text, "");
    }

    RValue made = RValue_MakeUndefined();
    QKObjectBase* o = JS_MakeOrdinaryObject(&made);
    // Internal properties: the class name that String.prototype.toString checks, the prototype,
    // extensibility, and the own-property lookup that serves index names.
    JS_SetOwnString(o, JS_CLASS, "String");
    JS_SetOwnObject(o, JS_PROTOTYPE, g_JSBuiltins.stringPrototype);
    JS_SetOwnReal(o, JS_EXTENSIBLE, 1.0);
    JS_SetOwnPointer(o, JS_GET_OWN_PROPERTY, JS_RoutinePointer(&JS_String_GetOwnProperty));
    JS_SetOwn(o, JS_PRIMITIVE_VALUE, &text);

    // The UTF-16 copy is built from the converted text, not from the raw argument, and is marked
    // owned by the value that holds it.
    C_UTF16String* units = new C_UTF16String();
    C_UTF16String_FromUTF8(units, JS_TextOf(&text));
    RValue owned = RValue_MakePtr(units);
    owned.flags = RVALUE_FLAG_OWNED;
    RValue* slot = JS_AddEntry(o, JS_PRIMITIVE_VALUE_UTF16.text);
    *slot = owned;

    // One property per unit, so that the indexes are enumerated; their
    // values come from JS_String_GetOwnProperty.
    char name[16];
    // For "ab" this adds entries "0" and "1" that carry only attribute flags, so the lookup sees
    // them unset and computes the unit.
    for (int32_t i = 0; i < units->count; ++i) {
        snprintf(name, sizeof name, "%d", i);
        RValue* v = JS_AddEntry(o, name);
        v->flags = JS_ALL_ATTRIBUTES;
    }
    // length counts UTF-16 units, so a single code point above U+FFFF gives length 2.
    JS_SetOwnReal(o, JS_LENGTH, double(units->count));
    RValue_Release(&text);
    // The earlier content of result is released before the new object is moved in.
    RValue_Release(result);
    RValue_Move(result, &made);
}

void JS_String_GetOwnProperty(QKObjectBase* object, RValue* result, const char* name)
{
    // An unset result means the object has no such own property.
    JS_SetUnset(result);
    if (!object || !name) return;
    // An own entry that holds a value wins over the index rule; the unset index entries fall
    // through to the steps below.
    if (RVariable* r = JS_FindOwnEntry(object, name)) {
        if (JS_IsSet(&r->m_value)) {
            RValue_Copy(result, &r->m_value);
            return;
        }
    }
    int32_t slot = JS_SlotIndexOf(object, name);
    if (slot >= 0) {
        RValue* v = object->GetVarRefDirect(slot);
        if (JS_IsSet(v)) {
            RValue_Copy(result, v);
            return;
        }
    }

    // A canonical index name: the decimal text of its own absolute value.
    RValue nameValue = RValue_MakeUndefined();
    RValue_SetString(&nameValue, name);
    // Only canonical names pass the comparison: "1" does, but "01", "1.0" and "-1" do not. "NaN"
    // and "Infinity" pass, then fail the length test.
    double k = std::fabs(JS_ToInteger(&nameValue));
    RValue_Release(&nameValue);
    char text[40];
    JS_NumberToString(k, text);
    // A non-canonical name returns with result still unset.
    if (strcmp(text, name) != 0) return;

    C_UTF16String* units = JS_String_UTF16Of(object);
    // A canonical name at or past the length gives undefined rather than unset; one below the
    // length reads a single unit.
    if (units && k < double(units->count)) {
        C_UTF16String_ToUTF8(units, result, int32_t(k), 1);
        // An index value is only enumerable, neither writable nor configurable.
        result->flags = JS_ENUMERABLE;
    } else {
        *result = RValue_MakeUndefined();
    }
}
