/*
 * Parses JSON text into a tree of zero-filled Json records. Json_CreateWithLength starts
 * Parser::Value, which hands each value to String, Number, Array or Object; each returns the
 * position just after what it read, or null on failure. Every read is bounded by Parser::end, so
 * bytes past a zero byte or the given length are never touched, and nesting is counted in depth. A
 * syntax failure stores its position in the shared g_error, which each create call clears first;
 * an allocation failure returns null without setting it. Lookups walk a node's child list and
 * return the first match.
 */
#include "Files/Skeleton/Json.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/RValue_Convert.h"
#include "Files/Skeleton/Runtime.h"

namespace {

// Shared by every parse and overwritten by each create call; it points into that call's text, so
// it means something only while that text still exists.
const char* g_error = nullptr;

// Hexadecimal digits among the (at most) four bytes at p, up to the first
// byte that is not one; no digit reads 0.
unsigned ReadHex4(const char* p, const char* end)
{
    unsigned value = 0;
    for (int i = 0; i < 4 && p + i < end; ++i) {
        char c = p[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else break;
        // For "00e9" the digits 0, 0, 14 and 9 give 0xE9 (233); for "4g" reading stops at g and
        // gives 4, yet the caller still skips four bytes.
        value = value * 16 + digit;
    }
    return value;
}

// Moves p ahead n bytes but never past end: with two bytes left and n of 4, the result is end.
const char* Advance(const char* p, const char* end, size_t n) { return size_t(end - p) < n ? end : p + n; }

// Appends code point cp as UTF-8 at out (when out is not null); the number
// of bytes.
size_t PutUtf8(char* out, unsigned cp)
{
    unsigned char bytes[4];
    size_t n;
    if (cp < 0x80) {
        bytes[0] = static_cast<unsigned char>(cp);
        n = 1;
    } else if (cp < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    if (out) std::memcpy(out, bytes, n);
    return n;
}

// Decodes the string body at p (just after the opening quote) up to the
// closing quote or the end of the text, writing to out when it is not null.
// The length of the decoded text; *after is the position after the string.
// Run once to size the copy and once to fill it, so the two always agree.
size_t DecodeString(const char* p, const char* end, char* out, const char** after)
{
    size_t n = 0;
    // put advances n whether or not it writes, which is how the pass with a null out measures the
    // length.
    auto put = [&](char c) {
        if (out) out[n] = c;
        ++n;
    };
    while (p < end && *p != '"') {
        if (*p != '\\') {
            put(*p++);
            continue;
        }
        // A backslash with nothing after it ends the string.
        if (p + 1 >= end) {
            p = end;
            break;
        }
        char c = p[1];
        p += 2;
        switch (c) {
        case 'b': put('\b'); break;
        case 'f': put('\f'); break;
        case 'n': put('\n'); break;
        case 'r': put('\r'); break;
        case 't': put('\t'); break;
        case 'u': {
            // A UTF-16 unit; the four bytes after the "u" are skipped
            // whatever they are.
            unsigned unit = ReadHex4(p, end);
            p = Advance(p, end, 4);
            if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) break;  // a lone second half
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (end - p < 2 || p[0] != '\\' || p[1] != 'u') break;
                unsigned second = ReadHex4(p + 2, end);
                p = Advance(p + 2, end, 4);
                if (second >= 0xDC00 && second <= 0xDFFF)
                    n += PutUtf8(out ? out + n : nullptr, 0x10000 + ((unit & 0x3FF) << 10) + (second & 0x3FF));
                break;
            }
            n += PutUtf8(out ? out + n : nullptr, unit);
            break;
        }
        // An escaped quote, backslash, slash or any other byte stands for itself.
        default: put(c); break;
        }
    }
    // An unterminated string is accepted: it ends with the text.
    *after = p < end ? p + 1 : end;
    return n;
}

// depth counts the arrays and objects open around the value being read; Value restores it after
// each one, whether that one parsed or not.
struct Parser {
    const char* end;  // the first zero byte or the end of the given length
    int depth = 0;

