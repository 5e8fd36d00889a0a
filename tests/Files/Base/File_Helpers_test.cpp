/*
 * Checks the helpers that split a path into folder, name and extension, several calls that return
 * a fixed result here, and the file-system helpers on a new temporary folder. The file-system
 * tests create nested folders, delete them, and find files kept only in the save area or only in
 * the bundle. The fixture makes a fresh root for each test and hands it to Mac_DeleteFile
 * afterwards.
 */
#include "Files/Base/File_Helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Files/IO/LoadSave.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {

// The split helpers return text from the memory manager that the caller must free; Take copies it
// and frees it.
std::string Take(char* text)
{
    std::string s = text;
    MEM_FREE(text);
    return s;
}

TEST(FileHelpers, PathSplitting)
{
    // With a backslash present, the split falls at the backslash even though a slash follows. The
    // extension runs from the last dot to the end, across separators, as in "dir.old/file".
    struct Case { const char* path; const char* dir; const char* name; const char* ext; } cases[] = {
        {"a\\b/c", "a", "b/c", ""},
        {"/file", "", "file", ""},
        {"file", "", "file", ""},
        {"/x/y.txt", "/x", "y.txt", ".txt"},
        {"y.txt", "", "y.txt", ".txt"},
        {"dir.old/file", "dir.old", "file", ".old/file"},
        {"c:\\games\\save.ini", "c:\\games", "save.ini", ".ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Take(File_ExtractDir(c.path)), c.dir) << c.path;
        EXPECT_EQ(Take(File_ExtractName(c.path)), c.name) << c.path;
        EXPECT_EQ(Take(File_ExtractExt(c.path)), c.ext) << c.path;
    }
    // FileName_Drive gives back the pointer it was given.
    const char* p = "x/y";
    EXPECT_EQ(FileName_Drive(p), p);
    EXPECT_EQ(File_TempDirectory(), nullptr);
    EXPECT_FALSE(Program_Execute("ls", "", "", true));
    EXPECT_FALSE(Platform_ShellExecute("open", "http://example.com", ""));
    // File_PosToInt keeps the low 32 bits: 0x1_0000_0005 gives 5.
    EXPECT_EQ(File_PosToInt(0x1'0000'0005LL), 5);
}

class FileSystem : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place, so the template must be a writable array.
        char tmpl[] = "/tmp/corvane-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override { Mac_DeleteFile(root.c_str()); }
    std::string root;
};

TEST_F(FileSystem, CreateDirectoriesMakesEveryMissingParent)
{
    std::string path = root + "/a/b/";
    char buf[512];
    // File_CreateDirectories edits its argument, removing the trailing separator, so it gets a
    // writable copy that is filled again before each reuse.
    strcpy(buf, path.c_str());
    EXPECT_TRUE(File_CreateDirectories(buf));
    EXPECT_EQ(std::string(buf), root + "/a/b") << "the trailing separator is removed";
    EXPECT_TRUE(Mac_DirectoryExists((root + "/a").c_str()));
    EXPECT_TRUE(Mac_DirectoryExists((root + "/a/b").c_str()));
    struct stat st;
    ASSERT_EQ(stat((root + "/a/b").c_str(), &st), 0);
    // The umask can only be read by setting it, so it is set to 0 and restored at once. New
    // folders get 0775 less the mask.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0775u & ~mask);

    strcpy(buf, path.c_str());
    EXPECT_TRUE(File_CreateDirectories(buf)) << "existing directory";

    char shortPath[] = "ab";
    // A two-character path is accepted but creates nothing.
    EXPECT_TRUE(File_CreateDirectories(shortPath));
    EXPECT_FALSE(Mac_DirectoryExists("ab"));
    char empty[] = "";
    EXPECT_FALSE(File_CreateDirectories(empty));
    EXPECT_FALSE(File_CreateDirectories(nullptr));

    // A file in the way cannot become a directory.
    FILE* f = fopen((root + "/plain").c_str(), "w");
    fclose(f);
    strcpy(buf, (root + "/plain/sub").c_str());
    EXPECT_FALSE(File_CreateDirectories(buf));

    // Directory_Delete removes the folder together with its subfolder.
    EXPECT_TRUE(Directory_Delete((root + "/a").c_str()));
    EXPECT_FALSE(Mac_DirectoryExists((root + "/a").c_str()));
}

TEST_F(FileSystem, FileExistsLooksInSaveAreaThenBundle)
{
    std::string save = root + "/save/", bundle = root + "/bundle/";
    mkdir(save.c_str(), 0775);
    mkdir(bundle.c_str(), 0775);
    // Both paths end in a separator because the file names are appended to them.
    LoadSave_SetPaths(save.c_str(), bundle.c_str());
    fclose(fopen((bundle + "only_in_bundle.txt").c_str(), "w"));
    fclose(fopen((save + "saved.ini").c_str(), "w"));
    EXPECT_TRUE(File_Exists("only_in_bundle.txt"));
    EXPECT_TRUE(File_Exists("saved.ini"));
    EXPECT_FALSE(File_Exists("missing.dat"));
    EXPECT_FALSE(File_Exists(nullptr));
}

}  // namespace
