// INI documents: the syntax, writing, deleting and serialising, the file
// in the save area, and the current document of the built-ins.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "Files/Base/IniFile.h"
#include "Files/Code/Console.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "support/RunnerTestUtil.h"

namespace {

TEST(IniFile, ParsesSectionsKeysQuotesAndComments)
{
    IniFile ini;
    // The byte-order mark is skipped and the key before any section is dropped. Two sections share
    // the name [Mac], and lookups find the later one.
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
    // DisplayName is only in the hidden first [Mac], so the default comes back.
    EXPECT_STREQ(ini.ReadString("Mac", "DisplayName", "none"), "none");
    // Within one section a repeated key reads as its later value.
    EXPECT_STREQ(ini.ReadString("Other", "Key", ""), "second");
    EXPECT_EQ(ini.ReadInt("Other", "Missing", 7), 7);

    // A second document is needed because in the first one the earlier [Mac] is hidden.
    IniFile first;
    first.LoadFromText("[Mac]\nDisplayName = \"Quoted ; kept\"  trailing\nPlain = value with blanks   # c\n"
                       "Empty=\nNext=-12abc\n");
    // A quoted value keeps its semicolon, and text after the closing quote is dropped. An unquoted
    // value stops at ';' or '#' and loses its trailing blanks.
    EXPECT_STREQ(first.ReadString("Mac", "DisplayName", ""), "Quoted ; kept");
    EXPECT_STREQ(first.ReadString("Mac", "Plain", ""), "value with blanks");
    // A key whose '=' ends its line is dropped; the next line is read on.
    EXPECT_EQ(first.FindKey("Mac", "Empty"), nullptr);
    // ReadInt takes the leading signed digits and ignores the "abc".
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
    // "Key=" at the very end of the text gives an empty value, unlike "Empty=" followed by a line
    // break, which drops the key.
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

// --- The document: syntax cases, writing, serialising, the file ---------------------------

std::string Serialised(IniFile& ini)
{
    // Serialise returns text from the memory manager that the caller frees; it also clears the
    // modified flag.
    char* text = ini.Serialise();
    std::string s = text;
    MEM_FREE(text);
    return s;
}

std::string Reserialised(const std::string& text)
{
    IniFile ini;
    ini.LoadFromText(text.c_str());
    return Serialised(ini);
}

TEST(IniFile, ValueAndKeySyntax)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value;  // null: the key is not there
    } cases[] = {
        {"[a]\r\nx = 1 ; note\r\n", "a", "x", "1"},
        {"[s]\nk=\"  v  \"\n", "s", "k", "  v"},
        {"[s]\nk=' a;b '\n", "s", "k", " a;b"},
        {"[s]\nk=\"open\nn=2", "s", "k", "open"},
        {"[s]\nk=\"open\nn=2", "s", "n", "2"},
        {"[s]\nk=#v\n", "s", "k", nullptr},
        {"[s]\nk=\"#v\"\n", "s", "k", "#v"},
        {"[s]\nk=\nj=1\n", "s", "k", nullptr},
        {"[s]\nk=\nj=1\n", "s", "j", "1"},
        {"[s]\nk=\"\"\n", "s", "k", ""},
        {"[s]\n=v\n", "s", "", "v"},
        {"[s]\r\njunk\r\nk=1\r\n", "s", "junk\r\nk", "1"},
        {"[a]\n; c\n[b]\nk=1\n", "b", "k", "1"},
        {"[a]\n# c\nk=2\n", "a", "k", "2"},
        {"\xEF\xBB\xBF[b]\nk=1", "b", "k", "1"},
        {"k=1\n", "", "k", nullptr},
        {"[s]\nk=\"a\"b\" tail\n", "s", "k", "a"},
    };
    // Trailing blanks go even inside quotes ("  v  " gives "  v"), and single quotes quote as
    // well. An unclosed quote ends at the line break, and the next line is still read. A '#' right
    // after '=' drops the key. A key runs across line breaks up to the next '=', so "junk\r\nk" is
    // one key.
    for (const Case& c : cases) {
        IniFile ini;
        ini.LoadFromText(c.text);
        IniKey* k = ini.FindKey(c.section, c.key);
        if (!c.value) {
            EXPECT_EQ(k, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(k, nullptr) << c.text;
        EXPECT_STREQ(k->value, c.value) << c.text;
    }
}

TEST(IniFile, SerialisingKeepsTheOrderOfTheText)
{
    IniFile ini;
    ini.LoadFromText("[A]\na=1\nb=2\n[B]\nc=3\n");
    std::string once = Serialised(ini);
    // Every value is written in double quotes with CRLF line ends, and sections and keys keep the
    // order of the text.
    EXPECT_EQ(once, "[A]\r\na=\"1\"\r\nb=\"2\"\r\n[B]\r\nc=\"3\"\r\n");
    // A document loaded and saved any number of times stays as it is.
    EXPECT_EQ(Reserialised(once), once);
    EXPECT_EQ(Reserialised(Reserialised(once)), once);

    IniFile empty;
    // Text with no section serialises to the empty text.
    empty.LoadFromText("no sections here");
    EXPECT_EQ(Serialised(empty), "");
}

TEST(IniFile, WritesAndDeletionsUseTheLaterOfTwoNames)
{
    IniFile ini;
    ini.LoadFromText("[A]\nx=1\nx=one\n[B]\ny=2\n[A]\nx=2\n");
    EXPECT_STREQ(ini.ReadString("A", "x", ""), "2");
    // The write replaces x in the later [A]. The new key below is added to that same later
    // section.
    EXPECT_TRUE(ini.WriteString("A", "x", "3"));
    EXPECT_TRUE(ini.WriteString("A", "new", nullptr));  // no value: the empty text
    EXPECT_TRUE(ini.WriteString("C", "z", "9"));        // a new section goes at the end
    EXPECT_EQ(Serialised(ini),
              "[A]\r\nx=\"1\"\r\nx=\"one\"\r\n[B]\r\ny=\"2\"\r\n[A]\r\nx=\"3\"\r\nnew=\"\"\r\n[C]\r\nz=\"9\"\r\n");

    // Only the later [A] is removed.
    EXPECT_TRUE(ini.DeleteSection("A"));
    EXPECT_STREQ(ini.ReadString("A", "x", ""), "one") << "the earlier section is found again, its later key";
    // DeleteKey removes the later x, "one", leaving "1".
    EXPECT_TRUE(ini.DeleteKey("A", "x"));
    EXPECT_STREQ(ini.ReadString("A", "x", ""), "1");
    EXPECT_FALSE(ini.DeleteKey("A", "missing"));
    EXPECT_FALSE(ini.DeleteSection("missing"));
    // A null section or key is refused.
    EXPECT_FALSE(ini.WriteString(nullptr, "k", "v"));
    EXPECT_FALSE(ini.WriteString("A", nullptr, "v"));

    // Values are written without escaping: a quote cuts the value read back.
    ini.WriteString("Q", "k", "say \"hi\"");
    // In memory the value keeps its quotes; only reading it back from text cuts it.
    EXPECT_STREQ(ini.ReadString("Q", "k", ""), "say \"hi\"");
    IniFile back;
    back.LoadFromText(Serialised(ini).c_str());
    EXPECT_STREQ(back.ReadString("Q", "k", ""), "say") << "cut at the quote, then its trailing blank";
}

TEST(IniFile, ModifiedFlagFollowsChanges)
{
    IniFile ini;
    ini.LoadFromText("[A]\nx=1\n");
    EXPECT_FALSE(ini.Modified());
    EXPECT_FALSE(ini.DeleteKey("A", "nothing"));
    EXPECT_FALSE(ini.Modified()) << "a deletion that removed nothing changes nothing";
    // Writing the value the key already has still counts as a change.
    ini.WriteString("A", "x", "1");
    EXPECT_TRUE(ini.Modified());
    Serialised(ini);
    EXPECT_FALSE(ini.Modified());
}

class IniFileOnDisk : public ::testing::Test {
protected:
    // The fixture gives each test a temporary area with the game's paths pointing into it, and
    // captures console output for the messages.
    std::string SaveFile(const std::string& name) const { return area.SavePath(name); }
    std::string Contents(const std::string& path) const { return area.ReadText(path); }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::ConsoleCapture console;
};

TEST_F(IniFileOnDisk, ADocumentIsWrittenOnlyWhenChanged)
{
    {
        IniFile ini("progress.ini");
        // A document with a name is read from the save area and written back there when it is
        // serialised while changed.
        EXPECT_STREQ(ini.FileName(), "progress.ini");
        ini.WriteString("World1", "level", "4");
        ini.WriteString("World1", "stars", "11");
        MEM_FREE(ini.Serialise());
    }
    EXPECT_EQ(Contents(SaveFile("progress.ini")), "[World1]\r\nlevel=\"4\"\r\nstars=\"11\"\r\n");

    IniFile again("progress.ini");
    EXPECT_STREQ(again.ReadString("World1", "stars", ""), "11");
    // The file is removed first, so its absence afterwards proves that nothing was written.
    unlink(SaveFile("progress.ini").c_str());
    MEM_FREE(again.Serialise());
    EXPECT_FALSE(Exists(SaveFile("progress.ini"))) << "an unchanged document is not written";
}

TEST_F(IniFileOnDisk, TheFlushCommandWritesAtOnceAndStoresNothing)
{
    IniFile ini("settings.ini");
    ini.WriteString("Audio", "volume", "7");
    // This key writes the file at once and is never stored; any other key under SYSTEM_COMMAND is
    // accepted and dropped as well.
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(Contents(SaveFile("settings.ini")), "[Audio]\r\nvolume=\"7\"\r\n");
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "OTHER", "x"));
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
}