    // Past end it answers '\0', which no expected character equals, so each check fails at the end
    // instead of reading beyond it.
    char At(const char* p) const { return p < end ? *p : '\0'; }

    // Every byte from 1 through 32 counts as space, all control characters included, not only the
    // four JSON allows.
    const char* SkipSpace(const char* p) const
    {
        while (p < end && static_cast<unsigned char>(*p) >= 1 && static_cast<unsigned char>(*p) <= 32) ++p;
        return p;
    }

    static const char* Fail(const char* p)
    {
        g_error = p;
        return nullptr;
    }

    // p is at the word's first letter, already matched by Value; the check needs more than
    // strlen(rest) bytes from p, so "true" needs four, and the byte after the word is not looked
    // at.
    bool Word(const char* p, const char* rest) const
    {
        size_t n = std::strlen(rest);
        return size_t(end - p) > n && std::memcmp(p + 1, rest, n) == 0;
    }

    const char* String(Json* node, const char* p)
    {
        if (At(p) != '"') return Fail(p);
        const char* after;
        // The first pass only measures, so the block is exactly the decoded length plus the
        // terminator.
        size_t length = DecodeString(p + 1, end, nullptr, &after);
        char* text = RUNTIME_MALLOC(char, length + 1);
        if (!text) return nullptr;
        DecodeString(p + 1, end, text, &after);
        text[length] = '\0';
        node->type = JSON_STRING;
        node->valueString = text;
        return after;
    }

    const char* Number(Json* node, const char* p)
    {
        // strtof needs a terminated text: copy the run of bytes a float can
        // be written with (decimal, hexadecimal, inf and nan forms).
        const char* q = p;
        // The run is wider than a number so that strtof decides where it ends: for "1.5," the run
        // is "1.5" and p + 3 is returned; for "0x10" the hexadecimal value 16 is read.
        while (q < end && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '.' || *q == '+' || *q == '-' ||
                           *q == '(' || *q == ')' || *q == '_'))
            ++q;
        std::string run(p, q);
        char* stop = nullptr;
        float value = std::strtof(run.c_str(), &stop);
        // When nothing converts, as for a lone "-", the failure is placed at the number's first
        // byte.
        if (stop == run.c_str()) return Fail(p);
        node->type = JSON_NUMBER;
        node->valueFloat = value;
        node->valueInt = Real_TruncInt32(double(value));
        return p + (stop - run.c_str());
    }

    const char* Array(Json* node, const char* p)
    {
        node->type = JSON_ARRAY;
        p = SkipSpace(p + 1);
        if (At(p) == ']') return p + 1;
        Json* child = RUNTIME_NEW(Json);
        if (!child) return nullptr;
        // Each element is linked in before it is parsed, so after a failure the partial tree is
        // still reachable from the root and released with it.
        node->child = child;
        for (;;) {
            p = Value(child, SkipSpace(p));
            if (!p) return nullptr;
            p = SkipSpace(p);
            ++node->size;
            if (At(p) != ',') break;
            Json* next = RUNTIME_NEW(Json);
            if (!next) return nullptr;
            child->next = next;
            child = next;
            p = SkipSpace(p + 1);
        }
        // A trailing comma fails earlier, when Value meets the bracket; this catches an element
        // followed by anything other than a comma or a closing bracket.
        if (At(p) != ']') return Fail(p);
        return p + 1;
    }

    const char* Object(Json* node, const char* p)
    {
        node->type = JSON_OBJECT;
        p = SkipSpace(p + 1);
        if (At(p) == '}') return p + 1;
        Json* child = nullptr;
        for (;;) {
            Json* member = RUNTIME_NEW(Json);
            if (!member) return nullptr;
            if (child) child->next = member;
            else node->child = member;
            child = member;
            // The name is read as a string value, then moved to name, leaving valueString null for
            // Value; a value that is not a string keeps it null.
            p = String(child, SkipSpace(p));
            if (!p) return nullptr;
            p = SkipSpace(p);
            child->name = child->valueString;
            child->valueString = nullptr;
            if (At(p) != ':') return Fail(p);
            p = Value(child, SkipSpace(p + 1));
            if (!p) return nullptr;
            p = SkipSpace(p);
            // Repeated names are all kept in text order; Json_GetItem returns the first.
            ++node->size;
            if (At(p) != ',') break;
            ++p;
        }
        if (At(p) != '}') return Fail(p);
        return p + 1;
    }

