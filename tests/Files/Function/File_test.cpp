// Numbered binary and text files, the legacy current file, and what the end
// of the game does with files left open.

#include <cstdio>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "file_test_support.h"

namespace {

// An object value whose object pointer is null. It is passed where a built-in expects text, to
// show how each built-in handles a value that is not a string.
RValue ScriptObject()
{
    RValue v = RValue_MakeUndefined();
    v.kind = VALUE_OBJECT;
    v.pObj = nullptr;
    return v;
}

using FileSlots = FileTest;

// Binary file ids run from 1 to 31. The 32nd open gives -1 with a message, and closing id 5 lets
// the next open reuse 5.
TEST_F(FileSlots, ThirtyOneBinaryFilesThenTheMaximumMessage)
{
    for (int i = 1; i <= 31; ++i)
        ASSERT_EQ(CallReal("file_bin_open", {"f" + std::to_string(i) + ".bin", 1}), i);
    EXPECT_EQ(CallReal("file_bin_open", {"f32.bin", 1}), -1);
    EXPECT_NE(Console().find("Cannot open another file (maximum exceeded)."), std::string::npos);
    Call("file_bin_close", {5});
    EXPECT_EQ(CallReal("file_bin_open", {"again.bin", 1}), 5) << "the lowest free id";

    // Ids outside 1 to 31 are never open.
    for (int id : {0, 32, -1}) {
        console.Clear();
        // 0, 32 and -1 each read as undefined and report "File is not opened."
        Result r = Call("file_bin_read_byte", {id});
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED)) << id;
        EXPECT_NE(Console().find("File is not opened."), std::string::npos) << id;
    }
}

TEST_F(FileSlots, BinaryBytesAreWrittenOnCloseAndReadBack)
{
    int id = int(CallReal("file_bin_open", {"data/save.bin", 1}));
    ASSERT_GT(id, 0);
    // Bytes keep only their low eight bits: 300 - 256 = 44, and -1 becomes 255.
    for (int v : {300, 7, -1}) Call("file_bin_write_byte", {id, v});
    EXPECT_EQ(CallReal("file_bin_size", {id}), 3);
    EXPECT_FALSE(Exists(SavePath("data/save.bin"))) << "nothing reaches the disk before the close";
    Call("file_bin_close", {id});
    EXPECT_EQ(ReadText(SavePath("data/save.bin")), std::string("\x2C\x07\xFF", 3)) << "300 is written as 44";

    id = int(CallReal("file_bin_open", {"data/save.bin", 0}));
    ASSERT_GT(id, 0);
    EXPECT_EQ(CallReal("file_bin_read_byte", {id}), 44);
    EXPECT_EQ(CallReal("file_bin_read_byte", {id}), 7);
    EXPECT_EQ(CallReal("file_bin_read_byte", {id}), 255);
    EXPECT_EQ(CallReal("file_bin_position", {id}), 3);
    console.Clear();
    // Reading past the third byte gives 0 and reports "Error reading byte."
    EXPECT_EQ(CallReal("file_bin_read_byte", {id}), 0);
    EXPECT_NE(Console().find("Error reading byte."), std::string::npos);
    // The file was opened with mode 0, so the size check after the close shows that this write did
    // not reach the file.
    Call("file_bin_write_byte", {id, 9});  // read-only: nothing happens
    // Seeking to position 1 goes back to the second byte, so the read gives 7.
    Call("file_bin_seek", {id, 1});
    EXPECT_EQ(CallReal("file_bin_read_byte", {id}), 7);
    Call("file_bin_close", {id});
    EXPECT_EQ(ReadText(SavePath("data/save.bin")).size(), 3u);

    // Rewrite empties the file and makes it writable.
    id = int(CallReal("file_bin_open", {"data/save.bin", 2}));
    // Mode 2 then rewrite leaves the file empty, so the single byte 65 is all it holds afterwards.
    Call("file_bin_rewrite", {id});
    Call("file_bin_write_byte", {id, 65});
    Call("file_bin_close", {id});
    EXPECT_EQ(ReadText(SavePath("data/save.bin")), "A");

    console.Clear();
    // A missing file opened for reading gives -1 with a message naming it.
    EXPECT_EQ(CallReal("file_bin_open", {"missing.bin", 0}), -1);
    EXPECT_NE(Console().find("Error opening binary file missing.bin"), std::string::npos);
    // id still refers to the slot closed earlier, so this close reports that the file is unopened.
    Call("file_bin_close", {id});
    EXPECT_NE(Console().find("Trying to close unopened file."), std::string::npos);
}

