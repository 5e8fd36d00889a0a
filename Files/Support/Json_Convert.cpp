/*
 * Turns maps, lists and single values into a json-c tree and that tree into text, and builds new
 * containers from parsed text. Encoding runs from DsMap_ToJsonText through Json_FromValue, which
 * follows marked ids into the pools, to Json_PrintText. Decoding runs from Json_Decode or
 * DsMap_FromJsonText through Json_Parse to Json_FillMap, which recurses with Json_FillList through
 * DecodeInto. The tree is only an intermediate: the function that asked for it releases the root
 * with json_object_put, and the members go with it. A null json_object pointer stands for JSON
 * null throughout, so it is an ordinary member or element.
 */
#include "Files/Support/Json_Convert.h"

#include <json-c/json.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

namespace {

// The containers on the path of the conversion under way: one met again is
// a cycle, which converts to null instead of recursing for ever.
struct ConvertPath {
    // Acts as a stack: a container is pushed before its contents are converted and popped after,
    // so the size is also the current nesting depth.
    std::vector<const void*> items;
    bool Holds(const void* p) const
    {
        for (const void* q : items)
            if (q == p) return true;
        return false;
    }
};

// Declared ahead because FromMap and FromList call it for their contents and it calls them for
// marked values.
json_object* FromValue(const RValue* value, ConvertPath& path);

// The member name of a map key: a string's text, or the decimal digits of a
// number truncated to 32 bits; false for a key of another kind.
bool KeyText(const RValue* key, std::string& out)
{
    char digits[32];
    // The whole kind word is compared, so a key that carries a mark falls to the default and is
    // refused.
    switch (key->kind) {
    case VALUE_STRING:
        out = key->pRefString && key->pRefString->m_pString ? key->pRefString->m_pString : "";
        return true;
    case VALUE_REAL:
    case VALUE_BOOL:
        snprintf(digits, sizeof digits, "%d", Real_TruncInt32(key->val));
        break;
    case VALUE_INT32:
        snprintf(digits, sizeof digits, "%d", key->v32);
        break;
    case VALUE_INT64:
        snprintf(digits, sizeof digits, "%lld", static_cast<long long>(key->v64));
        break;
    default:
        return false;
    }
    out = digits;
    return true;
}

// Builds the object in the map's own node order. Different keys can give the same name: the reals
// 1 and 1.7 and the string "1" all become "1", and the one walked last wins.
json_object* FromMap(const CDS_Map* map, ConvertPath& path)
{
    json_object* object = json_object_new_object();
    path.items.push_back(map);
    std::string name;
    for (CDS_MapNode* node = map->FirstNode(); node; node = map->NextNode(node)) {
        // An entry whose key has no text form is left out of the object altogether.
        if (!KeyText(&node->m_key, name)) continue;
        // A name already present is replaced and moves to the end.
        if (json_object_object_get_ex(object, name.c_str(), nullptr)) json_object_object_del(object, name.c_str());
        // The object takes over the reference to the new member, so nothing is released here.
        json_object_object_add(object, name.c_str(), FromValue(&node->m_value, path));
    }
    // Popping lets a container that is held twice side by side be written out both times; only one
    // that is still open further up counts as a cycle.
    path.items.pop_back();
    return object;
}

json_object* FromList(CDS_List* list, ConvertPath& path)
{
    json_object* array = json_object_new_array();
    path.items.push_back(list);
    for (int i = 0; i < list->Size(); ++i) json_object_array_add(array, FromValue(list->GetItem(i), path));
    path.items.pop_back();
    return array;
}

json_object* FromValue(const RValue* value, ConvertPath& path)
{
    // Bounds the recursion. With DS_MAX_NESTING containers open, whatever comes next turns into
    // null, a plain number included.
    if (path.items.size() >= size_t(DS_MAX_NESTING)) return nullptr;
    // Bits above the low 24 mean a mark, or a word with no JSON form. This must come before the
    // switch, whose cases match only bare kinds.
    if (value->kind & ~KIND_MASK) {
        uint32_t nested = DsValue_NestedKind(value);
        if (!nested) return nullptr;
        // A marked real holds the container's id as its number. Only the id is looked up here; the
        // stamp is not compared.
        int32_t id = Real_TruncInt32(value->val);
        if (nested == DS_MARK_MAP) {
            CDS_Map* map = DsMap_Get(id);
            return map && !path.Holds(map) ? FromMap(map, path) : nullptr;
        }
        CDS_List* list = DsList_Get(id);
        return list && !path.Holds(list) ? FromList(list, path) : nullptr;
    }
    switch (value->kind) {
    case VALUE_REAL:
        return json_object_new_double(value->val);
    case VALUE_STRING:
        return json_object_new_string(value->pRefString && value->pRefString->m_pString ? value->pRefString->m_pString
                                                                                        : "");
    case VALUE_ARRAY: {
        json_object* array = json_object_new_array();
        const RefArray* a = value->pRefArray;
        // A missing array, or one met again inside itself, becomes an empty array, where a map or
        // list in a cycle becomes null.
        if (!a || path.Holds(a)) return array;
        path.items.push_back(a);
        // Row borders are lost: rows of {1, 2} and {3} come out as the single array 1, 2, 3.
        for (int32_t r = 0; r < a->m_rowCount; ++r)
            for (int32_t i = 0; i < a->m_rows[r].length; ++i)
                json_object_array_add(array, FromValue(&a->m_rows[r].items[i], path));
        path.items.pop_back();
        return array;
    }
    case VALUE_PTR: {
        char text[32];
        snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    // Not symmetrical with decoding: an undefined value is written as "{ }", which reads back as a
    // new empty map.
    case VALUE_UNDEFINED:
        return json_object_new_object();
    case VALUE_INT32:
        return json_object_new_int(value->v32);
    case VALUE_INT64:
        // Kept whole: a 64-bit integer is not cut to its low 32 bits.
        return json_object_new_int64(value->v64);
    case VALUE_BOOL:
        return json_object_new_boolean(value->val != 0.0);
    default:
        return nullptr;
    }
}

// --- The runner's text form --------------------------------------------------------

void PrintString(std::string& out, const char* s, size_t n)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes of 128 and above, as in UTF-8 text, do not compare as below 32
        // and pass through unchanged.
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 32) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

// Appends to one string while recursing through the tree. The spacing is part of the saved form,
// so a change to a literal here changes the texts games write.
void Print(std::string& out, json_object* json)
{
    // Large enough for "%lf" of the largest double: a sign, 309 digits, the point and six decimals
    // make 317 characters.
    char number[400];
    switch (json_object_get_type(json)) {
    case json_type_null:
        out += "null";
        break;
    case json_type_boolean:
        out += json_object_get_boolean(json) ? "true" : "false";
        break;
    case json_type_double: {
        // A real that is not finite is written as the reader takes it back:
        // "%lf" would give "inf", "-inf" or "-nan", which no JSON reader
        // reads, and the saved text would then be lost whole.
        double d = json_object_get_double(json);
        if (std::isnan(d)) {
            out += "NaN";
        } else if (std::isinf(d)) {
            out += d > 0 ? "Infinity" : "-Infinity";
        } else {
            // Six decimals are kept, so 0.0000001 is written as 0.000000.
            snprintf(number, sizeof number, "%lf", d);
            out += number;
        }
        break;
    }
    case json_type_int: {
        int64_t v = json_object_get_int64(json);
        // json-c caps an unsigned value above the signed range at INT64_MAX, so that result is
        // read again unsigned: 9223372036854775808 is printed as itself and not one lower. A true
        // INT64_MAX reads the same both ways.
        if (v == INT64_MAX)
            snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(json_object_get_uint64(json)));
        else
            snprintf(number, sizeof number, "%lld", static_cast<long long>(v));
        out += number;
        break;
    }
    case json_type_string:
        PrintString(out, json_object_get_string(json), size_t(json_object_get_string_len(json)));
        break;
    case json_type_object: {
        out += '{';
        bool first = true;
        json_object_object_foreach(json, key, member)
        {
            if (!first) out += ',';
            first = false;
            out += ' ';
            PrintString(out, key, strlen(key));
            out += ": ";
            Print(out, member);
        }
        out += " }";
        break;
    }
    case json_type_array: {
        out += '[';
        size_t n = json_object_array_length(json);
        for (size_t i = 0; i < n; ++i) {
            // The first element gets a space and later ones a comma and a space; with no elements
            // the two brackets join to "[ ]".
            out += i == 0 ? " " : ", ";
            Print(out, json_object_array_get_idx(json, i));
        }
        out += " ]";
        break;
    }
    }
}

