// The runtime's JSON reader: values, lookups, escapes and failures.

#include <cmath>
#include <vector>

#include "Files/Skeleton/Json.h"
#include "skeleton_test_support.h"

using namespace SkeletonTest;

namespace {

// The bytes of a parsed string value.
std::vector<unsigned char> StringBytes(const char* text)
{
    Json* root = Json_Create(text);
    EXPECT_NE(root, nullptr) << text;
    if (!root) return {};
    EXPECT_EQ(root->type, JSON_STRING) << text;
    std::vector<unsigned char> bytes(root->valueString, root->valueString + std::strlen(root->valueString));
    Json_Dispose(root);
    return bytes;
}

}  // namespace

TEST(SkeletonJson, ReadsATreeInDocumentOrder)
{
    AllocationCounter counter;
    const char* text = " {\"bones\": [ {\"name\": \"root\", \"x\": 1.5}, {\"name\": \"arm\"} ],\n"
                       "  \"flag\": true, \"off\": false, \"none\": null, \"empty\": [], \"obj\": {} } trailing";
    Json* root = Json_Create(text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type, JSON_OBJECT);
    EXPECT_EQ(root->size, 6);
    EXPECT_EQ(root->name, nullptr);

    Json* bones = Json_GetItem(root, "bones");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->type, JSON_ARRAY);
    EXPECT_EQ(bones->size, 2);
    Json* first = bones->child;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, nullptr);  // array elements have no name
    EXPECT_STREQ(Json_GetString(first, "name", nullptr), "root");
    EXPECT_FLOAT_EQ(Json_GetFloat(first, "x", 0), 1.5f);
    EXPECT_EQ(Json_GetInt(first, "x", 0), 1);
    EXPECT_FLOAT_EQ(Json_GetFloat(first, "y", 7), 7.0f);  // missing: the default
    ASSERT_NE(first->next, nullptr);
    EXPECT_STREQ(Json_GetString(first->next, "name", nullptr), "arm");
    EXPECT_EQ(first->next->next, nullptr);
    // Elements are found by a null name.
    EXPECT_EQ(Json_GetItem(bones, nullptr), first);
    EXPECT_EQ(Json_GetItem(bones, "name"), nullptr);

    EXPECT_EQ(Json_GetItem(root, "flag")->type, JSON_TRUE);
    EXPECT_EQ(Json_GetItem(root, "off")->type, JSON_FALSE);
    EXPECT_EQ(Json_GetItem(root, "none")->type, JSON_NULL);
    EXPECT_EQ(Json_GetItem(root, "empty")->size, 0);
    EXPECT_EQ(Json_GetItem(root, "empty")->child, nullptr);
    EXPECT_EQ(Json_GetItem(root, "obj")->type, JSON_OBJECT);

    // Getters take the child's own fields whatever its type.
    EXPECT_EQ(Json_GetInt(root, "flag", 5), 1);
    EXPECT_FLOAT_EQ(Json_GetFloat(root, "flag", 5), 0.0f);
    EXPECT_EQ(Json_GetString(root, "none", "default"), nullptr);
    EXPECT_STREQ(Json_GetString(root, "missing", "default"), "default");

    Json_Dispose(root);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST(SkeletonJson, MemberNamesIgnoreLetterCase)
{
    Json* root = Json_Create("{\"Bones\": 1, \"BONES\": 2, \"drawOrder\": 3}");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Json_GetInt(root, "bones", 0), 1);  // the first in the text
    EXPECT_EQ(Json_GetInt(root, "draworder", 0), 3);
    EXPECT_STREQ(Json_GetItem(root, "bones")->name, "Bones");
    EXPECT_EQ(Json_GetItem(root, "bone"), nullptr);
    Json_Dispose(root);
}

TEST(SkeletonJson, NumbersAreSinglePrecision)
{
    struct Case {
        const char* text;
        float value;
        int intValue;
    };
    const Case cases[] = {
        {"16777217", 16777216.0f, 16777216},
        {"-2.7", -2.7f, -2},
        {"2.7", 2.7f, 2},
        {"1e3", 1000.0f, 1000},
        {"-0", 0.0f, 0},
        {"0.1", 0.1f, 0},
        // Out of the int range: the smallest int, never an undefined cast.
        {"1e20", 1e20f, INT32_MIN},
        {"-1e40", -HUGE_VALF, INT32_MIN},
    };
    for (const Case& c : cases) {
        Json* root = Json_Create(c.text);
        ASSERT_NE(root, nullptr) << c.text;
        EXPECT_EQ(root->type, JSON_NUMBER) << c.text;
        EXPECT_FLOAT_EQ(root->valueFloat, c.value) << c.text;
        EXPECT_EQ(root->valueInt, c.intValue) << c.text;
        Json_Dispose(root);
    }
    // The value ends where the number does.
    Json* root = Json_Create("[1.5e1,-3]");
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->child->valueFloat, 15.0f);
    EXPECT_EQ(root->child->next->valueInt, -3);
    Json_Dispose(root);
}

