// Comparison and equality, UTF-8 and UTF-16 text, String objects, and
// JSON.stringify and JSON.parse.

#include <json-c/json.h>

#include <algorithm>

#include "Files/Javascript/JS_JSON.h"
#include "Platform/MemoryManager.h"
#include "js_test_support.h"

namespace {

// NaN and infinity shorthands for the case tables below.
const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

// A valueOf body that always returns 7, so an object carrying it converts to the number 7.
void F_Seven(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 7); }

class JSCompare : public JSWorld {
protected:
    // 1 true, 0 false, -1 undefined.
    int Less(const RValue& x, const RValue& y)
    {
        // Calls JS_Compare with its flag set to true, requires a convert status of OK, and maps an
        // undefined result, which a NaN side produces, to -1.
        RValue r = RValue_MakeUndefined();
        EXPECT_EQ(JS_Compare(&r, &x, &y, true), JS_CONVERT_OK);
        return JS_Kind(&r) == VALUE_UNDEFINED ? -1 : int(r.val);
    }
    bool Equal(const RValue& x, const RValue& y)
    {
        // JS_Equals is the loose comparison; the test requires its result to be a real 0 or 1,
        // never a bool.
        RValue r = RValue_MakeUndefined();
        EXPECT_EQ(JS_Equals(&r, &x, &y), JS_CONVERT_OK);
        EXPECT_EQ(JS_Kind(&r), uint32_t(VALUE_REAL));
        return r.val != 0;
    }
    RValue Seven()
    {
        // Each call makes a new object, which the strict-equality checks below rely on.
        QKObjectBase* o = JS_NewOrdinaryObject();
        JS_SetOwnObject(o, JSName{"valueOf"}, JS_NewNativeFunction(F_Seven, 0, false));
        return Obj(o);
    }
};