char* CopyText(const std::string& text)
{
    // Taken from the memory manager because callers release the text with MEM_FREE.
    char* block = static_cast<char*>(MEM_ALLOC(text.size() + 1, false));
    memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return block;
}

// A decoded member or element: a new container filled from an object or an
// array (given its id once filled), or a scalar.
void DecodeInto(json_object* json, RValue* value)
{
    switch (json_object_get_type(json)) {
    case json_type_object: {
        CDS_Map* map = new CDS_Map();
        Json_FillMap(json, map);
        RValue_SetReal(value, double(g_DsMapPool.Add(map)));
        // Must follow the Add: the mark is stamped from the pool slot that the id names, and that
        // slot has to be live by then.
        DsValue_SetMark(value, DS_MARK_MAP);
        break;
    }
    case json_type_array: {
        CDS_List* list = new CDS_List();
        Json_FillList(json, list);
        RValue_SetReal(value, double(g_DsListPool.Add(list)));
        DsValue_SetMark(value, DS_MARK_LIST);
        break;
    }
    default:
        Json_ToValue(json, value);
        break;
    }
}

}  // namespace

json_object* Json_FromValue(const RValue* value)
{
    if (!value) return nullptr;
    // A new path for each call, so cycle detection and depth start afresh.
    ConvertPath path;
    return FromValue(value, path);
}

