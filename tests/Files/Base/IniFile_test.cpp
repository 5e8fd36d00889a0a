// The INI reader that start-up uses for options.ini.

#include <gtest/gtest.h>

#include "Files/Base/IniFile.h"

namespace {

TEST(IniFile, ParsesSectionsKeysQuotesAndComments)
{
    IniFile ini;
    ini.LoadFromText(
        "\xEF\xBB\xBF"
        "dropped=before any section\n"
        "[Mac] ; a comment\n"
        "DisplayName = \"Quoted ; kept\"  trailing\n"
        "Plain = value with blanks   # comment\n"
        "Empty=\n"
        "Next=1\n"
        "[Other]\n"
        "Key=first\n"
        "Key=second\n"
        "[Mac]\n"
        "Late=yes\n"
        "Last=");
    EXPECT_EQ(ini.FindKey("Mac", "dropped"), nullptr);
    // The later [Mac] hides the earlier one.
    EXPECT_STREQ(ini.ReadString("Mac", "Late", "x"), "yes");
    EXPECT_STREQ(ini.ReadString("Mac", "Last", "x"), "");
    EXPECT_STREQ(ini.ReadString("Mac", "DisplayName", "none"), "none");
    EXPECT_STREQ(ini.ReadString("Other", "Key", ""), "second");
    EXPECT_EQ(ini.ReadInt("Other", "Missing", 7), 7);

    IniFile first;
    first.LoadFromText("[Mac]\nDisplayName = \"Quoted ; kept\"  trailing\nPlain = value with blanks   # c\n"
                       "Empty=\nNext=-12abc\n");
    EXPECT_STREQ(first.ReadString("Mac", "DisplayName", ""), "Quoted ; kept");
    EXPECT_STREQ(first.ReadString("Mac", "Plain", ""), "value with blanks");
    // A key whose '=' ends its line is dropped; the next line is read on.
    EXPECT_EQ(first.FindKey("Mac", "Empty"), nullptr);
    EXPECT_EQ(first.ReadInt("Mac", "Next", 0), -12);
}

TEST(IniFile, UnterminatedInputEndsCleanly)
{
    struct Case {
        const char* text;
        const char* key;  // the value of [Mac] Key, or null
    } cases[] = {{"[", nullptr},          {"[Mac", nullptr},   {"[Mac]\nKey", nullptr},
                 {"[Mac]\nKey=\"open", "open"}, {"[Mac]\n;", nullptr}, {"[Mac]\nKey=", ""},
                 {"", nullptr}};
    for (const Case& c : cases) {
        IniFile ini;
        ini.LoadFromText(c.text);
        IniKey* k = ini.FindKey("Mac", "Key");
        if (c.key) {
            ASSERT_NE(k, nullptr) << c.text;
            EXPECT_STREQ(k->value, c.key);
        } else {
            EXPECT_EQ(k, nullptr) << c.text;
        }
    }
}

}  // namespace
