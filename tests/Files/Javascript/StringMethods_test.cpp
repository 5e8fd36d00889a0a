// String called as a function, String.fromCharCode and String.prototype's
// methods: UTF-16 positions for charAt to substring, bytes for split,
// replace, concat, trim and localeCompare.

#include "Files/Code/vm_test_support.h"
#include "Files/Javascript/JS_StringMethods.h"
#include "js_test_support.h"

namespace {

// "a", U+1F600 (two units, four bytes), "b".
const char* const kWide = "a\xF0\x9F\x98\x80"
                          "b";

class JSStringMethods : public JSWorld {
protected:
    // A String.prototype method on a String object of `text`.
    RValue& On(const char* text, const char* method, std::vector<RValue> args = {})
    {
        // The text is wrapped in a String object first, so the method runs with that object as
        // this.
        RValue s = CallRoutine(JS_String_Construct, Global(), {Str(text)});
        return CallMethod(JS_ObjectOf(&s), g_JSBuiltins.stringPrototype, method, args);
    }
    std::string TextOn(const char* text, const char* method, std::vector<RValue> args = {})
    {
        RValue& r = On(text, method, args);
        // A result that is not text is shown in angle brackets using its string form, so a wrong
        // kind fails visibly.
        return JS_TextOf(&r) ? Text(r) : "<" + ToText(r) + ">";
    }
    double NumberOn(const char* text, const char* method, std::vector<RValue> args = {})
    {
        RValue& r = On(text, method, args);
        EXPECT_EQ(JS_Kind(&r), uint32_t(VALUE_REAL)) << method;
        return r.val;
    }
    // Shorthand for a real argument.
    static RValue R(double d) { return RValue_MakeReal(d); }
    // The elements of split as texts.
    std::vector<std::string> Split(const char* text, std::vector<RValue> args)
    {
        RValue& a = On(text, "split", args);
        std::vector<std::string> out;
        QKObjectBase* store = JS_Array_StoreOf(JS_ObjectOf(&a));
        EXPECT_TRUE(store);
        // The store's slots are read in order. A missing store yields an empty list once the
        // expectation has failed.
        for (int i = 0; store && i < store->slot_count; ++i) out.push_back(Text(store->slots[i]));
        return out;
    }
};

// Replacement callback that throws, used to show that replace passes the exception on.
void ThrowsRangeError(RValue*, CInstance*, CInstance*, int, RValue*) { JS_ThrowRangeError("from the callback"); }

// Replacement callback: "<match|offset|whole>".
void Describe(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Joins the string form of each argument with "|". Replace passes three, so matching "-" in
    // "xx-yy" gives "<-|2|xx-yy>".
    std::string text = "<";
    for (int i = 0; i < argc; ++i) {
        RValue s = RValue_MakeUndefined();
        JS_ToString(&s, &args[i]);
        text += (i ? "|" : "") + std::string(JS_TextOf(&s));
        RValue_Release(&s);
    }
    RValue_SetString(result, (text + ">").c_str());
}

TEST_F(JSStringMethods, CallAndFromCharCode)
{
    // With no argument, the result is the empty string.
    EXPECT_EQ(Text(CallRoutine(JS_String_Call, Global(), {})), "");
    EXPECT_EQ(Text(CallRoutine(JS_String_Call, Global(), {R(1.5)})), "1.5");
    EXPECT_EQ(Text(CallRoutine(JS_String_Call, Global(), {RValue_MakeUndefined()})), "undefined");

    struct {
        std::vector<double> units;
        const char* text;
    } cases[] = {
        {{65, 0, 66}, "A"},                           // a unit 0 ends the text
        {{-1}, "\xEF\xBF\xBF"},                       // U+FFFF
        {{65536 + 66, 66.9}, "BB"},                   // modulo 65536, truncated
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},       // a surrogate pair joins into one code point
        {{65, 0xD83D}, "A\xED\xA0\xBD"},              // a high surrogate at the end stays
        {{0xD83D, 65}, "A"},                          // followed by anything else it is dropped
        {{std::nan(""), 1.0 / 0.0, 67}, ""},          // NaN and infinities are unit 0
        {{}, ""},
    };
    // Each code unit becomes a real argument, and the joined result is compared as UTF-8 bytes.
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double u : c.units) args.push_back(R(u));
        EXPECT_EQ(Text(CallRoutine(JS_String_FromCharCode, Global(), args)), c.text);
    }
}