void Json_ToValue(json_object* json, RValue* value)
{
    switch (json_object_get_type(json)) {
    case json_type_null:
        RValue_SetUndefined(value);
        break;
    case json_type_boolean:
        RValue_SetReal(value, json_object_get_boolean(json) ? 1.0 : 0.0);
        break;
    case json_type_double:
        RValue_SetReal(value, json_object_get_double(json));
        break;
    case json_type_int: {
        int64_t v = json_object_get_int64(json);
        // Reals hold whole numbers exactly only up to 2^53, so 9007199254740993 arrives as
        // 9007199254740992. The unsigned reading covers values past INT64_MAX, as in Print.
        RValue_SetReal(value, v == INT64_MAX ? double(json_object_get_uint64(json)) : double(v));
        break;
    }
    case json_type_string:
        RValue_SetString(value, json_object_get_string(json));
        break;
    default:
        break;
    }
}

void Json_FillMap(json_object* object, CDS_Map* map)
{
    if (!map || json_object_get_type(object) != json_type_object) return;
    json_object_object_foreach(object, key, member)
    {
        // A null member leaves its key absent, so a lookup finds no such key rather than an
        // undefined value.
        if (json_object_get_type(member) == json_type_null) continue;
        // A key the map holds already keeps its value; nothing is made for it.
        if (map->FindText(key)) continue;
        RValue value = RValue_MakeUndefined();
        DecodeInto(member, &value);
        map->AddText(key, &value);
    }
}

void Json_FillList(json_object* array, CDS_List* list)
{
    if (!list || json_object_get_type(array) != json_type_array) return;
    size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        RValue value = RValue_MakeUndefined();
        // A null still takes up a position, so later elements keep their indexes: [1, null, 3]
        // becomes 1, 0, 3.
        if (json_object_get_type(element) == json_type_null)
            RValue_SetReal(&value, 0.0);
        else
            DecodeInto(element, &value);
        list->Add(&value);  // the list's copy keeps the mark
        RValue_Release(&value);
    }
}

char* Json_PrintText(json_object* json)
{
    std::string out;
    Print(out, json);
    return CopyText(out);
}

