// Whole files, directories, the file search and file-name parts over the
// save area and the bundle.

#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "file_test_support.h"

namespace {

using FileSystem = FileTest;

// On "a.txt", "png" replaces ".txt" as it stands, giving "apng". A name without an extension gets
// a dot before the new one. The extension starts at the last dot, even when a slash follows it.
TEST_F(FileSystem, FileNameParts)
{
    // A built-in name, its arguments, and the text it should return.
    struct Case {
        const char* builtin;
        std::vector<Arg> args;
        const char* expected;
    } cases[] = {
        {"filename_path", {"a/b/c.txt"}, "a/b/"},
        {"filename_dir", {"a/b/c.txt"}, "a/b"},
        {"filename_name", {"a/b/c.txt"}, "c.txt"},
        {"filename_ext", {"a/b/c.txt"}, ".txt"},
        {"filename_ext", {"dir.old/file"}, ".old/file"},
        {"filename_ext", {"file"}, ""},
        {"filename_name", {"a\\b/c"}, "b/c"},  // the last backslash wins
        {"filename_path", {"nofolder.txt"}, ""},
        {"filename_drive", {"/x/y"}, "/x/y"},
        {"filename_change_ext", {"a.txt", ".png"}, "a.png"},
        {"filename_change_ext", {"a.txt", "png"}, "apng"},
        {"filename_change_ext", {"a", "png"}, "a.png"},
        {"filename_change_ext", {"a", ".png"}, "a.png"},
        {"filename_change_ext", {"a", ""}, "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(CallText(c.builtin, c.args), c.expected) << c.builtin << " " << c.args[0].text;

    // A name without a folder that exists in the save area gets the save area.
    area.Write("save/corvane/here.txt", std::string("x"));
    EXPECT_EQ(CallText("filename_path", {"here.txt"}), area.saveArea + "/");
    // The same folder as filename_path gives, without the trailing slash.
    EXPECT_EQ(CallText("filename_dir", {"here.txt"}), area.saveArea);
}

TEST_F(FileSystem, ANullPathIsAFatalError)
{
    // The value starts undefined and has its kind switched to object. It carries no string, so the
    // built-ins see a null path.
    RValue object = RValue_MakeUndefined();
    object.kind = VALUE_OBJECT;
    for (const char* builtin : {"filename_path", "filename_dir"}) {
        console.Clear();
        // Cleared for each built-in, so each one must set the flag itself.
        g_ErrorEnding = false;
        Call(builtin, {object});
        EXPECT_NE(Console().find(std::string("null string passed to ") + builtin), std::string::npos);
        EXPECT_TRUE(g_ErrorEnding) << builtin;
    }
    // Cleared again so later tests do not start with the fatal-error flag set.
    g_ErrorEnding = false;
}

TEST_F(FileSystem, ExistDeleteRenameAndCopy)
{
    area.Write("bundle/shipped.txt", std::string("bundle"));
    area.Write("save/corvane/mine.txt", std::string("save"));
    // file_exists looks in both the bundle and the save area.
    EXPECT_EQ(CallReal("file_exists", {"shipped.txt"}), 1);
    EXPECT_EQ(CallReal("file_exists", {"mine.txt"}), 1);
    EXPECT_EQ(CallReal("file_exists", {"other.txt"}), 0);
    EXPECT_EQ(CallReal("file_attributes", {"mine.txt", 0}), 0);

    // Only save-area files are deleted or renamed.
    EXPECT_EQ(Call("file_delete", {"shipped.txt"}).Kind(), uint32_t(VALUE_UNDEFINED));
    // The bundle file is still there after the refused delete, and the refused rename also gives
    // undefined.
    EXPECT_TRUE(Exists(BundlePath("shipped.txt")));
    EXPECT_EQ(Call("file_rename", {"shipped.txt", "x.txt"}).Kind(), uint32_t(VALUE_UNDEFINED));

    // A successful copy gives 0. The source can come from the bundle, and the copy lands in the
    // save area.
    EXPECT_EQ(CallReal("file_copy", {"shipped.txt", "copies/one.txt"}), 0);
    EXPECT_EQ(ReadText(SavePath("copies/one.txt")), "bundle");
    EXPECT_EQ(CallReal("file_copy", {"mine.txt", "copies/one.txt"}), 0) << "an existing destination is replaced";
    EXPECT_EQ(ReadText(SavePath("copies/one.txt")), "save");
    EXPECT_EQ(CallReal("file_copy", {"mine.txt", "mine.txt"}), 0) << "copying a file onto itself keeps it";
    EXPECT_EQ(ReadText(SavePath("mine.txt")), "save");
    // A missing source gives -1, and the console names the file.
    EXPECT_EQ(CallReal("file_copy", {"ghost.txt", "g.txt"}), -1);
    EXPECT_NE(Console().find("Unable to open source file ghost.txt\n"), std::string::npos);

    // Rename gives 1 on success and 0 when the target folder does not exist. Delete gives 1 and
    // removes the file.
    EXPECT_EQ(CallReal("file_rename", {"mine.txt", "renamed.txt"}), 1);
    EXPECT_EQ(ReadText(SavePath("renamed.txt")), "save");
    EXPECT_EQ(CallReal("file_rename", {"renamed.txt", "no/such/folder/x.txt"}), 0);
    EXPECT_EQ(CallReal("file_delete", {"renamed.txt"}), 1);
    EXPECT_FALSE(Exists(SavePath("renamed.txt")));
}

TEST_F(FileSystem, Directories)
{
    EXPECT_EQ(CallReal("directory_exists", {"levels"}), 0);
    // levels did not exist before, yet one call creates both levels and levels/custom.
    EXPECT_EQ(CallReal("directory_create", {"levels/custom"}), 1);
    EXPECT_EQ(CallReal("directory_exists", {"levels/custom"}), 1);
    area.Write("bundle/music/track.ogg", std::string("x"));
    EXPECT_EQ(CallReal("directory_exists", {"music"}), 1) << "the bundle counts too";
    area.Write("save/corvane/levels/custom/a.lvl", std::string("x"));
    // The folder is removed together with its contents, here the a.lvl file inside.
    Call("directory_destroy", {"levels"});
    EXPECT_FALSE(Exists(SavePath("levels")));

    // The save area itself is never removed, whatever name maps onto it.
    area.Write("save/corvane/settings.ini", std::string("[A]"));
    // Empty text, "." and "levels/.." all name the save area's own root.
    for (const char* name : {"", ".", "levels/.."}) Call("directory_destroy", {name});
    EXPECT_TRUE(Exists(SavePath("settings.ini")));
}

TEST_F(FileSystem, FindListsSaveAreaAndBundleOnce)
{
    // a.sav exists in both the save area and the bundle but is listed once. b.sav is written
    // first, yet the names come back in the order a, b, c, and other.txt does not match the
    // pattern.
    area.Write("save/corvane/b.sav", std::string("1"));
    area.Write("save/corvane/a.sav", std::string("1"));
    area.Write("bundle/a.sav", std::string("1"));
    area.Write("bundle/c.sav", std::string("1"));
    area.Write("bundle/other.txt", std::string("1"));
    std::vector<std::string> found;
    // The second argument is the attribute value 0, and an empty name ends the loop.
    std::string name = CallText("file_find_first", {"*.sav", 0});
    while (!name.empty()) {
        found.push_back(name);
        name = CallText("file_find_next");
    }
    EXPECT_EQ(found, (std::vector<std::string>{"a.sav", "b.sav", "c.sav"}));
    EXPECT_EQ(CallText("file_find_next"), "") << "past the end the search stays empty";
    Call("file_find_close");
    // Once the search is closed, file_find_next also stays empty.
    EXPECT_EQ(CallText("file_find_next"), "");
    EXPECT_EQ(CallText("file_find_first", {"*.none", 0}), "");
}

TEST(FileParentFolders, TheLastBackslashWinsOverALaterSlash)
{
    RunnerTest::TempArea area;
    // In root/a\b/c the parent folder ends at the backslash, so root/a is created and no folder
    // named a\b is made.
    File_CreateParentDirectories((area.root + "/a\\b/c").c_str());
    struct stat st;
    EXPECT_EQ(stat((area.root + "/a").c_str(), &st), 0);
    EXPECT_NE(stat((area.root + "/a\\b").c_str(), &st), 0);
    // In an ordinary path every folder is created, but the last part, the file name, is not.
    File_CreateParentDirectories((area.root + "/x/y/z.txt").c_str());
    EXPECT_EQ(stat((area.root + "/x/y").c_str(), &st), 0);
}

}  // namespace