TEST_F(JSCompare, RelationalComparison)
{
    // Two strings compare unit by unit with a prefix first, so "10" is less than "9"; with a
    // number on one side both convert, and 10 < 9 is false; null converts to 0 while undefined
    // gives NaN and so -1.
    struct {
        RValue x, y;
        int less;
    } cases[] = {
        {Str("abc"), Str("abd"), 1},
        {Str("ab"), Str("abc"), 1},
        {Str("abc"), Str("ab"), 0},
        {Str("b"), Str("a"), 0},
        {Str(""), Str("a"), 1},
        {Str("a"), Str("a"), 0},
        {Str("\xC3\xA9"), Str("\xC4\x80"), 1},                   // U+00E9 < U+0100
        {Str("\xF0\x9F\x98\x80"), Str("\xEF\xBF\xBD"), 0},       // U+1F600 after U+FFFD
        {Str("\xEF\xBF\xBD"), Str("\xF0\x9F\x98\x80"), 1},
        {Str("10"), Str("9"), 1},
        {Str("10"), RValue_MakeReal(9), 0},
        {RValue_MakeReal(kNaN), RValue_MakeReal(1), -1},
        {RValue_MakeReal(1), RValue_MakeReal(kNaN), -1},
        {RValue_MakeUndefined(), RValue_MakeReal(0), -1},
        {Null(), RValue_MakeReal(1), 1},
        {RValue_MakeReal(-kInf), RValue_MakeReal(0), 1},
        {RValue_MakeReal(0), RValue_MakeReal(-0.0), 0},
        {RValue_MakeReal(-0.0), RValue_MakeReal(0), 0},
        {RValue_MakeReal(kInf), RValue_MakeReal(kInf), 0},
        {RValue_MakeInt32(3), RValue_MakeReal(4), 1},
        {Seven(), RValue_MakeReal(8), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Less(c.x, c.y), c.less) << ToText(c.x) << " < " << ToText(c.y);

    // A side that has no primitive: TypeError, status 1.
    RValue r = RValue_MakeUndefined();
    int code = 0;
    RValue bare = Obj(JS_NewObjectRecord());
    EXPECT_EQ(Throws([&] { code = JS_Compare(&r, &bare, &Keep(RValue_MakeReal(1)), false); }),
              "TypeError: Comparison failed to convert left argument to primitive value.");
    EXPECT_EQ(code, JS_CONVERT_FAILED);
}

TEST_F(JSCompare, Equality)
{
    struct {
        RValue x, y;
        bool loose, strict;
    } cases[] = {
        {Null(), RValue_MakeUndefined(), true, false},
        {Null(), RValue_MakeReal(0), false, false},
        {Str("1"), RValue_MakeReal(1), true, false},
        {RValue_MakeBool(true), RValue_MakeReal(1), true, false},
        {RValue_MakeBool(true), Str("1"), true, false},
        {RValue_MakeBool(false), RValue_MakeBool(false), true, true},
        {Seven(), Str("7"), true, false},
        {RValue_MakeInt32(7), RValue_MakeReal(7), false, false},
        {RValue_MakeInt32(7), RValue_MakeInt32(7), false, false},
        {RValue_MakeInt64(7), RValue_MakeInt64(7), false, false},
        {RValue_MakeReal(kNaN), RValue_MakeReal(kNaN), false, false},
        {RValue_MakeReal(0), RValue_MakeReal(-0.0), true, true},
        {Str("same"), Str("same"), true, true},
        {Str("same"), Str("Same"), false, false},
        {RValue_MakeUndefined(), RValue_MakeUndefined(), true, true},
    };
    // Loose equality is checked in both argument orders, since either side may be the one that
    // converts; strict equality is checked once.
    for (const auto& c : cases) {
        EXPECT_EQ(Equal(c.x, c.y), c.loose) << ToText(c.x) << " == " << ToText(c.y);
        EXPECT_EQ(Equal(c.y, c.x), c.loose) << ToText(c.y) << " == " << ToText(c.x);
        EXPECT_EQ(JS_StrictEquals(&c.x, &c.y), c.strict) << ToText(c.x) << " === " << ToText(c.y);
    }
    // An object is strictly equal only to itself; a second Seven() with the same valueOf is a
    // distinct object.
    RValue o = Seven();
    EXPECT_TRUE(JS_StrictEquals(&o, &o));
    EXPECT_FALSE(JS_StrictEquals(&o, &Keep(Seven())));

    RValue r = RValue_MakeUndefined();
    RValue bare = Obj(JS_NewObjectRecord());
    // The error text names which side of == failed to convert.
    EXPECT_EQ(Throws([&] { JS_Equals(&r, &Str("x"), &bare); }),
              "TypeError: Failed to convert right-hand-side of == to a primitive.");
    EXPECT_EQ(Throws([&] { JS_Equals(&r, &bare, &Keep(RValue_MakeReal(1))); }),
              "TypeError: Failed to convert left-hand-side of == to a primitive.");
}

class JSText : public JSWorld {
protected:
    std::vector<uint32_t> CodePoints(const char* text)
    {
        std::vector<uint32_t> out;
        // JS_UTF8_Next advances the pointer past each code point and returns 0 at the terminator,
        // which ends the loop.
        for (uint32_t c; (c = JS_UTF8_Next(&text)) != 0;) out.push_back(c);
        return out;
    }
    std::string Back(std::vector<uint16_t> units, int32_t first = 0, int32_t count = -1)
    {
        C_UTF16String s;
        // The buffer has two spare bytes after the copied units; the range converted is count
        // units from first, and a negative count means all of them.
        s.units = static_cast<uint16_t*>(MEM_ALLOC(units.size() * 2 + 2, true));
        memcpy(s.units, units.data(), units.size() * 2);
        s.count = int32_t(units.size());
        RValue r = RValue_MakeUndefined();
        C_UTF16String_ToUTF8(&s, &r, first, count < 0 ? s.count : count);
        std::string t = Text(r);
        RValue_Release(&r);
        return t;
    }
};

TEST_F(JSText, UTF8AndUTF16)
{
    EXPECT_EQ(CodePoints("\xD0\xA0"), std::vector<uint32_t>{0x420});
    EXPECT_EQ(CodePoints("a\xF0\x9F\x98\x80"), (std::vector<uint32_t>{0x61, 0x1F600}));
    // A text ending in a lead byte reads no further than its terminator.
    const char truncated[] = "a\xE2\x82";
    const char* p = truncated;
    JS_UTF8_Next(&p);
    JS_UTF8_Next(&p);
    EXPECT_EQ(p, truncated + 3);
    EXPECT_EQ(JS_UTF8_Next(&p), 0u);

    struct {
        uint32_t c;
        const char* bytes;
    } writes[] = {{0x7F, "\x7F"}, {0x7FF, "\xDF\xBF"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
                  {0x40000, "\xF1\x80\x80\x80"}};
    // Each boundary code point is written with the byte count its range needs and JS_UTF8_Put
    // returns that count; out starts zeroed, so EXPECT_STREQ sees a terminated string.
    for (const auto& w : writes) {
        char out[8] = {};
        int n = JS_UTF8_Put(out, w.c);
        EXPECT_EQ(n, int(strlen(w.bytes)));
        EXPECT_STREQ(out, w.bytes);
    }

    C_UTF16String s;
    // Three code points give four units, because the last one lies above 16 bits and splits into
    // the surrogate pair at units 2 and 3.
    C_UTF16String_FromUTF8(&s, "h\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_EQ(s.count, 4);
    EXPECT_EQ(s.units[1], 0xE9);
    EXPECT_EQ(s.units[2], 0xD83D);
    EXPECT_EQ(s.units[3], 0xDE00);

    EXPECT_EQ(Back({'a', 0xD800, 'b'}), "ab") << "a high surrogate followed by another unit is dropped";
    EXPECT_EQ(Back({0xD800}), "\xED\xA0\x80") << "a high surrogate that ends the range stays";
    EXPECT_EQ(Back({0xDC00, 'x'}), "\xED\xB0\x80x") << "a lone low surrogate stays";
    EXPECT_EQ(Back({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Back({0xD83D, 0xDE00}, 0, 1), "\xED\xA0\xBD") << "the range ends inside the pair";
    // A count past the end is clipped, so from index 1 only "bc" remains.
    EXPECT_EQ(Back({'a', 'b', 'c'}, 1, 100), "bc");
}

TEST_F(JSText, StringObjects)
{
    struct {
        const char* text;
        double length;
    } cases[] = {{"h\xC3\xA9llo", 5}, {"\xF0\x9F\x98\x80", 2}, {"", 0}};
    // The String length counts UTF-16 units, so a four-byte character counts 2 and each accented
    // character counts 1.
    for (const auto& c : cases) {
        RValue r = RValue_MakeUndefined();
        JS_String_Construct(&r, nullptr, nullptr, 1, &Str(c.text));
        QKObjectBase* o = JS_ObjectOf(&Keep(r));
        ASSERT_TRUE(o);
        EXPECT_TRUE(JS_ClassIs(o, "String"));
        EXPECT_EQ(Get(o, "length").val, c.length) << c.text;
        EXPECT_EQ(Text(Get(o, "[[PrimitiveValue]]")), c.text);
    }
    RValue r = RValue_MakeUndefined();
    // With no argument the constructor gives an empty string whose prototype is the String
    // prototype.
    JS_String_Construct(&r, nullptr, nullptr, 0, nullptr);
    QKObjectBase* empty = JS_ObjectOf(&Keep(r));
    EXPECT_EQ(Get(empty, "length").val, 0.0);
    EXPECT_EQ(JS_PrototypeOf(empty), g_JSBuiltins.stringPrototype);

    // Index properties: the unit as a one-unit string, enumerable only.
    JS_String_Construct(&r, nullptr, nullptr, 1, &Str("a\xF0\x9F\x98\x80"));
    QKObjectBase* s = JS_ObjectOf(&Keep(r));
    // JS_MakeUnset gives the no-property marker that JS_String_GetOwnProperty replaces when it
    // finds an index property.
    RValue unit = JS_MakeUnset();
    JS_String_GetOwnProperty(s, &unit, "0");
    EXPECT_EQ(Text(unit), "a");
    EXPECT_EQ(unit.flags, uint32_t(JS_ENUMERABLE));
    JS_String_GetOwnProperty(s, &unit, "1");
    EXPECT_EQ(Text(unit), "\xED\xA0\xBD") << "a surrogate half alone";
    JS_String_GetOwnProperty(s, &unit, "01");
    EXPECT_TRUE(JS_IsUnset(&unit)) << "not a canonical index";
    JS_String_GetOwnProperty(s, &unit, "1.0");
    EXPECT_TRUE(JS_IsUnset(&unit));
    JS_String_GetOwnProperty(s, &unit, "3");
    EXPECT_EQ(JS_Kind(&unit), uint32_t(VALUE_UNDEFINED)) << "past the end: present, undefined";
    RValue_Release(&unit);

    // The index properties are listed by the property iterator.
    JSPropertyIterator it;
    // Only enumerable own properties are listed; the expected list holds just the three index
    // names, so "length" is not among them.
    JS_PropertyIterator_Init(&it, s, int32_t(JS_ENUMERABLE));
    std::vector<std::string> names;
    RValue name = RValue_MakeUndefined();
    while (JS_PropertyIterator_Next(&it, &name)) names.push_back(Text(name));
    RValue_Release(&name);
    // Sorting makes the check independent of the iterator's order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2"}));

    EXPECT_EQ(Throws([&] {
                  RValue out = RValue_MakeUndefined();
                  RValue bare = Obj(JS_NewObjectRecord());
                  JS_String_Construct(&out, nullptr, nullptr, 1, &bare);
              }),
              "TypeError: Could not convert argument to a string in new String");
}

class JSJson : public JSWorld {
protected:
    RValue& Parse(const char* text)
    {
        // Passes the text to JSON.parse as its single string argument, with the global object as
        // receiver.
        return CallRoutine(JS_JSON_Parse, Global(), {Str(text)});
    }
};

TEST_F(JSJson, ParseBuildsObjects)
{
    // Members map to engine values: true becomes the real 1, null members are dropped, arrays
    // become 0, and nested objects become ordinary objects.
    RValue r = Parse(R"({"a": 1, "b": "x", "c": true, "d": null, "e": [1, 2], "f": {"g": 2}})");
    QKObjectBase* o = JS_ObjectOf(&r);
    ASSERT_TRUE(o);
    EXPECT_EQ(Get(o, "a").val, 1.0);
    EXPECT_EQ(Text(Get(o, "b")), "x");
    EXPECT_EQ(JS_Kind(&Get(o, "c")), uint32_t(VALUE_REAL));
    EXPECT_EQ(Get(o, "c").val, 1.0);
    EXPECT_TRUE(JS_IsUnset(&Get(o, "d"))) << "null members are dropped";
    EXPECT_EQ(Get(o, "e").val, 0.0) << "arrays become 0";
    QKObjectBase* f = GetObject(o, "f");
    ASSERT_TRUE(f);
    EXPECT_EQ(Get(f, "g").val, 2.0);
    // Parsed members are stored with flags 7.
    EXPECT_EQ(JS_FindOwnEntry(o, "a")->m_value.flags, 7u);
    EXPECT_TRUE(JS_IsUnset(&Get(o, "x"))) << "an ordinary object, with the Object prototype";
    EXPECT_EQ(JS_PrototypeOf(f), g_JSBuiltins.objectPrototype);
    // Trailing white space is no stray character.
    EXPECT_TRUE(JS_ObjectOf(&Parse("{\"a\": 1}  \n")));
}

TEST_F(JSJson, ParseErrors)
{
    // A stray character after the object and a missing value both report a byte position (in the
    // first case, 8 is the x just past the closing brace); truncated input, empty input and any
    // top level that is not an object give the generic message.
    struct {
        const char* text;
        const char* thrown;
    } cases[] = {
        {R"({"a": 1}x)", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 8 of input"},
        {R"({"a": })", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 6 of input"},
        {R"({"a": 1)", "SyntaxError: JSON.parse - error parsing input data"},
        {"", "SyntaxError: JSON.parse - error parsing input data"},
        {"[1, 2]", "SyntaxError: JSON.parse - error parsing input data"},
        {"\"text\"", "SyntaxError: JSON.parse - error parsing input data"},
        {"null", "SyntaxError: JSON.parse - error parsing input data"},
        {"42", "SyntaxError: JSON.parse - error parsing input data"},
    };
    for (const auto& c : cases) EXPECT_EQ(Throws([&] { Parse(c.text); }), c.thrown) << c.text;
    // An argument that cannot convert to a string throws TypeError before any parsing.
    EXPECT_EQ(Throws([&] { CallRoutine(JS_JSON_Parse, Global(), {Obj(JS_NewObjectRecord())}); }),
              "TypeError: Could not convert JSON.parse argument to string before parsing");
}

TEST_F(JSJson, Stringify)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    o->AddReal("a", 1.5, 7);
    // Every member carries flags 7 except "hidden", with flags 6, which is the one member left out
    // of the output.
    o->AddReal("hidden", 2, 6);
    o->AddString("s", "x\"y", 7);
    o->AddObject("nested", JS_NewOrdinaryObject(), 7);
    RValue truth = RValue_MakeBool(true);
    o->AddValue("t", &truth, 7);
    RValue r = CallRoutine(JS_JSON_Stringify, Global(), {Obj(o)});
    ASSERT_EQ(JS_Kind(&r), uint32_t(VALUE_STRING));
    // Read the text back: the layout is the library's.
    json_object* json = json_tokener_parse(Text(r).c_str());
    ASSERT_TRUE(json) << Text(r);
    EXPECT_EQ(json_object_object_length(json), 4);
    json_object* member = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(json, "a", &member));
    EXPECT_EQ(json_object_get_double(member), 1.5);
    ASSERT_TRUE(json_object_object_get_ex(json, "s", &member));
    EXPECT_STREQ(json_object_get_string(member), "x\"y");
    ASSERT_TRUE(json_object_object_get_ex(json, "nested", &member));
    // The key is present but its value is JSON null, which json-c returns as a null pointer.
    EXPECT_EQ(member, nullptr) << "a nested object is written as null";
    ASSERT_TRUE(json_object_object_get_ex(json, "t", &member));
    EXPECT_TRUE(json_object_get_boolean(member));
    EXPECT_FALSE(json_object_object_get_ex(json, "hidden", nullptr));
    json_object_put(json);

    // The text is the runner's JSON form.
    QKObjectBase* single = JS_NewOrdinaryObject();
    single->AddReal("a", 1.5, 7);
    // A real is written with six decimals, with spaces inside the braces.
    EXPECT_EQ(Text(CallRoutine(JS_JSON_Stringify, Global(), {Obj(single)})), "{ \"a\": 1.500000 }");

    // Stringify throws TypeError for a number argument and for a missing one.
    EXPECT_EQ(Throws([&] { CallRoutine(JS_JSON_Stringify, Global(), {RValue_MakeReal(3)}); }), "TypeError: NoMessage");
    EXPECT_EQ(Throws([&] { CallRoutine(JS_JSON_Stringify, Global(), {}); }), "TypeError: NoMessage");
}

}  // namespace
