/*
 * Implements String called as a function, String.fromCharCode and the String.prototype methods
 * over the UTF-8 text of script values. Most methods first convert their this object with
 * ThisText, and their arguments with ToText or Position. When a conversion throws, the method
 * returns at once and leaves result untouched. Index-based methods turn the text into UTF-16
 * units, through UnitAt, Units or Range, and hand unit ranges to C_UTF16String_ToUTF8. replace,
 * split, concat and trim work on bytes and code points directly.
 */
#include "Files/Javascript/JS_StringMethods.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_String.h"
#include "Files/Javascript/JS_Unicode.h"
#include "Platform/MemoryManager.h"

namespace {

// The string conversion of a value into `out`; false when it threw or
// failed (after the TypeError "NoMessage").
bool ToText(const RValue* value, RValue* out)
{
    // JS_CONVERT_THREW leaves the pending throw alone; only a plain failure, such as an object
    // value, raises the TypeError here.
    int code = JS_ToString(out, value);
    if (code == JS_CONVERT_FAILED) JS_ThrowTypeError("NoMessage");
    return code == JS_CONVERT_OK;
}

// The this object as a string.
bool ThisText(CInstance* self, RValue* out)
{
    // A self that is not an object converts as undefined, so the method works on the text
    // "undefined".
    QKObjectBase* o = JS_AsObject(self);
    RValue value = o ? JS_MakeObjectValue(o) : RValue_MakeUndefined();
    return ToText(&value, out);
}

// The position conversion of an argument (NaN 0, infinities kept, other
// values truncated toward zero); false when it threw.
bool Position(const RValue* value, double* out)
{
    *out = JS_ToInteger(value);
    // JS_ToInteger reports no status code, so a throw during it is detected through the unwinding
    // state.
    return !JS_Unwinding();
}

void SetText(RValue* result, const std::string& text) { RValue_SetStringLength(result, text.data(), text.size()); }

// The UTF-16 units of a text, freed with it.
struct Units {
    C_UTF16String s;
    // The C_UTF16String member frees the units when the Units value goes out of scope.
    explicit Units(const char* text) { C_UTF16String_FromUTF8(&s, text); }
    int32_t count() const { return s.count; }
    uint16_t operator[](int32_t i) const { return s.units[i]; }
};

// The UTF-16 unit at `index` of the text, found by walking its code points;
// 0 (no unit) for a negative index or one at or past the end.
uint32_t UnitAt(const char* text, double index)
{
    // The negated comparison also rejects NaN.
    if (!(index >= 0)) return 0;
    double at = 0;
    for (const char* p = text;;) {
        uint32_t c = JS_UTF8_Next(&p);
        if (c == 0) return 0;
        // A code point above U+FFFF occupies two positions: for "a" followed by U+1F600, index 1
        // gives D83D and index 2 gives DE00.
        if (c > 0xFFFF) {
            if (at == index) return 0xD800 | (((c - 0x10000) >> 10) & 0x3FF);
            if (at + 1 == index) return 0xDC00 | (c & 0x3FF);
            at += 2;
        } else {
            if (at == index) return c;
            at += 1;
        }
        // Stops early once the walk has moved past the index.
        if (at > index) return 0;
    }
}

// The this string's units with the start and end positions of slice and
// substring (the end is the length when absent or undefined).
struct Range {
    C_UTF16String units;
    double length = 0, start = 0, end = 0;