TEST_F(JSStringMethods, UnitPositions)
{
    // kWide is four units long: 'a' at 0, the surrogate pair at 1 and 2, and 'b' at 3.
    EXPECT_EQ(NumberOn(kWide, "charCodeAt", {R(1)}), 0xD83D);
    EXPECT_EQ(NumberOn(kWide, "charCodeAt", {R(2)}), 0xDE00);
    EXPECT_EQ(NumberOn(kWide, "charCodeAt", {R(3)}), 'b');
    EXPECT_EQ(NumberOn(kWide, "charCodeAt", {R(4)}), 0) << "past the end gives 0, not NaN";
    EXPECT_EQ(NumberOn(kWide, "charCodeAt"), 'a') << "a missing position is 0";
    EXPECT_EQ(TextOn(kWide, "charAt", {R(1)}), "\xED\xA0\xBD") << "the high surrogate alone";
    // A fractional position is truncated, so 3.9 reads unit 3.
    EXPECT_EQ(TextOn(kWide, "charAt", {R(3.9)}), "b");
    EXPECT_EQ(TextOn(kWide, "charAt", {R(9)}), "");
    EXPECT_EQ(TextOn(kWide, "charAt", {R(-1)}), "");

    struct {
        const char* method;
        std::vector<RValue> args;
        const char* text;
    } cases[] = {
        {"slice", {R(1)}, "\xF0\x9F\x98\x80" "b"},
        {"slice", {R(-1)}, "b"},
        {"slice", {R(0), R(1.0 / 0.0)}, kWide},
        {"slice", {R(0), RValue_MakeUndefined()}, kWide},
        {"slice", {R(3), R(1)}, ""},
        {"slice", {R(0), R(2)}, "a\xED\xA0\xBD"},  // cut inside the pair: the high surrogate stays
        {"substring", {R(3), R(1)}, "\xF0\x9F\x98\x80"},  // reversed bounds swap
        {"substring", {R(-5), R(1.0 / 0.0)}, kWide},
        {"substring", {R(1), R(2)}, "\xED\xA0\xBD"},
    };
    // slice counts negative positions from the end, while substring clamps them to 0. Both cut at
    // unit positions, so a cut can split a pair.
    for (auto& c : cases) EXPECT_EQ(TextOn(kWide, c.method, c.args), c.text) << c.method;
}

TEST_F(JSStringMethods, IndexOfAndLastIndexOf)
{
    struct {
        const char* text;
        const char* method;
        std::vector<RValue> args;
        double index;
    } cases[] = {
        {"abcabc", "indexOf", {}, -1},
        {"abcabc", "indexOf", {RValue_MakeUndefined()}, -1},
        {"abundefined", "indexOf", {}, 2},  // a missing search string is "undefined"
        {"abcabc", "indexOf", {Str("bc")}, 1},
        {"abcabc", "indexOf", {Str("bc"), R(2)}, 4},
        {"abcabc", "indexOf", {Str(""), R(4)}, 4},
        {"abcabc", "indexOf", {Str(""), R(40)}, 6},
        {"abcabc", "indexOf", {Str("bcd")}, -1},  // never runs past the end
        {kWide, "indexOf", {Str("b")}, 3},
        {"abcabc", "lastIndexOf", {Str("bc")}, 4},
        {"abcabc", "lastIndexOf", {Str("bc"), R(3)}, 1},
        {"abcabc", "lastIndexOf", {Str("bc"), R(1.0 / 0.0)}, 4},
        {"abcabc", "lastIndexOf", {Str("a"), R(-1)}, -1},  // a negative start is not raised to 0
        {"abcabc", "lastIndexOf", {Str("a"), R(std::nan(""))}, 0},
        {"abcabc", "lastIndexOf", {Str("")}, 6},
        {"ab", "lastIndexOf", {Str("abc")}, -1},
    };
    // Positions are in UTF-16 units, which is why "b" in kWide is at 3. An empty search at a start
    // past the end gives the length, 6.
    for (auto& c : cases) EXPECT_EQ(NumberOn(c.text, c.method, c.args), c.index) << c.text << " " << c.method;
}

TEST_F(JSStringMethods, SplitWorksOnBytes)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Split("a,b,,c", {Str(",")}), (V{"a", "b", "", "c"}));
    EXPECT_EQ(Split("a,b,", {Str(",")}), (V{"a", "b", ""})) << "a separator at the end";
    EXPECT_EQ(Split("a,b,c", {Str(","), R(2)}), (V{"a", "b"}));
    EXPECT_EQ(Split("a,b,c", {Str(","), R(0)}), V{});
    EXPECT_EQ(Split("a,b", {}), (V{"a,b"})) << "no separator: the whole string";
    // A missing separator converts to the text "undefined", so "a1undefined2" splits into "a1" and
    // "2".
    EXPECT_EQ(Split("a1undefined2", {RValue_MakeUndefined()}), (V{"a1", "2"}));
    EXPECT_EQ(Split("abc", {Str("")}), (V{"a", "b", "c"}));
    EXPECT_EQ(Split("\xC3\xA9", {Str("")}), (V{"\xC3", "\xA9"})) << "a two-byte character splits into its bytes";
    EXPECT_EQ(Split("", {Str(",")}), (V{""}));
    // An empty string split on the empty separator gives no elements, while a non-empty separator
    // gives one empty element.
    EXPECT_EQ(Split("", {Str("")}), V{});
    // The separator matching the whole text leaves an empty piece on each side.
    EXPECT_EQ(Split("abc", {Str("abc")}), (V{"", ""}));
    EXPECT_EQ(Split("abc", {Str("x")}), (V{"abc"}));
}

