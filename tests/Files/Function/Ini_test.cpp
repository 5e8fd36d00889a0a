// The INI built-ins on the current document, and the settings files a game
// keeps with them.

#include <string>

#include "Files/Base/IniFile.h"
#include "file_test_support.h"

namespace {

using IniBuiltins = FileTest;

// Tests the INI built-ins that work on the single current document: number parsing and defaults,
// key and section existence and deletion, and the reports given when no document is open. It also
// checks the text written on close and that a document read from the bundle is written to the save
// area. FileTest supplies a scratch area with bundle and save folders and captures the console
// output. Documents come from ini_open_from_string or ini_open and end with ini_close, which
// returns the text, or with File_CloseAll.
TEST_F(IniBuiltins, NumbersAndDefaults)
{
    Call("ini_open_from_string", {"[s]\nhalf=1.5x\ncomma=1,5\nword=abc\nhex=0x10\n"});
    // Reading stops where the number stops: "1.5x" reads 1.5, "1,5" reads 1.
    EXPECT_EQ(CallReal("ini_read_real", {"s", "half", 0}), 1.5);
    EXPECT_EQ(CallReal("ini_read_real", {"s", "comma", 0}), 1);
    // A key that exists but holds no number reads 0, not the default 9.
    EXPECT_EQ(CallReal("ini_read_real", {"s", "word", 9}), 0);
    // A 0x prefix is read as hexadecimal: 0x10 is 16.
    EXPECT_EQ(CallReal("ini_read_real", {"s", "hex", 0}), 16);
    EXPECT_EQ(CallReal("ini_read_real", {"s", "missing", 9}), 9);

    Call("ini_write_real", {"s", "r", 2.5});
    // Real values are written with six decimals.
    EXPECT_EQ(CallText("ini_read_string", {"s", "r", ""}), "2.500000");
    EXPECT_EQ(CallReal("ini_read_real", {"s", "r", 0}), 2.5);
    Call("ini_write_real", {"s", "big", 1e300});
    // 1e300 reads back exactly.
    EXPECT_EQ(CallReal("ini_read_real", {"s", "big", 0}), 1e300) << "a large value is stored whole";

    // The default of ini_read_string becomes text: a whole number without decimals, any other
    // number with two.
    EXPECT_EQ(CallText("ini_read_string", {"s", "none", 3}), "3");
    EXPECT_EQ(CallText("ini_read_string", {"s", "none", 2.5}), "2.50");
    EXPECT_EQ(CallText("ini_read_string", {"s", "none", "text"}), "text");
}

TEST_F(IniBuiltins, ExistenceAndDeletion)
{
    Call("ini_open_from_string", {"[a]\nk=1\n[b]\n"});
    EXPECT_EQ(CallReal("ini_key_exists", {"a", "k"}), 1);
    EXPECT_EQ(CallReal("ini_key_exists", {"a", "x"}), 0);
    EXPECT_EQ(CallReal("ini_section_exists", {"b"}), 1);
    Call("ini_key_delete", {"a", "k"});
    Call("ini_section_delete", {"b"});
    EXPECT_EQ(CallReal("ini_key_exists", {"a", "k"}), 0);
    EXPECT_EQ(CallReal("ini_section_exists", {"b"}), 0);
    // Closing returns the document with CRLF line ends; the emptied key and the deleted section
    // are gone.
    EXPECT_EQ(CallText("ini_close"), "[a]\r\n");
    // A second close has no document and returns the empty text.
    EXPECT_EQ(CallText("ini_close"), "") << "no document: the empty text";
}

TEST_F(IniBuiltins, WithoutADocumentEveryCallReports)
{
    struct Case {
        const char* builtin;
        std::vector<Arg> args;
        const char* message;
    } cases[] = {
        {"ini_read_string", {"a", "b", "d"}, "Trying to read from undefined INI file"},
        {"ini_write_string", {"a", "b", "v"}, "Trying to read from undefined INI file"},
        {"ini_write_real", {"a", "b", 1}, "Trying to read from undefined INI file"},
        {"ini_key_exists", {"a", "b"}, "Trying to read from undefined INI file"},
        {"ini_section_exists", {"a"}, "Trying to read from undefined INI file"},
        {"ini_key_delete", {"a", "b"}, "Trying to change undefined INI file"},
        {"ini_section_delete", {"a"}, "Trying to change undefined INI file"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the message found belongs to this call.
        console.Clear();
        Result r = Call(c.builtin, c.args);
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED)) << c.builtin;
        EXPECT_NE(Console().find(c.message), std::string::npos) << c.builtin;
    }
    // ini_read_real still returns its default after the report.
    EXPECT_EQ(CallReal("ini_read_real", {"a", "b", 4}), 4) << "the default, after the report";
}

TEST_F(IniBuiltins, SettingsSurviveLoadSaveLoad)
{
    // Written straight into the game's save folder, with a comment line, spaces around '=', a
    // trailing comment and a quoted value.
    area.Write("save/corvane/settings.ini",
               std::string("; player settings\r\n[Audio]\r\nmusic=0.8\r\nsound = 1 ; loud\r\n[Keys]\r\njump=\"Z\"\r\n"));
    Call("ini_open", {"settings.ini"});
    Call("ini_write_real", {"Audio", "music", 0.5});
    Call("ini_write_string", {"Keys", "fire", "X"});
    Call("ini_close");
    std::string saved = ReadText(SavePath("settings.ini"));
    // On close, comments go, spaces are trimmed, every value is quoted, 0.5 is written with six
    // decimals and the new key comes last in its section.
    EXPECT_EQ(saved, "[Audio]\r\nmusic=\"0.500000\"\r\nsound=\"1\"\r\n[Keys]\r\njump=\"Z\"\r\nfire=\"X\"\r\n");

    // Opened, changed to the same value and closed again: the same file.
    Call("ini_open", {"settings.ini"});
    Call("ini_write_string", {"Keys", "jump", "Z"});
    Call("ini_close");
    // Writing the same value again gives a byte-for-byte identical file.
    EXPECT_EQ(ReadText(SavePath("settings.ini")), saved);

    // A document open when the game ends is written.
    Call("ini_open", {"settings.ini"});
    Call("ini_write_string", {"Keys", "jump", "Y"});
    // Closing all files also writes the INI document still open.
    File_CloseAll();
    EXPECT_NE(ReadText(SavePath("settings.ini")).find("jump=\"Y\""), std::string::npos);
}

TEST_F(IniBuiltins, TheBundleCopyIsReadAndTheSaveAreaWritten)
{
    // The file exists only in the bundle, so ini_open reads that copy.
    area.Write("bundle/defaults.ini", std::string("[A]\nx=1\n"));
    Call("ini_open", {"defaults.ini"});
    EXPECT_EQ(CallText("ini_read_string", {"A", "x", ""}), "1");
    Call("ini_write_string", {"A", "y", "2"});
    Call("ini_close");
    EXPECT_EQ(ReadText(SavePath("defaults.ini")), "[A]\r\nx=\"1\"\r\ny=\"2\"\r\n");
    // Writing went to the save area; the bundle copy is unchanged.
    EXPECT_EQ(ReadText(BundlePath("defaults.ini")), "[A]\nx=1\n");
}

}  // namespace
