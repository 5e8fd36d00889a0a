/*
 * Checks the UTF-8 helpers: decoding picks a sequence's length from its lead byte alone and never
 * reads past the terminator, encoding uses one to three bytes for code points up to 0xFFFF,
 * comparisons work on decoded code points, and case mapping leaves the process locale untouched.
 * Each decoding case is copied into an ExactText block, so AddressSanitizer reports any read
 * beyond the terminator. Decode walks a text with utf8_next_char and then checks that one more
 * call at the terminator returns 0 without moving the cursor.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/UTF8.h"

namespace {

// A text in a heap block of exactly its bytes and terminator, so that a read
// past the terminator is caught by AddressSanitizer.
struct ExactText {
    // Owns the block, which is bytes.size() + 1 long, so no slack follows the terminator for a
    // stray read to land in.
    std::unique_ptr<char[]> block;
    explicit ExactText(const std::string& bytes) : block(new char[bytes.size() + 1])
    {
        memcpy(block.get(), bytes.data(), bytes.size());
        block[bytes.size()] = '\0';
    }
    const char* get() const { return block.get(); }
};

// Returns every code point utf8_next_char yields up to the first zero byte; a cut sequence must
// leave the cursor on the terminator, or this loop would run past the block.
std::vector<uint16_t> Decode(const char* text)
{
    std::vector<uint16_t> out;
    const char* p = text;
    while (*p) out.push_back(utf8_next_char(&p));
    EXPECT_EQ(utf8_next_char(&p), 0) << "the terminator decodes as 0";
    EXPECT_EQ(*p, '\0') << "and the cursor stays on it";
    return out;
}

// Each case is checked three ways: the full decode, utf8_length (which must count the same steps,
// so the cut four-byte case has length 2), and utf8_char_at on the first code point. The expected
// values follow from the payload bits, e.g. "\x85\x41" gives (0x05 << 6) | 0x01 = 0x141.
TEST(UTF8, DecodesByTheLeadByteAlone)
{
    struct {
        std::string bytes;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"A", {0x41}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xEF\xBF\xBF", {0xFFFF}},
        {"\xC1\x81", {0x41}},                   // overlong, not validated
        {"\x85\x41", {(0x05 << 6) | 0x01}},      // a continuation byte read as a two-byte lead
        {"\xA5\x80\x80", {0x5000}},              // bit 0x20 set: three bytes
        // A four-byte lead is read as a three-byte lead; the fourth byte is then
        // a lead of its own, cut by the terminator.
        {"\xF0\x9F\x98\x80", {(0x1F << 6) | 0x18, 0xFFFD}},
        {"a\xC3\xA9z", {'a', 0xE9, 'z'}},
    };
    for (auto& c : cases) {
        ExactText t(c.bytes);
        EXPECT_EQ(Decode(t.get()), c.codes) << c.bytes;
        EXPECT_EQ(utf8_length(t.get()), int(c.codes.size())) << c.bytes;
        EXPECT_EQ(utf8_char_at(t.get()), c.codes[0]);
    }
    // A null text has length 0.
    EXPECT_EQ(utf8_length(nullptr), 0);
}

// Every case ends inside a multi-byte sequence, with the terminator as the block's last byte, so a
// step over it reads outside the allocation.
TEST(UTF8, ASequenceCutByTheTerminatorIsNeverReadPast)
{
    struct {
        std::string bytes;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"\xC3", {0xFFFD}},
        {"\xE2", {0xFFFD}},
        {"\xE2\x82", {0xFFFD}},
        {"ab\xE2\x82", {'a', 'b', 0xFFFD}},
        {"\xC3\xA9\xC3", {0xE9, 0xFFFD}},
    };
    for (auto& c : cases) {
        ExactText t(c.bytes);
        EXPECT_EQ(Decode(t.get()), c.codes);
        EXPECT_EQ(utf8_length(t.get()), int(c.codes.size()));
        // Skipping 99 characters stops on the terminator, one past the last byte, for every case.
        EXPECT_EQ(*utf8_skip(t.get(), 99), '\0');
        EXPECT_EQ(utf8_skip(t.get(), 99), t.get() + c.bytes.size());
        EXPECT_EQ(utf8_compare(t.get(), t.get()), 0);
        // The empty text ends at once, so the result is the first code point less the terminator's
        // 0, e.g. 0xFFFD for the lone "\xC3".
        EXPECT_EQ(utf8_compare_n(t.get(), "", 5), int(c.codes[0]));
        EXPECT_EQ(utf8_find(t.get(), "z"), nullptr);
    }
}

// Code points below 0x80 take one byte, below 0x800 two, the rest three; the cases sit on each
// boundary, e.g. 0x7FF is the last two-byte value and 0x800 the first three-byte one.
TEST(UTF8, EncodesInOneToThreeBytes)
{
    struct {
        uint16_t code;
        std::string bytes;
    } cases[] = {
        {0x41, "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"}, {0x20AC, "\xE2\x82\xAC"}, {0xFFFF, "\xEF\xBF\xBF"},
    };
    for (auto& c : cases) {
        // Zeroed room for the three-byte maximum; out - buffer is the count that utf8_put_char
        // wrote.
        char buffer[4] = {};
        char* out = buffer;
        utf8_put_char(&out, c.code);
        EXPECT_EQ(std::string(buffer, size_t(out - buffer)), c.bytes) << c.code;
        EXPECT_EQ(utf8_char_size(c.code), int(c.bytes.size()));
        EXPECT_EQ(utf8_char_at(c.bytes.c_str()), c.code) << "round trip";
    }
    // The writable-cursor form of the decoder moves the same way.
    char text[] = "\xE2\x82\xAC!";
    // The char* form advances the same way: 0x20AC takes three bytes, so p lands on '!'.
    char* p = text;
    EXPECT_EQ(utf8_next_char(&p), 0x20AC);
    EXPECT_EQ(p, text + 3);
}

TEST(UTF8, Comparisons)
{
    EXPECT_EQ(utf8_compare("abc", "abc"), 0);
    EXPECT_EQ(utf8_compare("abd", "abc"), 1);
    EXPECT_EQ(utf8_compare("ab", "abc"), -'c') << "the terminator counts as 0";
    // The result is the difference of decoded values, 0x20AC - 0xE9 = 0x1FC3, not of the lead
    // bytes.
    EXPECT_EQ(utf8_compare("\xE2\x82\xAC", "\xC3\xA9"), 0x20AC - 0xE9) << "by code point, not byte";
    EXPECT_EQ(utf8_compare(nullptr, ""), 0);
    EXPECT_EQ(utf8_compare_nocase("HeLLo", "hello"), 0);
    EXPECT_EQ(utf8_compare_nocase("Hellp", "hello"), 'p' - 'o');
    // Folding only decides whether letters match; the returned value is the raw 0x42 - 0x61 = -31.
    EXPECT_EQ(utf8_compare_nocase("B", "a"), 'B' - 'a') << "the difference of the unchanged code points";
    EXPECT_NE(utf8_compare_nocase("\xC3\x89", "\xC3\xA9"), 0) << "only ASCII letters fold";
    EXPECT_EQ(utf8_compare_n("abcdef", "abcxyz", 3), 0);
    // With n = 4 the fourth code points 'd' and 'x' are reached; with n = 3 they are not, and n =
    // 0 compares nothing.
    EXPECT_EQ(utf8_compare_n("abcdef", "abcxyz", 4), 'd' - 'x');
    EXPECT_EQ(utf8_compare_n("ab", "ab", 10), 0);
    EXPECT_EQ(utf8_compare_n("x", "y", 0), 0);

    // The accented letter takes two bytes, so after 'h' the first "llo" starts at byte 3 and "w"
    // at byte 7 (1 + 2 + 3 + 1); utf8_find returns byte pointers into the text.
    const char* text = "h\xC3\xA9llo w\xC3\xA9llo";
    EXPECT_EQ(utf8_find(text, "llo"), text + 3);
    EXPECT_EQ(utf8_find(text, "w\xC3\xA9"), text + 7);
    EXPECT_EQ(utf8_find(text, "lloo"), nullptr);
    EXPECT_EQ(utf8_find(text, ""), text);
    EXPECT_EQ(utf8_find(nullptr, "a"), nullptr);
}

TEST(UTF8, CaseMappingIsIndependentOfTheProcessLocale)
{
    // Saved so that the last check can show no case-mapping call changed the process locale.
    std::string before = setlocale(LC_ALL, nullptr);
    EXPECT_EQ(utf8_to_upper('a'), 'A');
    EXPECT_EQ(utf8_to_upper('1'), '1');
    EXPECT_EQ(utf8_to_lower('Q'), 'q');
    EXPECT_EQ(utf8_to_upper(0xE9), 0xC9);
    EXPECT_EQ(utf8_to_lower(0xC9), 0xE9);
    EXPECT_EQ(utf8_to_upper(0x3B1), 0x391) << "Greek alpha";
    EXPECT_EQ(utf8_to_lower(0x416), 0x436) << "Cyrillic Zhe";
    EXPECT_EQ(utf8_to_upper(0x20AC), 0x20AC) << "not a letter";
    EXPECT_EQ(utf8_to_lower(0xE9), 0xE9) << "already lower case";
    EXPECT_EQ(std::string(setlocale(LC_ALL, nullptr)), before);
    EXPECT_NE(UTF8_TextLocale(), locale_t(nullptr));
    EXPECT_EQ(UTF8_TextLocale(), UTF8_TextLocale()) << "made once";
}

}  // namespace