TEST_F(FileSlots, ReadingTextLineByLine)
{
    area.Write("save/corvane/lines.txt", std::string("ab\r\nc"));
    int id = int(CallReal("file_text_open_read", {"lines.txt"}));
    ASSERT_GT(id, 0);
    // read_string stops before the CR LF. eoln is 1 there, and readln returns the CR LF pair
    // itself.
    EXPECT_EQ(CallText("file_text_read_string", {id}), "ab");
    EXPECT_EQ(CallReal("file_text_eoln", {id}), 1);
    EXPECT_EQ(CallText("file_text_readln", {id}), "\r\n");
    EXPECT_EQ(CallText("file_text_read_string", {id}), "c");
    EXPECT_EQ(CallReal("file_text_eof", {id}), 1);
    // At the end of the file, readln gives empty text.
    EXPECT_EQ(CallText("file_text_readln", {id}), "");
    Call("file_text_close", {id});

    // Numbers, and a byte-order mark that "rt" skips.
    area.Write("bundle/numbers.txt", std::string("\xEF\xBB\xBF  12.5 -3e2 x"));
    // The file exists only in the bundle, which is enough for reading.
    id = int(CallReal("file_text_open_read", {"numbers.txt"}));
    // read_real skips the mark and the spaces and reads 12.5, then -3e2 = -300. "x" is not a
    // number, so it gives 0.
    EXPECT_EQ(CallReal("file_text_read_real", {id}), 12.5);
    EXPECT_EQ(CallReal("file_text_read_real", {id}), -300);
    EXPECT_EQ(CallReal("file_text_read_real", {id}), 0);
    Call("file_text_close", {id});

    console.Clear();
    EXPECT_EQ(CallReal("file_text_open_read", {"nowhere.txt"}), -1);
    EXPECT_NE(Console().find("ERROR!!! :: Failed to open file: nowhere.txt"), std::string::npos);
}

TEST_F(FileSlots, WritingText)
{
    int id = int(CallReal("file_text_open_write", {"out/log.txt"}));
    ASSERT_GT(id, 0);
    // The "\n" inside the text is written as CR LF, and writeln adds another CR LF.
    Call("file_text_write_string", {id, "a\nb"});
    Call("file_text_writeln", {id});
    // Each real is followed by a space, and 100000000 is written with an exponent as 1e+08.
    Call("file_text_write_real", {id, 1.5});
    Call("file_text_write_real", {id, 100000000});
    console.Clear();
    // A file opened for writing refuses to be read.
    Call("file_text_read_string", {id});
    EXPECT_NE(Console().find("File is not opened for reading."), std::string::npos);
    Call("file_text_close", {id});
    EXPECT_EQ(ReadText(SavePath("out/log.txt")), "a\r\nb\r\n1.5 1e+08 ");

    // Appending to a file only the bundle has copies it into the save area.
    area.Write("bundle/notes.txt", std::string("bundled"));
    // Appending to a file that only the bundle has copies it into the save area first, and the
    // bundle copy is left unchanged.
    id = int(CallReal("file_text_open_append", {"notes.txt"}));
    Call("file_text_write_string", {id, "+more"});
    Call("file_text_close", {id});
    EXPECT_EQ(ReadText(SavePath("notes.txt")), "bundled+more");
    EXPECT_EQ(ReadText(BundlePath("notes.txt")), "bundled");

    console.Clear();
    // id was closed just above, so this write reports it. Id 40 was never opened.
    Call("file_text_write_string", {id, "late"});
    EXPECT_NE(Console().find("File not opened for writing."), std::string::npos);
    Call("file_text_close", {40});
    EXPECT_NE(Console().find("Trying to close text file that has not been opened."), std::string::npos);
}

TEST_F(FileSlots, TextFromAString)
{
    // The string itself is the file's contents; it is not treated as a file name.
    int id = int(CallReal("file_text_open_from_string", {"\xEF\xBB\xBFone\ntwo"}));
    ASSERT_GT(id, 0);
    EXPECT_EQ(CallText("file_text_read_string", {id}), "\xEF\xBB\xBFone") << "the mark is not skipped";
    Call("file_text_readln", {id});
    EXPECT_EQ(CallText("file_text_read_string", {id}), "two");
    Call("file_text_close", {id});

    console.Clear();
    // An object value instead of a string gives -1 with a message.
    EXPECT_EQ(CallReal("file_text_open_from_string", {ScriptObject()}), -1);
    EXPECT_NE(Console().find("ERROR!!! :: wrong type for filename"), std::string::npos);
}