    // False when a conversion threw.
    bool Read(CInstance* self, int argc, RValue* args)
    {
        JSScopedValue s;
        // Conversions run in order (this, then start, then end), and the first one that throws
        // stops the rest.
        if (!ThisText(self, &s.v) || !Position(JS_ArgumentAt(argc, args, 0), &start)) return false;
        C_UTF16String_FromUTF8(&units, JS_TextOf(&s.v));
        // The length and the default end are counted in UTF-16 units.
        end = length = units.count;
        return argc < 2 || JS_Kind(&args[1]) == VALUE_UNDEFINED || Position(&args[1], &end);
    }
};

// The first index at or after `start` where all units of `search` match
// within `s`, or -1.
int32_t FindUnits(const Units& s, const Units& search, int32_t start)
{
    // Each start position compares units until a mismatch. A start past the last possible fit
    // returns -1 without comparing; an empty search is handled by the callers.
    for (int32_t i = start; i + search.count() <= s.count(); ++i) {
        int32_t k = 0;
        while (k < search.count() && s[i + k] == search[k]) ++k;
        if (k == search.count()) return i;
    }
    return -1;
}

// The text with every code point replaced by its simple case mapping.
void MapCase(RValue* result, CInstance* self, uint32_t (*map)(uint32_t))
{
    JSScopedValue s;
    if (!ThisText(self, &s.v)) return;
    const char* text = JS_TextOf(&s.v);
    std::string out;
    out.reserve(strlen(text) + 8);
    char bytes[4];
    for (const char* p = text;;) {
        uint32_t c = JS_UTF8_Next(&p);
        if (c == 0) break;
        // Each code point is mapped on its own, so the output has as many code points as the
        // input, though its byte length may change.
        out.append(bytes, size_t(JS_UTF8_Put(bytes, map(c))));
    }
    SetText(result, out);
}

// Appends R with its dollar patterns expanded ("$$", "$&", "$`", "$'").
void ExpandReplacement(std::string* out, const char* r, const std::string& s, size_t at, size_t matchLength)
{
    for (const char* p = r; *p; ++p) {
        // A dollar sign at the end of R, or followed by any other character, is copied literally,
        // so "$1" stays "$1".
        if (*p != '$' || p[1] == '\0') {
            out->push_back(*p);
            continue;
        }
        switch (p[1]) {
        case '$':
            out->push_back('$');
            break;
        case '&':
            // s, at and matchLength are byte offsets into the this text; for "abc" with "b"
            // matched at 1, "$`" gives "a" and "$'" gives "c".
            out->append(s, at, matchLength);
            break;
        case '`':
            out->append(s, 0, at);
            break;
        case '\'':
            out->append(s, at + matchLength, std::string::npos);
            break;
        default:
            out->push_back('$');
            out->push_back(p[1]);
            break;
        }
        // Skips the pattern character consumed together with the dollar sign.
        ++p;
    }
}

}  // namespace

void JS_String_Call(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // No argument, or an unset first argument, gives the empty string.
    if (argc < 1 || JS_IsUnset(&args[0])) {
        RValue_SetString(result, "");
        return;
    }
    JSScopedValue s;
    if (ToText(&args[0], &s.v)) RValue_Assign(result, &s.v);
}

void JS_String_FromCharCode(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    C_UTF16String units;
    // Space for one unit per argument is allocated up front, while count grows only as each
    // argument converts, so an early return leaves the destructor to free a partly filled buffer.
    if (argc > 0) units.units = static_cast<uint16_t*>(MEM_ALLOC(sizeof(uint16_t) * size_t(argc), true));
    for (int i = 0; i < argc; ++i) {
        RValue n = RValue_MakeReal(0);
        int code = JS_ToNumber(&n, &args[i]);
        double d = JS_Kind(&n) == VALUE_REAL ? std::trunc(n.val) : 0;
        RValue_Release(&n);
        if (code != JS_CONVERT_OK) {
            if (code == JS_CONVERT_FAILED) JS_ThrowTypeError("NoMessage");
            return;
        }
        // Reduced modulo 2^16: 65601 gives 65, -1 gives 65535, and NaN and infinities give 0.
        double unit = std::isfinite(d) ? std::fmod(d, 65536.0) : 0;
        if (unit < 0) unit += 65536.0;
        units.units[units.count++] = uint16_t(unit);
    }
    // A unit 0 ends the text.
    C_UTF16String_ToUTF8(&units, result, 0, units.count);
}

void JS_String_Prototype_ToString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = JS_AsObject(self);
    // Only an object whose class is "String" qualifies; any other this throws a TypeError.
    RValue* v = o && JS_ClassIs(o, "String") ? JS_OwnValue(o, JS_PRIMITIVE_VALUE) : nullptr;
    if (!v) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue copy;
    RValue_Copy(&copy, v);
    // Flags are cleared so the returned copy does not carry the attributes of the internal slot.
    copy.flags = 0;
    RValue_Release(result);
    RValue_Move(result, &copy);
}

void JS_String_Prototype_CharAt(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSScopedValue s;
    double pos;
    if (!ThisText(self, &s.v) || !Position(JS_ArgumentAt(argc, args, 0), &pos)) return;
    uint32_t unit = UnitAt(JS_TextOf(&s.v), pos);
    char bytes[4];
    // UnitAt's 0 past the end gives the empty string, and a lone surrogate unit is written in its
    // three-byte form.
    RValue_SetStringLength(result, bytes, unit ? size_t(JS_UTF8_Put(bytes, unit)) : 0);
}

void JS_String_Prototype_CharCodeAt(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSScopedValue s;
    double pos;
    if (!ThisText(self, &s.v) || !Position(JS_ArgumentAt(argc, args, 0), &pos)) return;
    // An out-of-range position gives 0.
    RValue_SetReal(result, double(UnitAt(JS_TextOf(&s.v), pos)));
}

