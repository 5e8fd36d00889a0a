/*
 * Checks the string built-ins through the Call, CallText and CallReal helpers of the shared
 * BuiltinTest fixture, mostly as tables of worked examples that a loop checks for kind and value.
 * The text table also confirms that each returned string's stored size matches its length up to
 * the terminator. Further tests cover results that reuse the argument's string, malformed and cut
 * UTF-8, error reports, length limits, case mapping that leaves the locale alone, and the plain C
 * helpers, whose indexing differs from the built-ins'.
 */
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Files/Function/Function_String.h"
#include "Platform/MemoryManager.h"
#include "builtin_test_support.h"

namespace {

using Strings = BuiltinTest;

// One built-in call and the text it must return; args mixes strings, numbers and prepared RValues.
struct TextCase {
    const char* name;
    std::vector<Arg> args;
    const char* expected;
};

// "é" is C3 A9; "€" is E2 82 AC.
TEST_F(Strings, WorkedExamplesGivingText)
{
    // Positions count characters from 1. string_copy("Hello", 2, 3) starts at 'e' and takes three
    // characters, "ell"; a start of 0 acts as 1, a count running past the end stops there, and a
    // start past the end or a negative count gives empty text. string_delete ignores a start of 0,
    // and string_insert clamps its position to either end. string_format pads to tot + dec
    // characters: (3.14159, 3, 2) has width 5, " 3.14", and (3.7, 4, -1) has width 3 with no
    // decimals, "  4".
    const TextCase cases[] = {
        {"string_copy", {"Hello", 2, 3}, "ell"},
        {"string_copy", {"Hello", 0, 2}, "He"},
        {"string_copy", {"Hello", 4, 10}, "lo"},
        {"string_copy", {"Hello", 9, 2}, ""},
        {"string_copy", {"Hello", 2, -4}, ""},
        {"string_copy", {"h\xC3\xA9llo", 2, 2}, "\xC3\xA9l"},
        {"string_char_at", {"abc", 0}, "a"},
        {"string_char_at", {"abc", 4}, ""},
        {"string_char_at", {"", 1}, ""},
        {"string_char_at", {"a\xE2\x82\xAC", 2}, "\xE2\x82\xAC"},
        {"string_delete", {"abcdef", 2, 2}, "adef"},
        {"string_delete", {"abcdef", 5, 10}, "abcd"},
        {"string_delete", {"abcdef", 3, 0}, "abcdef"},
        {"string_delete", {"abcdef", 0, 2}, "abcdef"},
        {"string_delete", {"abcdef", 7, 1}, "abcdef"},
        {"string_delete", {"\xC3\xA9t\xC3\xA9", 2, 1}, "\xC3\xA9\xC3\xA9"},
        {"string_insert", {"XY", "abc", 2}, "aXYbc"},
        {"string_insert", {"XY", "abc", 99}, "abcXY"},
        {"string_insert", {"XY", "abc", -3}, "XYabc"},
        {"string_insert", {"-", "\xC3\xA9\xC3\xA9", 2}, "\xC3\xA9-\xC3\xA9"},
        {"string_replace_all", {"aaa", "a", "aa"}, "aaaaaa"},
        {"string_replace", {"a-b-c", "-", "+"}, "a+b-c"},
        {"string_replace_all", {"a-b-c", "-", "+"}, "a+b+c"},
        {"string_replace_all", {"abc", "", "x"}, "abc"},
        {"string_replace_all", {"abc", "zz", "x"}, "abc"},
        {"string_replace_all", {"", "a", "x"}, ""},
        {"string_replace_all", {"abab", "ab", ""}, ""},
        {"string_replace", {"x\xE2\x82\xACy\xE2\x82\xAC", "\xE2\x82\xAC", "E"}, "xEy\xE2\x82\xAC"},
        {"string", {10}, "10"},
        {"string", {0.5}, "0.50"},
        {"string", {-2}, "-2"},
        {"string", {3.14159}, "3.14"},
        {"string", {2.5}, "2.50"},
        {"string", {-0.001}, "-0.00"},
        {"string", {1e20}, "100000000000000000000.00"},
        {"string", {"text"}, "text"},
        {"string", {RValue_MakeUndefined()}, "undefined"},
        {"string", {RValue_MakeInt32(-7)}, "-7"},
        {"string", {RValue_MakeInt64(1LL << 40)}, "1099511627776"},
        {"string", {RValue_MakeBool(true)}, "1"},
        {"string_format", {3.14159, 3, 2}, " 3.14"},
        {"string_format", {"x", 3, 2}, "x"},
        {"string_format", {2.5, 0, 0}, "2"},
        {"string_format", {3.7, 4, -1}, "  4"},
        {"string_format", {-1.5, 1, 3}, "-1.500"},
        {"chr", {65}, "A"},
        {"chr", {233}, "\xC3\xA9"},
        {"chr", {0}, ""},
        {"chr", {0x20AC}, "\xE2\x82\xAC"},
        {"chr", {0x10000 + 0x20AC}, "\xE2\x82\xAC"},
        {"chr", {-63}, "A"},
        {"ansi_char", {233}, "\xE9"},
        {"ansi_char", {256}, ""},
        {"string_upper", {"abc1\xC3\xA9"}, "ABC1\xC3\x89"},
        {"string_lower", {"\xC3\x80" "B\xC3\x89z"}, "\xC3\xA0" "b\xC3\xA9z"},
        {"string_upper", {"stra\xC3\x9F" "e"}, "STRA\xC3\x9F" "E"},
        {"string_upper", {"\xC9\x90"}, "\xE2\xB1\xAF"},  // U+0250 maps to U+2C6F: the text grows
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"ab", 0}, ""},
        {"string_repeat", {"ab", -2}, ""},
        {"string_letters", {"a1-\xC3\xA9_B2"}, "aB"},
        {"string_digits", {"a1-\xC3\xA9_B2"}, "12"},
        {"string_lettersdigits", {"a1-\xC3\xA9_B2"}, "a1B2"},
        {"string_set_byte_at", {"abc", 2, 65}, "aAc"},
        {"string_set_byte_at", {"abc", 3, 0x161}, "aba"},
    };
    for (const TextCase& c : cases) {
        Result r = Call(c.name, c.args);
        // ASSERT leaves the test on a wrong kind because the next lines read r.v.pRefString as a
        // string.
        ASSERT_EQ(r.Kind(), uint32_t(VALUE_STRING)) << c.name << " case " << (&c - cases);
        EXPECT_EQ(r.Text(), c.expected) << c.name << " case " << (&c - cases);
        // The stored m_size must equal the byte count up to the first zero byte, so no result
        // keeps a stale length or an embedded terminator.
        EXPECT_EQ(size_t(r.v.pRefString->m_size), strlen(r.v.pRefString->m_pString)) << c.name;
    }
}