TEST_F(FileSlots, TheLegacyFileUsesTheNameItself)
{
    // Opened by the name as given; reading needs it in the save area or the
    // bundle as well, so the test names the save-area file by its full path.
    std::string path = SavePath("legacy.txt");
    Call("file_open_write", {path});
    // The legacy real is padded to width 10 with four decimals, and writeln writes LF alone, not
    // the CR LF pair that numbered text files use.
    Call("file_write_string", {"x"});
    Call("file_write_real", {2.5});
    Call("file_writeln");
    Call("file_write_string", {"last"});
    Call("file_close");
    EXPECT_EQ(ReadText(path), "x    2.5000\nlast");

    Call("file_open_read", {path});
    // read_string reads the whole first line, and readln then gives the next line.
    EXPECT_EQ(CallText("file_read_string"), "x    2.5000");
    EXPECT_EQ(CallText("file_readln"), "last") << "a last line without LF comes back without any extra byte";
    EXPECT_EQ(CallReal("file_eof"), 1);
    Call("file_close");

    console.Clear();
    Call("file_read_string");
    EXPECT_NE(Console().find("File not opened for reading."), std::string::npos);
    // An object value as the name reports an error and opens nothing.
    Call("file_open_write", {ScriptObject()});
    EXPECT_NE(Console().find("Error opening file for writing."), std::string::npos);
}

TEST_F(FileSlots, TheEndOfTheGameWritesEverythingStillOpen)
{
    // Four kinds of file are left open with data that has not been written yet: binary, text, ini,
    // and the legacy current file.
    int bin = int(CallReal("file_bin_open", {"end.bin", 1}));
    Call("file_bin_write_byte", {bin, 66});
    int text = int(CallReal("file_text_open_write", {"end.txt"}));
    Call("file_text_write_string", {text, "kept"});
    Call("ini_open", {"end.ini"});
    Call("ini_write_string", {"S", "k", "v"});
    std::string legacy = area.root + "/end_legacy.txt";
    Call("file_open_write", {legacy});
    Call("file_write_string", {"legacy"});

    // A single File_CloseAll call writes all four. The ini file uses CR LF and quotes the value,
    // and afterwards no ini file is current.
    File_CloseAll();
    EXPECT_EQ(ReadText(SavePath("end.bin")), "B");
    EXPECT_EQ(ReadText(SavePath("end.txt")), "kept");
    EXPECT_EQ(ReadText(SavePath("end.ini")), "[S]\r\nk=\"v\"\r\n");
    EXPECT_EQ(ReadText(legacy), "legacy");
    EXPECT_EQ(Ini_Current(), nullptr);
}

TEST_F(FileSlots, AFileThatCannotBeWrittenBackIsReported)
{
    // The save area's place for the file is taken by a folder.
    mkdir(SavePath("blocked.txt").c_str(), 0775);
    int text = int(CallReal("file_text_open_write", {"blocked.txt"}));
    ASSERT_GT(text, 0);
    Call("file_text_write_string", {text, "lost?"});
    Call("file_text_close", {text});
    EXPECT_NE(Console().find("Could not write file " + SavePath("blocked.txt")), std::string::npos);
}

TEST_F(FileSlots, ProgramsParametersAndEnvironment)
{
    // A program that cannot be run gives -1 and the message "Cannot execute tool". An object value
    // as the shell command gives 0.
    EXPECT_EQ(CallReal("execute_program", {"tool", "-x", 1}), -1);
    EXPECT_NE(Console().find("Cannot execute tool\n"), std::string::npos);
    EXPECT_EQ(CallReal("execute_shell", {ScriptObject(), "-x"}), 0);

    // The quoted pair is one parameter, so there are three in all. Indexes -1 and count are
    // outside the list and give empty text.
    Runner_ProcessCommandLine("-unknown \"two words\" last");
    g_Headless = true;
    int count = int(CallReal("parameter_count"));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(CallText("parameter_string", {1}), "two words");
    EXPECT_EQ(CallText("parameter_string", {-1}), "");
    EXPECT_EQ(CallText("parameter_string", {count}), "");
    // Passing nullptr resets the parameters this test set up.
    Runner_ProcessCommandLine(nullptr);
    g_Headless = true;

    setenv("CORVANE_FILE_TEST", "value", 1);
    EXPECT_EQ(CallText("environment_get_variable", {"CORVANE_FILE_TEST"}), "value");
    // An unset variable reads as empty text.
    EXPECT_EQ(CallText("environment_get_variable", {"CORVANE_FILE_TEST_UNSET"}), "");
}

}  // namespace