void JS_String_Prototype_Concat(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSScopedValue s;
    if (!ThisText(self, &s.v)) return;
    std::string text = JS_TextOf(&s.v);
    for (int i = 0; i < argc; ++i) {
        JSScopedValue piece;
        if (!ToText(&args[i], &piece.v)) return;
        text += JS_TextOf(&piece.v);
    }
    SetText(result, text);
}

void JS_String_Prototype_IndexOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSScopedValue s, search;
    if (!ThisText(self, &s.v) || !ToText(JS_ArgumentAt(argc, args, 0), &search.v)) return;
    double start = 0;
    if (argc >= 2 && !Position(&args[1], &start)) return;
    Units units(JS_TextOf(&s.v)), wanted(JS_TextOf(&search.v));
    // The start is clamped to [0, length], and an empty search returns the clamped start:
    // "abc".indexOf("", 5) gives 3.
    start = std::fmin(std::fmax(start, 0.0), double(units.count()));
    int32_t from = int32_t(start);
    RValue_SetReal(result, wanted.count() == 0 ? double(from) : double(FindUnits(units, wanted, from)));
}

void JS_String_Prototype_LastIndexOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSScopedValue s, search;
    if (!ThisText(self, &s.v) || !ToText(JS_ArgumentAt(argc, args, 0), &search.v)) return;
    Units units(JS_TextOf(&s.v)), wanted(JS_TextOf(&search.v));
    // The start defaults to the length and is then capped at length minus search length; for
    // "abcabc" and "bc" the scan starts at 4 and matches there.
    double start = units.count();
    if (argc >= 2 && !Position(&args[1], &start)) return;
    start = std::fmin(start, double(units.count() - wanted.count()));
    // A search longer than the text, or a negative start, gives -1.
    if (start < 0) {
        RValue_SetReal(result, -1);
        return;
    }
    int32_t i = int32_t(start);
    // An empty search returns the capped start unchanged; with no match the loop ends with i at
    // -1.
    if (wanted.count() > 0) {
        for (; i >= 0; --i) {
            int32_t k = 0;
            while (k < wanted.count() && units[i + k] == wanted[k]) ++k;
            if (k == wanted.count()) break;
        }
    }
    RValue_SetReal(result, double(i));
}

void JS_String_Prototype_LocaleCompare(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSScopedValue s, that;
    if (!ThisText(self, &s.v) || !ToText(JS_ArgumentAt(argc, args, 0), &that.v)) return;
    // Plain byte order of the UTF-8 texts. Only the sign is meaningful, and the magnitude is
    // whatever strcmp returns.
    RValue_SetReal(result, double(strcmp(JS_TextOf(&s.v), JS_TextOf(&that.v))));
}

void JS_String_Prototype_Replace(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSScopedValue thisText, pattern;
    if (!ThisText(self, &thisText.v) || !ToText(JS_ArgumentAt(argc, args, 0), &pattern.v)) return;
    const std::string s = JS_TextOf(&thisText.v);
    const char* p = JS_TextOf(&pattern.v);
    // Only the first occurrence is replaced, and an empty pattern matches at byte 0.
    size_t at = s.find(p);
    if (at == std::string::npos) {
        RValue_Assign(result, &thisText.v);
        return;
    }
    size_t matchLength = strlen(p);
    std::string out(s, 0, at);
    const RValue* replaceValue = JS_ArgumentAt(argc, args, 1);
    if (JS_IsCallable(replaceValue)) {
        // The replacer receives the matched text, its byte offset and the whole this text, and is
        // called with this as its this value.
        RValue callArgs[3] = {RValue_MakeUndefined(), RValue_MakeReal(double(at)), RValue_MakeUndefined()};
        RValue_SetStringLength(&callArgs[0], s.data() + at, matchLength);
        RValue_Copy(&callArgs[2], &thisText.v);
        JSScopedValue r, text;
        int code = JS_Call(JS_AsObject(self), &r.v, JS_ObjectOf(replaceValue), 3, callArgs);
        // The arguments are released before the outcome is checked, so they are freed on the
        // throwing path too.
        for (RValue& a : callArgs) RValue_Release(&a);
        if (code == JS_CALL_THREW || !ToText(&r.v, &text.v)) return;
        out += JS_TextOf(&text.v);
    } else {
        JSScopedValue r;
        if (!ToText(replaceValue, &r.v)) return;
        ExpandReplacement(&out, JS_TextOf(&r.v), s, at, matchLength);
    }
    // The text after the match is appended in both branches.
    out.append(s, at + matchLength, std::string::npos);
    SetText(result, out);
}