TEST_F(IniFileOnDisk, AFileThatCannotBeReadIsNeverReplaced)
{
    // A save file the reader refuses (larger than file lengths go): writing
    // the nearly empty document back would destroy the player's file.
    std::string path = SaveFile("settings.ini");
    area.Write("save/corvane/settings.ini", std::string("[A]\r\nx=\"1\"\r\n"));
    // truncate grows the file past 0x7FFFFFFF bytes without writing data, beyond what the reader
    // accepts.
    ASSERT_EQ(truncate(path.c_str(), 0x7FFFFFFFll + 16), 0);
    IniFile ini("settings.ini");
    ini.WriteString("A", "y", "2");
    MEM_FREE(ini.Serialise());
    // After a failed or refused write, WriteFailed is set and the document stays modified.
    EXPECT_TRUE(ini.WriteFailed());
    EXPECT_TRUE(ini.Modified());
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0x7FFFFFFFll + 16);
    EXPECT_NE(console.Text().find("could not be read, so it is not overwritten"), std::string::npos);
}

TEST_F(IniFileOnDisk, AFailedWriteIsReportedAndTheDocumentStaysChanged)
{
    // A name outside the save area maps to no writable place.
    IniFile ini("/nonexistent_folder_for_ini/settings.ini");
    ini.WriteString("A", "x", "1");
    MEM_FREE(ini.Serialise());
    EXPECT_TRUE(ini.WriteFailed());
    EXPECT_TRUE(ini.Modified());
    EXPECT_NE(console.Text().find("Could not write INI file /nonexistent_folder_for_ini/settings.ini"),
              std::string::npos);
}