TEST_F(JSStringMethods, ReplaceTheFirstOccurrence)
{
    struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"a-b-c", "-", "+", "a+b-c"},
        {"a-b", "x", "+", "a-b"},
        {"price", "p", "$$", "$rice"},
        {"abc", "b", "[$&]", "a[b]c"},
        {"abc", "b", "[$`]", "a[a]c"},
        {"abc", "b", "[$']", "a[c]c"},
        {"abc", "b", "$1$", "a$1$c"},
        {"abc", "", "^", "^abc"},
    };
    // "$$" gives a dollar sign, and "$&", "$`" and "$'" give the match, the text before it and the
    // text after it. "$1" and a lone "$" stay as written.
    for (const auto& c : cases)
        EXPECT_EQ(TextOn(c.text, "replace", {Str(c.pattern), Str(c.replacement)}), c.result) << c.replacement;
    // A missing replacement converts to the text "undefined".
    EXPECT_EQ(TextOn("a-b", "replace", {Str("-")}), "aundefinedb");

    // Results of any length: no working buffer limits them.
    std::string longText(40000, 'x');
    RValue& big = On("a-b", "replace", {Str("-"), Str(longText.c_str())});
    // The 40000-byte replacement plus "a" and "b" gives 40002 bytes.
    EXPECT_EQ(strlen(JS_TextOf(&big)), 40002u);

    QKObjectBase* describe = JS_NewNativeFunction(Describe, 3, false);
    // The callback's result replaces the match. The match is at offset 2 and the whole string is
    // passed last.
    EXPECT_EQ(TextOn("xx-yy", "replace", {Str("-"), Obj(describe)}), "xx<-|2|xx-yy>yy");
    QKObjectBase* thrower = JS_NewNativeFunction(ThrowsRangeError, 0, false);
    EXPECT_EQ(Throws([&] { On("a-b", "replace", {Str("-"), Obj(thrower)}); }), "RangeError: from the callback");
}

TEST_F(JSStringMethods, CaseTrimConcatAndCompare)
{
    // Case mapping covers non-ASCII letters such as the accented E, and the sharp s is kept as it
    // is.
    EXPECT_EQ(TextOn("Stra\xC3\x9F" "e \xC3\x89t\xC3\xA9", "toUpperCase"), "STRA\xC3\x9F" "E \xC3\x89T\xC3\x89")
        << "the sharp s has no simple uppercase mapping";
    EXPECT_EQ(TextOn("\xC3\x89T\xC3\x89 \xCE\xA3", "toLowerCase"), "\xC3\xA9t\xC3\xA9 \xCF\x83");
    EXPECT_EQ(TextOn("ab", "toLocaleUpperCase"), "AB");

    // Space, tab, line feed, no-break space, U+2028 and carriage return are all trimmed from both
    // ends.
    EXPECT_EQ(TextOn(" \t\n\xC2\xA0 x y \xE2\x80\xA8\r", "trim"), "x y");
    EXPECT_EQ(TextOn("\x0B x \x0B", "trim"), "\x0B x \x0B") << "U+000B is not trimmed";
    EXPECT_EQ(TextOn("\xEF\xBB\xBFx", "trim"), "\xEF\xBB\xBFx") << "nor U+FEFF";
    EXPECT_EQ(TextOn("   ", "trim"), "");

    // Each argument is converted to text and appended in order, including undefined.
    EXPECT_EQ(TextOn("a", "concat", {R(1), RValue_MakeUndefined(), Str("b")}), "a1undefinedb");
    EXPECT_LT(NumberOn("a", "localeCompare", {Str("b")}), 0);
    EXPECT_GT(NumberOn("b", "localeCompare", {Str("a")}), 0);
    EXPECT_EQ(NumberOn("b", "localeCompare", {Str("b")}), 0);
}

TEST_F(JSStringMethods, ThisValuesAndUnimplementedMethods)
{
    // toString and valueOf need a String object; the others convert any this.
    EXPECT_EQ(TextOn("abc", "toString"), "abc");
    EXPECT_EQ(TextOn("abc", "valueOf"), "abc");
    QKObjectBase* plain = JS_NewOrdinaryObject();
    EXPECT_EQ(Throws([&] { CallMethod(plain, g_JSBuiltins.stringPrototype, "valueOf"); }), "TypeError: NoMessage");
    EXPECT_EQ(Throws([&] { CallMethod(g_JSBuiltins.stringPrototype, g_JSBuiltins.stringPrototype, "toString"); }),
              "TypeError: NoMessage");
    // The other methods convert any this: an ordinary object becomes its string form and is then
    // uppercased.
    EXPECT_EQ(Text(CallMethod(plain, g_JSBuiltins.stringPrototype, "toUpperCase")), "[OBJECT OBJECT]");

    // match and search exist on the prototype but throw a ReferenceError when called.
    EXPECT_EQ(Throws([&] { On("abc", "match", {Str("b")}); }), "ReferenceError: unimplemented function");
    EXPECT_EQ(Throws([&] { On("abc", "search", {Str("b")}); }), "ReferenceError: unimplemented function");
}

}  // namespace