json_object* Json_Parse(const char* text)
{
    if (!text) return nullptr;
    // The same limit as in FromValue; it also bounds how deep the fill functions recurse over a
    // parsed tree.
    json_tokener* tokener = json_tokener_new_ex(DS_MAX_NESTING);
    if (!tokener) return nullptr;
    json_object* json = json_tokener_parse_ex(tokener, text, -1);
    // A text that stops in the middle is reported as "continue", not success, and so is refused
    // too. The text "null" succeeds but also gives a null pointer, which the callers here treat
    // like a failure.
    if (json_tokener_get_error(tokener) != json_tokener_success) {
        json_object_put(json);
        json = nullptr;
    }
    json_tokener_free(tokener);
    return json;
}

void DsMap_ToJsonText(int mapId, char** text)
{
    if (!text || !DsMap_Get(mapId)) return;
    RValue marked = RValue_MakeReal(double(mapId));
    // The bare bit is enough for this local value: the conversion reads only the kind and the id,
    // and the value is never stored in a container that might destroy it.
    marked.kind |= DS_MARK_MAP;
    json_object* json = Json_FromValue(&marked);
    MEM_FREE(*text);
    *text = Json_PrintText(json);
    json_object_put(json);
}

int DsMap_FromJsonText(const char* text, int mapId)
{
    json_object* json = Json_Parse(text);
    if (!json) return -1;
    // Stays -1 when an existing map is filled, so with a map id of 0 or more the result does not
    // tell success from failure.
    int result = -1;
    if (json_object_get_type(json) == json_type_object) {
        if (mapId < 0) {
            CDS_Map* map = new CDS_Map();
            Json_FillMap(json, map);
            result = g_DsMapPool.Add(map);
        } else {
            Json_FillMap(json, DsMap_Get(mapId));
        }
    }
    json_object_put(json);
    return result;
}

int Json_Decode(const char* text)
{
    if (!text) text = "";
    const char* first = text;
    const char* last = text + strlen(text);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (first < last && blank(*first)) ++first;
    while (last > first && blank(last[-1])) --last;
    std::string wrapped;
    // The length test keeps a lone brace from counting as both the opening and the closing one.
    // The blanks trimmed above matter only for these tests; the text itself is wrapped untrimmed.
    bool object = last - first >= 2 && *first == '{' && last[-1] == '}';
    bool array = last - first >= 2 && *first == '[' && last[-1] == ']';
    if (object)
        wrapped = text;
    else if (array)
        wrapped = std::string("{ \"default\" : ") + text + " }";
    else
        wrapped = std::string("{ \"default\" : \"") + text + "\" }";
    json_object* json = Json_Parse(wrapped.c_str());
    // Second chance for text that only looked like JSON: {abc} fails as an object, is then put in
    // quotes, and gives a map whose "default" is the string "{abc}".
    if (!json || json_object_get_type(json) != json_type_object) {
        json_object_put(json);
        wrapped = "{ \"default\" : \"" + wrapped + "\" }";
        json = Json_Parse(wrapped.c_str());
        if (!json || json_object_get_type(json) != json_type_object) {
            json_object_put(json);
            return -1;
        }
    }
    // Made only after a successful parse, so a failed decode takes no map id.
    CDS_Map* map = new CDS_Map();
    Json_FillMap(json, map);
    json_object_put(json);
    return g_DsMapPool.Add(map);
}

void F_JsonEncode(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Stays null when the id names no map, and the result is then an empty string.
    char* text = nullptr;
    DsMap_ToJsonText(Argument_GetInt32(args, 0), &text);
    RValue_SetString(result, text ? text : "");
    MEM_FREE(text);
}

void F_JsonDecode(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1.0);
    const RValue& a = args[0];
    if ((a.kind & KIND_MASK) == VALUE_STRING && a.pRefString && a.pRefString->m_pString) {
        RValue_SetReal(result, double(Json_Decode(a.pRefString->m_pString)));
        return;
    }
    char text[400];
    // The number is placed inside quotes, so 12.5 decodes to a map whose "default" is the string
    // "12.50", not a real. The longest "%.2f" text, 313 characters, fits with the wrapper around
    // it.
    snprintf(text, sizeof text, "{ \"default\" : \"%.2f\" }", Argument_GetReal(args, 0));
    RValue_SetReal(result, double(Json_Decode(text)));
}
