// Save-area and bundle paths, whole files and the buffered file handles.

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"
#include "support/RunnerTestUtil.h"

namespace {

// Fixture giving each test its own temporary area with the game's bundle and save area set up
// inside it; `area` is declared before `paths` so it is built first and `paths` can use it.
class LoadSave : public ::testing::Test {
protected:
    // Tests add entries to the global whitelist, and freeing it here keeps them from reaching the
    // next test.
    void TearDown() override { FileWhitelist_Free(&g_FileWhitelist); }
    // The tests below expect an empty string here wherever the mapping refuses a name.
    static std::string ToSave(const char* name)
    {
        char out[LOADSAVE_PATH_MAX];
        LoadSave_MapToSaveArea(out, sizeof out, name);
        return out;
    }
    static std::string ToBundle(const char* name)
    {
        char out[LOADSAVE_PATH_MAX];
        LoadSave_MapToBundle(out, sizeof out, name);
        return out;
    }
    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
};

TEST_F(LoadSave, DirectoriesFollowTheGameAndTheDataHome)
{
    // Both directories are given with a trailing slash, so callers can append a bare file name.
    EXPECT_EQ(std::string(GetGameDirectory()), area.bundle + "/");
    EXPECT_EQ(std::string(GetSaveDirectory()), area.saveArea + "/");
    struct stat st;
    // A zero from stat shows the save area was created during setup.
    EXPECT_EQ(stat(area.saveArea.c_str(), &st), 0);  // made when missing
    EXPECT_EQ(std::string(WorkingDirectory_Get()), area.bundle + "/");
}

TEST_F(LoadSave, NamesMapIntoTheSaveArea)
{
    EXPECT_EQ(ToSave("settings.ini"), area.saveArea + "/settings.ini");
    // "." and ".." parts are resolved, so "sub/../levels/./a.txt" becomes "levels/a.txt".
    EXPECT_EQ(ToSave("sub/../levels/./a.txt"), area.saveArea + "/levels/a.txt");
    EXPECT_EQ(ToSave("dir\\file.txt"), area.saveArea + "/dir/file.txt");
    std::string inside = area.saveArea + "/x.dat";
    EXPECT_EQ(ToSave(inside.c_str()), inside);
    // An absolute path outside the save area is refused unless the whitelist allows it.
    EXPECT_EQ(ToSave("/tmp/elsewhere.txt"), "");
    EXPECT_EQ(ToSave(nullptr), "");
    // True adds a prefix entry covering everything below the folder; false adds one exact file, as
    // the HasPrefix checks below confirm.
    FileWhitelist_Add(&g_FileWhitelist, "/tmp/workshop/", true);
    FileWhitelist_Add(&g_FileWhitelist, "/tmp/Exact.TXT", false);
    EXPECT_EQ(ToSave("/tmp/workshop/item/1.dat"), "/tmp/workshop/item/1.dat");
    // The exact entry matches without regard to case, and the result keeps the case of the name
    // asked for.
    EXPECT_EQ(ToSave("/tmp/exact.txt"), "/tmp/exact.txt");
    // Extra characters after an exact entry stop it matching.
    EXPECT_EQ(ToSave("/tmp/exact.txt2"), "");
    EXPECT_TRUE(FileWhitelist_HasPrefix(g_FileWhitelist, "/tmp/workshop/a"));
    EXPECT_FALSE(FileWhitelist_HasPrefix(g_FileWhitelist, "/tmp/exact.txt"));
}

TEST_F(LoadSave, BundleNamesAreLowerCaseWithUnderscores)
{
    // The bundle name is lower-cased and its space becomes an underscore.
    EXPECT_EQ(ToBundle("Data/My Level.txt"), area.bundle + "/data/my_level.txt");
    area.Write("bundle/data/my_level.txt", std::string("level"));
    int length = 0;
    // The mixed-case name finds the file written under its mapped name; 5 is the length of
    // "level".
    void* data = LoadSave_ReadBundleFile("Data/My Level.txt", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 5);
    MEM_FREE(data);
    EXPECT_TRUE(LoadSave_BundleFileExists("DATA/MY LEVEL.TXT"));
    // The same name is not found in the save area, since the file exists only in the bundle.
    EXPECT_FALSE(LoadSave_SaveFileExists("Data/My Level.txt"));
}

TEST_F(LoadSave, WholeFilesRoundTripThroughTheSaveArea)
{
    const char text[] = "saved bytes";
    // The folders "deep/er" do not exist beforehand, so the write must create them; 11 is the
    // length of "saved bytes".
    ASSERT_TRUE(LoadSave_WriteSaveFile("deep/er/file.bin", text, 11));
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/file.bin"));
    int length = 0;
    char* back = static_cast<char*>(LoadSave_ReadSaveFile("deep/er/file.bin", &length));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back, size_t(length)), "saved bytes");
    MEM_FREE(back);
    EXPECT_TRUE(LoadSave_DeleteFile("deep/er/file.bin"));
    // The second delete fails because the file is already gone.
    EXPECT_FALSE(LoadSave_DeleteFile("deep/er/file.bin"));
    EXPECT_FALSE(LoadSave_WriteSaveFile("/tmp/refused.bin", text, 3));

    // "save/corvane" under the temporary area is the save area, so this creates an empty
    // "empty.dat" there.
    area.Write("save/corvane/empty.dat", std::string());
    void* empty = LoadSave_ReadSaveFile("empty.dat", &length);
    ASSERT_NE(empty, nullptr);  // a 1-byte block
    EXPECT_EQ(length, 0);
    MEM_FREE(empty);
    // A missing file gives null and still resets the length to 0.
    EXPECT_EQ(LoadSave_ReadSaveFile("missing.dat", &length), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(LoadSave, AnImageFileIsReadWholeIntoAMappedBlock)
{
    // Sizes on both sides of the smallest mapped block, and an empty file.
    for (size_t size : {size_t(0), size_t(1000), (size_t(2) << 20) - 17, size_t(5u << 20) + 3}) {
        // The byte pattern mixes in i / 4096, so bytes at the same offset in different 4 KiB pages
        // differ.
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 13 + i / 4096);
        area.Write("save/corvane/image.ios", bytes);
        int length = -1;
        // The third argument asks for the image read, whose block comes from the memory manager.
        uint8_t* image = static_cast<uint8_t*>(LoadSave_ReadSaveFile("image.ios", &length, true));
        ASSERT_NE(image, nullptr) << size;
        ASSERT_EQ(length, int(size));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(image), size), bytes) << size;
        if (size > 128) {
            EXPECT_TRUE(MemoryManager::IsAllocated(image)) << size;
            EXPECT_EQ(MemoryManager::BlockSize(image), size);
        }
        // A mapped block is one whose header starts on a 2 MiB boundary (2u << 20).
        bool mapped = (reinterpret_cast<uintptr_t>(image) - MemoryManager::kHeaderSize) % (2u << 20) == 0;
        // Only sizes at or above the mapped minimum must be mapped; smaller ones may come from
        // anywhere.
        if (size >= MemoryManager::kMappedMinimum) {
            EXPECT_TRUE(mapped) << size;
        }
        MEM_FREE(image);
    }
    int length = -1;
    EXPECT_EQ(LoadSave_ReadSaveFile("missing.ios", &length, true), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(LoadSave, AWriteReplacesTheFileInOneStep)
{
    std::string path = area.saveArea + "/progress.dat";
    area.Write("save/corvane/progress.dat", std::string("old progress"));
    // Mode 0600 is set before the write so the check below can show it survives the replacement.
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(LoadSave_WriteSaveFile("progress.dat", "new", 3));
    EXPECT_EQ(area.ReadText(path), "new");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file keeps its permission bits";

    // A file that is a link is written where the link points.
    std::string target = area.saveArea + "/real.dat";
    area.Write("save/corvane/real.dat", std::string("x"));
    // "link.dat" points at "real.dat"; the write must follow the link and leave the link itself in
    // place.
    ASSERT_EQ(symlink(target.c_str(), (area.saveArea + "/link.dat").c_str()), 0);
    ASSERT_TRUE(LoadSave_WriteSaveFile("link.dat", "via link", 8));
    EXPECT_EQ(area.ReadText(target), "via link");

    // A write that cannot be made leaves nothing behind, no temporary file
    // either.
    mkdir((area.saveArea + "/taken.dat").c_str(), 0775);
    // "taken.dat" is a folder, so the file cannot replace it and the write fails.
    EXPECT_FALSE(LoadSave_WriteSaveFile("taken.dat", "x", 1));
    int entries = 0;
    if (DIR* dir = opendir(area.saveArea.c_str())) {
        while (dirent* e = readdir(dir)) entries += e->d_name[0] != '.';
        closedir(dir);
    }
    // Names starting with "." are not counted, which leaves out "." and "..".
    EXPECT_EQ(entries, 4) << "progress.dat, real.dat, link.dat and the folder taken.dat";

    // A handle that cannot be written back says so on close.
    LoadSaveFile* f = LoadSave_fopen("taken.dat", "w");
    ASSERT_NE(f, nullptr);
    LoadSave_fwrite("y", 1, 1, f);
    EXPECT_FALSE(LoadSave_fclose(f));
}

TEST_F(LoadSave, FputsTextWritesCarriageReturns)
{
    LoadSaveFile* f = LoadSave_fopen("out.txt", "w");
    ASSERT_NE(f, nullptr);
    // Only the bare line feed gains a carriage return, so the 6 bytes become 7 and the existing
    // "\r\n" stays as it is.
    EXPECT_EQ(LoadSave_fputsText(f, "a\nb\r\nc"), 7);
    EXPECT_EQ(LoadSave_fputsText(f, "\nz"), 3);  // a line feed at the very start too
    LoadSave_fclose(f);
    std::vector<uint8_t> bytes = area.Read(area.saveArea + "/out.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a\r\nb\r\nc\r\nz");
}

TEST_F(LoadSave, HandlesReadBundleThenSaveAreaAndWriteBackOnClose)
{
    // The three bytes before "ok" are the UTF-8 byte order mark.
    area.Write("bundle/bom.txt", std::string("\xEF\xBB\xBFok"));
    LoadSaveFile* text = LoadSave_fopen("bom.txt", "rt");
    ASSERT_NE(text, nullptr);
    // Text mode skips the mark, leaving the position at 3; binary mode below returns it as data.
    EXPECT_EQ(LoadSave_ftell(text), 3);
    EXPECT_EQ(LoadSave_fgetc(text), 'o');
    LoadSave_fclose(text);
    LoadSaveFile* binary = LoadSave_fopen("bom.txt", "rb");
    EXPECT_EQ(LoadSave_fgetc(binary), -17);  // 0xEF as a signed byte
    LoadSave_fclose(binary);

    // Reading a missing file fails, but opening it to append gives an empty handle already at its
    // end.
    EXPECT_EQ(LoadSave_fopen("nothing.txt", "r"), nullptr);
    LoadSaveFile* append = LoadSave_fopen("nothing.txt", "a");
    ASSERT_NE(append, nullptr);
    EXPECT_TRUE(LoadSave_feof(append));
    LoadSave_fwrite("xy", 1, 2, append);
    LoadSave_fclose(append);
    append = LoadSave_fopen("nothing.txt", "a");
    EXPECT_EQ(LoadSave_ftell(append), 2);  // appending starts at the end
    LoadSave_fwrite("z", 1, 1, append);
    LoadSave_fclose(append);
    std::vector<uint8_t> bytes = area.Read(area.saveArea + "/nothing.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "xyz");
}

TEST_F(LoadSave, ReadingBytesNumbersAndLineEnds)
{
    // Ten bytes: blanks, "1.5e2", a CR LF line end and a final 0xFF.
    area.Write("bundle/nums.txt", std::vector<uint8_t>{' ', '\t', '1', '.', '5', 'e', '2', '\r', '\n', 0xFF});
    LoadSaveFile* f = LoadSave_fopen("nums.txt", "r");
    ASSERT_NE(f, nullptr);
    double v = 0;
    // The leading space and tab are skipped and "1.5e2" is read, so 7 bytes are used and the value
    // is 150.
    EXPECT_EQ(LoadSave_freadReal(f, &v), 7);
    EXPECT_EQ(v, 150.0);
    // The next byte is the carriage return, which counts as the end of the line.
    EXPECT_TRUE(LoadSave_feoln(f));
    // Origin 2 is the end, so -1 puts the position on the 0xFF at offset 9.
    LoadSave_fseek(f, -1, 2);
    EXPECT_EQ(LoadSave_fgetc(f), -1);  // the byte 0xFF ...
    EXPECT_TRUE(LoadSave_feof(f));
    EXPECT_EQ(LoadSave_fgetc(f), -1);  // ... and the end look alike
    EXPECT_EQ(LoadSave_ftell(f), 11);  // the position still moved on
    LoadSave_fseek(f, 0, 0);
    char buffer[16];
    // Only 10 bytes remain, so 2 whole 4-byte items are read and the leftover 2 bytes are not
    // counted.
    EXPECT_EQ(LoadSave_fread(buffer, 4, 4, f), 2u);  // whole items only
    // Origin 7 is unknown, so the position stays at 8 and is returned.
    EXPECT_EQ(LoadSave_fseek(f, 3, 7), 8);            // an unknown origin leaves it
    LoadSave_fclose(f);
}

}  // namespace