TEST(SkeletonJson, StringEscapesBecomeUtf8)
{
    using Bytes = std::vector<unsigned char>;
    EXPECT_EQ(StringBytes("\"a\\b\\f\\n\\r\\t\\\"\\\\\\/z\""), (Bytes{'a', 8, 12, 10, 13, 9, '"', '\\', '/', 'z'}));
    EXPECT_EQ(StringBytes("\"\\u0041\\u00e9\\u20AC\""), (Bytes{'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
    // A surrogate pair is one 4-byte character.
    EXPECT_EQ(StringBytes("\"\\ud83d\\ude00\""), (Bytes{0xF0, 0x9F, 0x98, 0x80}));
    // A lone second half and U+0000 write nothing.
    EXPECT_EQ(StringBytes("\"x\\udc00y\\u0000z\""), (Bytes{'x', 'y', 'z'}));
    // A first half not followed by an escape: nothing, and only it is skipped.
    EXPECT_EQ(StringBytes("\"\\ud83dab\""), (Bytes{'a', 'b'}));
    // A first half followed by a unit that is no second half: nothing, and
    // both escapes are skipped.
    EXPECT_EQ(StringBytes("\"\\ud83d\\u0041b\""), (Bytes{'b'}));
    // Fewer than four digits: the four bytes after the u are skipped anyway.
    EXPECT_EQ(StringBytes("\"\\u41zzq\""), (Bytes{'A', 'q'}));
    // Unterminated strings end with the text; so does a final backslash.
    EXPECT_EQ(StringBytes("\"open"), (Bytes{'o', 'p', 'e', 'n'}));
    EXPECT_EQ(StringBytes("\"open\\"), (Bytes{'o', 'p', 'e', 'n'}));
    EXPECT_EQ(StringBytes("\"\\u12"), (Bytes{0x12}));
}

TEST(SkeletonJson, FailuresSetTheErrorPosition)
{
    struct Case {
        const char* text;
        int errorOffset;  // into text
    };
    const Case cases[] = {
        {"[1, 2 x", 6},           // a missing ']' : the byte found instead
        {"[1, 2", 5},             // the end of the text
        {"  @", 2},               // no value starts here
        {"{\"a\" 1}", 5},         // no colon
        {"{\"a\": 1 \"b\": 2}", 8},
        {"{a: 1}", 1},            // a member name must be a string
        {"[tru]", 1},
        {"[-]", 1},
        {"[1,]", 3},
        {"", 0},
    };
    for (const Case& c : cases) {
        AllocationCounter counter;
        EXPECT_EQ(Json_Create(c.text), nullptr) << c.text;
        EXPECT_EQ(Json_GetError(), c.text + c.errorOffset) << c.text;
        EXPECT_EQ(AllocationCounter::Live(), 0) << c.text;
    }
    // A later success clears it.
    Json* root = Json_Create("1");
    EXPECT_EQ(Json_GetError(), nullptr);
    Json_Dispose(root);
    EXPECT_EQ(Json_Create(nullptr), nullptr);
    EXPECT_EQ(Json_GetError(), nullptr);
}

TEST(SkeletonJson, LooseReadingOfWordsAndTrailingText)
{
    // A word is read by its letters alone; the parser goes on after them.
    Json* root = Json_Create("truex");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type, JSON_TRUE);
    Json_Dispose(root);
    EXPECT_EQ(Json_Create("[truex]"), nullptr);

    // Only the first value is read.
    root = Json_Create("{\"a\": 1} {\"b\": 2}");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->size, 1);
    EXPECT_EQ(Json_GetItem(root, "b"), nullptr);
    Json_Dispose(root);
}

TEST(SkeletonJson, NestingDepthIsBounded)
{
    std::string ok(JSON_MAX_DEPTH, '[');
    ok += std::string(JSON_MAX_DEPTH, ']');
    Json* root = Json_Create(ok.c_str());
    ASSERT_NE(root, nullptr);
    Json_Dispose(root);

    AllocationCounter counter;
    std::string deep(JSON_MAX_DEPTH + 1, '[');
    deep += std::string(JSON_MAX_DEPTH + 1, ']');
    EXPECT_EQ(Json_Create(deep.c_str()), nullptr);
    EXPECT_EQ(Json_GetError(), deep.c_str() + JSON_MAX_DEPTH);
    EXPECT_EQ(AllocationCounter::Live(), 0);

    // Far deeper text fails the same way instead of exhausting the stack.
    std::string deeper(1000000, '[');
    EXPECT_EQ(Json_Create(deeper.c_str()), nullptr);
    EXPECT_NE(Json_GetError(), nullptr);
}

TEST(SkeletonJson, LengthBoundedTextIsNotReadPastItsEnd)
{
    // Exactly the bytes, no terminator: the address sanitizer sees any read
    // past the end.  Cut inside a number, a string, an escape (also right
    // after its backslash) and a word.
    const char* texts[] = {"[1.25", "{\"name\": \"ab", "\"\\u00", "\"ab\\", "[tr", "[1e"};
    for (const char* text : texts) {
        std::vector<char> bytes(text, text + std::strlen(text));
        Json* root = Json_CreateWithLength(bytes.data(), int(bytes.size()));
        Json_Dispose(root);
    }
    std::vector<char> number{'4', '2'};
    Json* root = Json_CreateWithLength(number.data(), 2);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->valueInt, 42);
    Json_Dispose(root);
    // A zero byte ends the text early.
    root = Json_CreateWithLength("[1]\0garbage", 11);
    ASSERT_NE(root, nullptr);
    Json_Dispose(root);
    std::vector<char> cut{'"', 'a', '\0', 'b', '"'};
    root = Json_CreateWithLength(cut.data(), 5);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->valueString, "a");
    Json_Dispose(root);
}