void JS_String_Prototype_Slice(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Range r;
    if (!r.Read(self, argc, args)) return;
    // Negative positions count back from the end: for length 5, -2 becomes 3 and -9 becomes 0.
    // Positive positions are capped at the length.
    auto clamp = [&r](double v) { return v < 0 ? std::fmax(r.length + v, 0.0) : std::fmin(v, r.length); };
    int32_t from = int32_t(clamp(r.start)), to = int32_t(clamp(r.end));
    // An end at or before the start gives an empty string.
    C_UTF16String_ToUTF8(&r.units, result, from, to > from ? to - from : 0);
}

void JS_String_Prototype_Substring(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Range r;
    if (!r.Read(self, argc, args)) return;
    // Both positions are clamped to [0, length] and swapped if reversed, so substring(4, 1) equals
    // substring(1, 4).
    int32_t a = int32_t(std::fmin(std::fmax(r.start, 0.0), r.length));
    int32_t b = int32_t(std::fmin(std::fmax(r.end, 0.0), r.length));
    if (b < a) std::swap(a, b);
    C_UTF16String_ToUTF8(&r.units, result, a, b - a);
}

void JS_String_Prototype_Split(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSScopedValue thisText;
    if (!ThisText(self, &thisText.v)) return;
    // Without a limit argument the limit is the largest uint32.
    uint32_t limit = 4294967295u;
    if (argc >= 2) {
        RValue n = RValue_MakeReal(0);
        int code = JS_ToUint32(&n, &args[1]);
        // If the conversion fails without throwing, n keeps its initial 0 and the limit is 0. A
        // limit of 0 also skips converting the separator.
        limit = JS_Kind(&n) == VALUE_REAL ? uint32_t(n.val) : 0;
        RValue_Release(&n);
        if (code == JS_CONVERT_THREW) return;
    }
    JSScopedValue separator;
    if (argc >= 1 && limit != 0 && !ToText(&args[0], &separator.v)) return;

    JSScopedValue made;
    QKObjectBase* store = JS_Array_Create(&made.v, 0);
    if (!store) return;
    uint32_t count = 0;
    JSScopedValue piece;
    // Each piece goes to the next array index, and count doubles as the number of pieces for the
    // limit test.
    auto add = [&](const char* bytes, size_t length) {
        RValue_SetStringLength(&piece.v, bytes, length);
        JS_Array_WriteElement(store, count++, &piece.v);
    };
    const char* s = JS_TextOf(&thisText.v);
    const size_t n = strlen(s);
    if (limit == 0) {
        // an empty array
    } else if (argc < 1) {
        add(s, n);
    } else {
        const char* r = JS_TextOf(&separator.v);
        const size_t rLength = strlen(r);
        // An empty text gives [""] for a nonempty separator and [] for an empty one.
        if (n == 0) {
            if (rLength > 0) add(s, 0);
        } else {
            size_t p = 0;
            bool full = false;
            for (size_t q = 0; q < n && !full;) {
                // Bytes are compared. An empty separator therefore makes one-byte pieces: "abc"
                // split by "" gives "a", "b" and "c", the last added after the loop.
                if (q + rLength > n || memcmp(s + q, r, rLength) != 0) {
                    ++q;
                    continue;
                }
                size_t end = q + rLength;
                if (end == p) {  // an empty separator at the start of the piece
                    ++q;
                    continue;
                }
                add(s + p, q - p);
                // Reaching the limit stops the loop and drops the tail: "a,b,c" with limit 2 gives
                // "a" and "b".
                full = count == limit;
                p = q = end;
            }
            if (!full) add(s + p, n - p);
        }
    }
    RValue_Release(result);
    RValue_Move(result, &made.v);
}

void JS_String_Prototype_ToLowerCase(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    MapCase(result, self, Unicode_ToLower);
}

void JS_String_Prototype_ToUpperCase(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    MapCase(result, self, Unicode_ToUpper);
}

void JS_String_Prototype_Trim(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    JSScopedValue s;
    if (!ThisText(self, &s.v)) return;
    const char* text = JS_TextOf(&s.v);
    const char* first = nullptr;  // the first character that is not white space
    const char* end = text;       // just past the last such character
    for (const char* p = text;;) {
        const char* at = p;
        uint32_t c = JS_UTF8_Next(&p);
        if (c == 0) break;
        // Spaces are skipped everywhere, but end moves past every other character, so inner white
        // space stays inside [first, end).
        if (JS_IsWhiteSpace(c)) continue;
        if (!first) first = at;
        end = p;
    }
    // Empty or all-white-space text gives the empty string.
    RValue_SetStringLength(result, first ? first : text, first ? size_t(end - first) : 0);
}