struct NumberCase {
    const char* name;
    std::vector<Arg> args;
    double expected;
};

TEST_F(Strings, WorkedExamplesGivingNumbers)
{
    // Lengths count characters and byte lengths count bytes: "héllo" is 5 characters in 6 bytes.
    // string_byte_at clamps its index into the text and reads a signed byte, so 0xC3 comes back as
    // 195 - 256 = -61 and index 10 of "abc" reads 'c', 99. string_pos gives a 1-based character
    // position or 0, and string_count counts overlapping matches, finding "aa" in "aaaa" at 1, 2
    // and 3. real skips leading spaces, stops at the first non-numeric character and reads 0x1A as
    // hex, 26.
    const NumberCase cases[] = {
        {"string_length", {"h\xC3\xA9llo"}, 5},
        {"string_byte_length", {"h\xC3\xA9llo"}, 6},
        {"string_length", {""}, 0},
        {"string_ord_at", {"abc", 4}, -1},
        {"string_ord_at", {"abc", -1}, 'a'},
        {"string_ord_at", {"x\xE2\x82\xAC", 2}, 0x20AC},
        {"string_ord_at", {"", 1}, -1},
        {"string_byte_at", {"abc", 10}, 99},
        {"string_byte_at", {"\xC3\xA9", 1}, -61},
        {"string_byte_at", {"abc", 0}, 97},
        {"string_byte_at", {"", 1}, 0},
        {"string_pos", {"lo", "hello"}, 4},
        {"string_pos", {"", "hello"}, 0},
        {"string_pos", {"x", ""}, 0},
        {"string_pos", {"z", "hello"}, 0},
        {"string_pos", {"l", "h\xC3\xA9llo"}, 3},
        {"string_pos", {"hello!", "hello"}, 0},
        {"string_count", {"aa", "aaaa"}, 3},
        {"string_count", {"", "abc"}, 3},
        {"string_count", {"a", ""}, 0},
        {"string_count", {"\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, 2},
        {"string_count", {"ab", "xabyab"}, 2},
        {"ord", {"\xC3\xA9"}, 233},
        {"ord", {""}, 0},
        {"ord", {"A"}, 65},
        {"real", {"  12.5abc"}, 12.5},
        {"real", {"0x1A"}, 26},
        {"real", {"abc"}, 0},
        {"real", {""}, 0},
        {"real", {RValue_MakeInt32(9)}, 9},
        {"real", {RValue_MakeUndefined()}, 0},
        {"real", {RValue_MakeBool(true)}, 1},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(CallReal(c.name, c.args), c.expected) << c.name << " case " << (&c - cases);

    // int64 and ptr return their own kinds rather than a real; ptr reads "ff" as hexadecimal, 255.
    Result i = Call("int64", {"123"});
    EXPECT_EQ(i.Kind(), uint32_t(VALUE_INT64));
    EXPECT_EQ(i.v.v64, 123);
    Result p = Call("ptr", {"ff"});
    EXPECT_EQ(p.Kind(), uint32_t(VALUE_PTR));
    EXPECT_EQ(reinterpret_cast<intptr_t>(p.v.ptr), 255);
}

TEST_F(Strings, UnchangedResultsShareTheArgumentString)
{
    RValue s = Str("abcdef");
    Result same = Call("string", {s});
    EXPECT_EQ(same.v.pRefString, s.pRefString);
    Result undeleted = Call("string_delete", {s, 9, 1});
    EXPECT_EQ(undeleted.v.pRefString, s.pRefString);
    // The count of 3 is s itself plus one reference held by each result, since neither call
    // changed the text and both handed back the same string.
    EXPECT_EQ(s.pRefString->m_refCount, 3);
    RValue_Release(&s);
}

TEST_F(Strings, MalformedSequencesAreReEncodedWhereCharactersAreRebuilt)
{
    // C1 81 is an overlong "A"; the decoding rule takes it as 'A'.
    EXPECT_EQ(CallText("string_char_at", {"\xC1\x81z", 1}), "A");
    EXPECT_EQ(CallText("string_delete", {"x\xC1\x81yz", 3, 1}), "xAz");
    // string_copy and inserted text are copied byte for byte.
    EXPECT_EQ(CallText("string_copy", {"\xC1\x81z", 1, 1}), "\xC1\x81");
    EXPECT_EQ(CallText("string_insert", {"\xC1\x81", "ab", 2}), "a\xC1\x81" "b");
    // string_replace rebuilds the text around the match as well, so the overlong pair before it
    // comes out as "A".
    EXPECT_EQ(CallText("string_replace", {"\xC1\x81-", "-", "+"}), "A+");
}

TEST_F(Strings, TextEndingInsideASequenceStopsAtItsTerminator)
{
    // A three-byte lead with one following byte, then the terminator.
    const char* cut = "ab\xE2\x82";
    // The cut sequence counts as one character, so 'a', 'b' and it make 3 characters over 4 bytes,
    // and position 4 lies past the end.
    EXPECT_EQ(CallReal("string_length", {cut}), 3);
    EXPECT_EQ(CallReal("string_byte_length", {cut}), 4);
    EXPECT_EQ(CallText("string_char_at", {cut, 3}), "\xEF\xBF\xBD") << "U+FFFD for the cut character";
    EXPECT_EQ(CallText("string_char_at", {cut, 4}), "");
    EXPECT_EQ(CallReal("string_ord_at", {cut, 3}), 0xFFFD);
    // string_copy keeps the two cut bytes as they are, while the upper, delete, insert and
    // replace_all calls below write U+FFFD in their place.
    EXPECT_EQ(CallText("string_copy", {cut, 2, 9}), "b\xE2\x82");
    EXPECT_EQ(CallText("string_upper", {cut}), "AB\xEF\xBF\xBD");
    EXPECT_EQ(CallText("string_delete", {cut, 1, 1}), "b\xEF\xBF\xBD");
    // Inserting past the end appends after the cut character, which is rebuilt as U+FFFD ahead of
    // the "!".
    EXPECT_EQ(CallText("string_insert", {"!", "x\xC3", 9}), "x\xEF\xBF\xBD!");
    EXPECT_EQ(CallText("string_replace_all", {"a\xC3", "a", "b"}), "b\xEF\xBF\xBD");
    EXPECT_EQ(CallReal("string_count", {"\xE2", "\xE2\xE2"}), 1) << "searched code point by code point";
    EXPECT_EQ(CallReal("string_pos", {"\xE2\x82", cut}), 3);
}

TEST_F(Strings, SetByteOutsideTheTextReportsAndReturnsACopy)
{
    // Unlike the clamping built-ins, string_set_byte_at accepts no position outside 1 to the
    // length: 0, 4 and -1 on "abc" each print an error and return the text unchanged.
    for (int index : {0, 4, -1}) {
        std::string text;
        std::string out = Printed([&] { text = CallText("string_set_byte_at", {"abc", index, 65}); });
        EXPECT_EQ(text, "abc");
        EXPECT_NE(out.find("ERROR!!! :: "), std::string::npos);
        EXPECT_NE(out.find("string_set_byte_at : index beyond end of string"), std::string::npos) << out;
    }
}

TEST_F(Strings, StringFormatKeepsAtMost255Bytes)
{
    // Width is tot + dec, 1000 + 2 = 1002 characters of right-justified padding, cut to its first
    // 255 bytes, which are all spaces.
    EXPECT_EQ(CallText("string_format", {1.0, 1000, 2}), std::string(255, ' '));
    // -20 + 2 = -18: the 4 characters of "1.00" are followed by 14 spaces to reach 18.
    std::string left = CallText("string_format", {1.0, -20, 2});
    EXPECT_EQ(left, "1.00" + std::string(14, ' ')) << "a negative width left-justifies";
    // Four hundred decimals overflow the 255-byte limit too and are cut to it.
    EXPECT_EQ(CallText("string_format", {1.0, 0, 400}).size(), 255u);
}

TEST_F(Strings, RepeatRefusesAResultTooLongForAString)
{
    std::string text = "not empty";
    // 4 bytes times 0x7FFFFFFF repetitions is 8589934588 bytes; the call prints an error and
    // returns empty text instead of building it.
    std::string out = Printed([&] { text = CallText("string_repeat", {"abcd", 0x7FFFFFFF}); });
    EXPECT_EQ(text, "");
    EXPECT_NE(out.find("string_repeat : resulting string is too long"), std::string::npos);
}

TEST_F(Strings, NonStringArgumentsAreReported)
{
    EXPECT_SCRIPT_ERROR(Call("string_length", {5}),
                        "string_length argument 1 incorrect type (0) expecting a String (QKGS)");
    EXPECT_SCRIPT_ERROR(Call("string_pos", {"a", 3}),
                        "string_pos argument 2 incorrect type (0) expecting a String (QKGS)");
    // An unset argument to real raises its own message rather than the generic wrong-type one.
    EXPECT_SCRIPT_ERROR(Call("real", {RValue{{0.0}, 0, VALUE_UNSET}}), "REAL argument is unset");

    // Where errors are only recorded, the built-ins go on with no text.
    SilentErrors silent;
    // With errors only recorded, the numeric built-ins fall back to 0, and string_ord_at to -1 as
    // for an index past the end.
    const NumberCase numbers[] = {
        {"string_length", {5}, 0},   {"string_byte_length", {5}, 0}, {"ord", {5}, 0},
        {"string_pos", {5, "abc"}, 0}, {"string_ord_at", {5, 1}, -1},  {"string_count", {5, "abc"}, 0},
        {"string_byte_at", {5, 1}, 0},
    };
    for (const NumberCase& c : numbers) EXPECT_EQ(CallReal(c.name, c.args), c.expected) << c.name;
    // Text built-ins fall back to empty text, except where another argument carries usable text: a
    // non-string search in string_replace_all returns the source "abc", and a non-string insertion
    // returns the target "ab".
    const TextCase texts[] = {
        {"string_copy", {5, 1, 2}, ""},
        {"string_char_at", {5, 1}, ""},
        {"string_delete", {5, 1, 1}, ""},
        {"string_replace", {5, "a", "b"}, ""},
        {"string_replace_all", {"abc", 5, "x"}, "abc"},
        {"string_letters", {5}, ""},
        {"string_digits", {5}, ""},
        {"string_lettersdigits", {5}, ""},
        {"string_upper", {5}, ""},
        {"string_repeat", {5, 3}, ""},
        {"string_insert", {5, "ab", 2}, "ab"},
        {"string_set_byte_at", {5, 1, 65}, ""},
    };
    for (const TextCase& c : texts) EXPECT_EQ(CallText(c.name, c.args), c.expected) << c.name;
    EXPECT_TRUE(silent.Raised());
}

// Case mapping never touches the process locale and does not depend on it.
TEST_F(Strings, CaseMappingUnderTheCLocaleLeavesTheProcessLocaleAlone)
{
    // EXPECT_EXIT runs the block in a child process, so the environment and locale set here cannot
    // leak into other tests; exit code 0 means every check held.
    EXPECT_EXIT(
        {
            setenv("LANG", "C", 1);
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            setlocale(LC_ALL, "C");
            std::string before = setlocale(LC_ALL, nullptr);
            bool ok = CallText("string_upper", {"abc1\xC3\xA9"}) == "ABC1\xC3\x89" &&
                      CallText("string_lower", {"ABC1\xC3\x89"}) == "abc1\xC3\xA9";
            ok = ok && before == "C" && std::string(setlocale(LC_ALL, nullptr)) == "C";
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // A process locale other than "C" is not reset to "C" either.
    EXPECT_EXIT(
        {
            if (!setlocale(LC_ALL, "C.UTF-8")) exit(0);  // nothing to show without it
            std::string before = setlocale(LC_ALL, nullptr);
            bool ok = CallText("string_upper", {"\xC3\xA9"}) == "\xC3\x89";
            ok = ok && std::string(setlocale(LC_ALL, nullptr)) == before;
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Strings, HelpersForOtherAreas)
{
    RValue v = RValue_MakeReal(0.5);
    // String_FromValue returns an allocated text formatted as string() does; the helpers below
    // rewrite it through its address, and MEM_FREE releases it at the end.
    char* text = String_FromValue(&v);
    EXPECT_STREQ(text, "0.50");
    String_Append(&text, "\xC3\xA9!");
    EXPECT_STREQ(text, "0.50\xC3\xA9!");
    // String_Delete counts characters from 1: deleting 3 from position 2 of "0.50é!" removes ".50"
    // and keeps the two-byte é whole.
    String_Delete(&text, 2, 3);
    EXPECT_STREQ(text, "0\xC3\xA9!");
    String_Delete(&text, 9, 1);
    EXPECT_STREQ(text, "0\xC3\xA9!") << "an index past the end changes nothing";
    // String_Substring counts from 0, unlike string_copy: position 1 of "héllo" is é, and three
    // characters give "éll".
    String_Substring(&text, "h\xC3\xA9llo", 1, 3);
    EXPECT_STREQ(text, "\xC3\xA9ll");
    String_Substring(&text, "hello", 9, 3);
    EXPECT_STREQ(text, "");
    // The last argument picks every match (true) or only the first (false).
    String_Replace(&text, "a.b.c", ".", "::", true);
    EXPECT_STREQ(text, "a::b::c");
    String_Replace(&text, "a.b.c", ".", "::", false);
    EXPECT_STREQ(text, "a::b.c");
    MEM_FREE(text);

    // Each non-ASCII character is dropped whole, both the two-byte é and the three-byte €; empty
    // or null input gives null rather than empty text.
    char* ascii = String_ToAscii("x\xC3\xA9y\xE2\x82\xACz");
    EXPECT_STREQ(ascii, "xyz");
    MEM_FREE(ascii);
    EXPECT_EQ(String_ToAscii(""), nullptr);
    EXPECT_EQ(String_ToAscii(nullptr), nullptr);
    EXPECT_EQ(String_Ord("\xE2\x82\xAC"), 0x20AC);
    EXPECT_EQ(String_Ord(nullptr), 0);
    // String_Pos is 0-based and gives -1 when absent, where string_pos is 1-based and gives 0;
    // String_ByteAt counts from 1.
    EXPECT_EQ(String_Pos("lo", "hello"), 3);
    EXPECT_EQ(String_Pos("", "hello"), -1);
    EXPECT_EQ(String_Pos("a", nullptr), -1);
    EXPECT_EQ(String_ByteAt("abc", 2), 'b');
    EXPECT_EQ(String_ByteAt(nullptr, 1), 0);
}

}  // namespace
