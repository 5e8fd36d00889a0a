#include "Files/Base/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& bytes)
{
    std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1, '#');
    Base64Encode(bytes.data(), int(bytes.size()), out.data());
    EXPECT_EQ(strlen(out.data()), out.size() - 1) << "encoding must fill exactly its documented size";
    return out.data();
}

// Decodes with the callers' usual output size; checks nothing is written past
// the decoded bytes and the terminator.
std::string Decode(const char* text)
{
    const int size = int(strlen(text) * 3 / 4 + 4);
    std::vector<char> out(size + 8, '#');
    const int n = Base64Decode(text, size, out.data(), true);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, size);
    EXPECT_EQ(out[n], '\0');
    for (int i = size; i < size + 8; ++i) EXPECT_EQ(out[i], '#') << "write past the output bound";
    return std::string(out.data(), size_t(n));
}

TEST(Base64, EncodesRfcVectorsWithPadding)
{
    const struct { const char* plain; const char* coded; } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.plain), c.coded);
        EXPECT_EQ(Decode(c.coded), c.plain) << c.coded;
    }
}

TEST(Base64, RoundTripsEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    for (size_t cut : {size_t(256), size_t(255), size_t(254)}) {
        const std::string part = all.substr(0, cut);
        EXPECT_EQ(Decode(Encode(part).c_str()), part) << cut;
    }
    EXPECT_EQ(Encode(std::string("\xfb\xff\xbf", 3)), "+/+/");
}

TEST(Base64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    const struct { const char* coded; std::string plain; } cases[] = {
        {"TWFu", "Man"},
        {"TWFuTWFu", "ManMan"},
        {"TWE", "Ma"},              // padding left out: same bytes
        {"TQ", "M"},
        {"T", ""},                  // one character gives no byte
        {"TWFu\nTWFu", "Man"},      // a line break ends the text
        {"TWFu TWFu", "Man"},
        {"TW u", "M"},              // a space inside a group cuts it
        {"TWE=TWFu", "Ma"},         // padding ends the decoding
        {"=TWFu", ""},
        {"TWFu*", "Man"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.coded), c.plain) << '"' << c.coded << '"';
}

TEST(Base64, DecodeIsCutAtTheOutputBound)
{
    char out[8];
    memset(out, '#', sizeof out);
    // Room for 3 bytes plus the terminator out of the 6 encoded.
    EXPECT_EQ(Base64Decode("Zm9vYmFy", 4, out, true), 3);
    EXPECT_EQ(std::string(out, 4), std::string("foo\0", 4));
    EXPECT_EQ(out[4], '#');

    memset(out, '#', sizeof out);
    EXPECT_EQ(Base64Decode("Zm9vYmFy", 5, out, false), 4);
    EXPECT_EQ(std::string(out, 5), "foob#");  // no terminator asked for

    memset(out, '#', sizeof out);
    EXPECT_EQ(Base64Decode("Zm9v", 1, out, true), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(Base64Decode("Zm9v", 0, out, true), 0);
    EXPECT_EQ(out[1], '#');
}

}  // namespace