TEST_F(IniFileOnDisk, TheCurrentDocumentIsClosedByTheNextOpen)
{
    // Opening with no name leaves no current document.
    Ini_Open(nullptr);
    EXPECT_EQ(Ini_Current(), nullptr);
    Ini_Open("a.ini");
    Ini_Current()->WriteString("S", "k", "1");
    Ini_Open("b.ini");  // writes a.ini
    EXPECT_EQ(Contents(SaveFile("a.ini")), "[S]\r\nk=\"1\"\r\n");
    // A document opened from text has no file name, so closing it writes no file.
    Ini_OpenFromString("[T]\nv=2\n");
    EXPECT_STREQ(Ini_Current()->ReadString("T", "v", ""), "2");
    EXPECT_EQ(Ini_Current()->FileName(), nullptr);
    // Ini_Close returns the current document serialised, for the caller to free, and null when
    // none is open.
    char* text = Ini_Close();
    EXPECT_STREQ(text, "[T]\r\nv=\"2\"\r\n");
    MEM_FREE(text);
    EXPECT_EQ(Ini_Close(), nullptr);
    EXPECT_FALSE(Exists(SaveFile("b.ini"))) << "b.ini was never changed";
}

// Mutated INI texts parse, serialise and parse again without a fault; after
// two saves the text no longer changes.
TEST(IniFile, MutatedTextsNeverBreakTheParser)
{
    // The seeds include a byte-order mark, an unclosed quote, an empty key, stray lines and an
    // unclosed section.
    const std::vector<std::string> seeds = {
        "[Audio]\r\nvolume=\"7\"\r\nmusic = 0.5 ; note\r\n[Video]\r\nfull='yes'\r\n",
        "\xEF\xBB\xBF[a]\n#c\nk=\"v\"\n[b]\n=x\njunk\nz=1\n",
        "[x]k=\"unterminated\n[y]\n;\n#\n[z",
    };
    const std::string alphabet = "[]=\"';#\r\n \tab\xEF\xBB\xBF";
    // The fixed seed makes every round, and any failing text, repeat from run to run.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        // Each round mutates one of the three seeds in turn, drawing on the alphabet of the
        // characters the parser treats specially.
        std::string text = RunnerTest::MutateText(seeds[size_t(round) % seeds.size()], alphabet, random, 6);
        std::string once = Reserialised(text);
        std::string twice = Reserialised(once);
        // The first save may still change the text; from the second save on, it must stay the
        // same.
        ASSERT_EQ(Reserialised(twice), twice) << "from: " << text;
    }
}

}  // namespace