    const char* Value(Json* node, const char* p)
    {
        char c = At(p);
        switch (c) {
        case '"': return String(node, p);
        case 't':
            if (!Word(p, "rue")) return Fail(p);
            node->type = JSON_TRUE;
            node->valueInt = 1;
            return p + 4;
        case 'f':
            if (!Word(p, "alse")) return Fail(p);
            node->type = JSON_FALSE;
            return p + 5;
        case 'n':
            if (!Word(p, "ull")) return Fail(p);
            node->type = JSON_NULL;
            return p + 4;
        case '[':
        case '{': {
            // Nesting is bounded so that deep text cannot exhaust the stack.
            if (depth >= JSON_MAX_DEPTH) return Fail(p);
            ++depth;
            const char* after = c == '[' ? Array(node, p) : Object(node, p);
            --depth;
            return after;
        }
        default:
            // A number may start only with a minus sign or a digit, so "+1" and ".5" fail here
            // though strtof would read them.
            if (c == '-' || (c >= '0' && c <= '9')) return Number(node, p);
            return Fail(p);
        }
    }
};

}  // namespace

Json* Json_CreateWithLength(const char* text, int length)
{
    g_error = nullptr;
    if (!text) return nullptr;
    if (length < 0) length = 0;
    // The parse ends at the first zero byte inside length, or at length when there is none.
    const char* zero = static_cast<const char*>(std::memchr(text, '\0', size_t(length)));
    Parser parser{zero ? zero : text + length};
    Json* root = RUNTIME_NEW(Json);
    if (!root) return nullptr;
    // Only the first value is read, and text after it, valid or not, is ignored; after a failure
    // the partial tree is released.
    if (!parser.Value(root, parser.SkipSpace(text))) {
        Json_Dispose(root);
        return nullptr;
    }
    return root;
}

Json* Json_Create(const char* text)
{
    if (!text) {
        g_error = nullptr;
        return nullptr;
    }
    size_t length = std::strlen(text);
    return Json_CreateWithLength(text, length > 0x7FFFFFFF ? 0x7FFFFFFF : int(length));
}

void Json_Dispose(Json* node)
{
    // Siblings are walked in a loop and children by recursion, so the recursion goes only as deep
    // as the nesting, which parsing keeps within JSON_MAX_DEPTH.
    while (node) {
        Json* next = node->next;
        Json_Dispose(node->child);
        Runtime_Free(node->valueString);
        Runtime_Free(node->name);
        Runtime_Free(node);
        node = next;
    }
}

const char* Json_GetError() { return g_error; }

Json* Json_GetItem(const Json* object, const char* name)
{
    if (!object) return nullptr;
    // A linear walk; in an array no child has a name, so a null name returns its first element.
    for (Json* child = object->child; child; child = child->next) {
        if (!name) {
            if (!child->name) return child;
        } else if (child->name && strcasecmp(child->name, name) == 0) {
            return child;
        }
    }
    return nullptr;
}

const char* Json_GetString(const Json* object, const char* name, const char* defaultValue)
{
    const Json* item = Json_GetItem(object, name);
    // A member of another type yields its zero-filled field: on a number this gives null,
    // Json_GetFloat on true gives 0 while Json_GetInt gives 1.
    return item ? item->valueString : defaultValue;
}

float Json_GetFloat(const Json* object, const char* name, float defaultValue)
{
    const Json* item = Json_GetItem(object, name);
    return item ? item->valueFloat : defaultValue;
}

int Json_GetInt(const Json* object, const char* name, int defaultValue)
{
    const Json* item = Json_GetItem(object, name);
    return item ? item->valueInt : defaultValue;
}
