// zip_unzip: archives written by the test with libzip, extracted into the
// save area.

#include <sys/stat.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "file_test_support.h"

namespace {

struct Entry {
    std::string name;
    std::string data;  // a name ending in '/' is a folder
    int mode = 0;      // Unix permission bits to record (0: none)
};

void WriteArchive(const std::string& path, const std::vector<Entry>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const Entry& e : entries) {
        zip_int64_t index;
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
            index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        ASSERT_GE(index, 0) << e.name;
        if (e.mode) zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, uint32_t(0100000 | e.mode) << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

using Unzip = FileTest;

TEST_F(Unzip, EntriesLandInTheTargetFolder)
{
    WriteArchive(area.saveArea + "/pack.zip", {{"a/", ""}, {"a/b.txt", "hello", 0640}, {"empty.txt", ""}});
    EXPECT_EQ(CallReal("zip_unzip", {"pack.zip", "out"}), 3);
    EXPECT_EQ(ReadText(SavePath("out/a/b.txt")), "hello");
    EXPECT_FALSE(Exists(SavePath("out/empty.txt"))) << "entries of size 0 are not written";
    struct stat st;
    ASSERT_EQ(stat(SavePath("out/a/b.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    WriteArchive(area.bundle + "/level.zip", {{"a/b.txt", "from the bundle"}, {"a/", ""}});
    EXPECT_EQ(CallReal("zip_unzip", {"level.zip", "lv"}), 2);
    EXPECT_EQ(ReadText(SavePath("lv/a/b.txt")), "from the bundle");
}

TEST_F(Unzip, EntriesThatClimbOutAreRefused)
{
    WriteArchive(area.saveArea + "/up.zip", {{"a/b.txt", "in"}, {"a/", ""}, {"../x", "out"}});
    EXPECT_EQ(CallReal("zip_unzip", {"up.zip", "t"}), 3);
    EXPECT_EQ(ReadText(SavePath("t/a/b.txt")), "in");
    EXPECT_FALSE(Exists(SavePath("x")));
    EXPECT_FALSE(Exists(area.save + "/x"));

    area.Write("save/corvane/keep.txt", std::string("player data"));
    WriteArchive(area.saveArea + "/evil.zip", {{"a/b.txt", "fine"},
                                              {"a/", ""},
                                              {"../keep.txt", "overwritten"},
                                              {"a/../../x.txt", "outside"},
                                              {"/abs.txt", "absolute"}});
    console.Clear();
    EXPECT_EQ(CallReal("zip_unzip", {"evil.zip", "out"}), 5) << "the count is still the archive's";
    EXPECT_EQ(ReadText(SavePath("out/a/b.txt")), "fine");
    EXPECT_EQ(ReadText(SavePath("keep.txt")), "player data");
    EXPECT_FALSE(Exists(SavePath("x.txt")));
    EXPECT_FALSE(Exists(SavePath("out/abs.txt")));
    EXPECT_FALSE(Exists("/abs.txt"));
    std::string text = Console();
    size_t refused = 0;
    for (size_t at = text.find("UNZIP: Failed to write compressed file entry :o"); at != std::string::npos;
         at = text.find("UNZIP: Failed to write compressed file entry :o", at + 1))
        ++refused;
    EXPECT_EQ(refused, 3u);
}

TEST_F(Unzip, TheDevelopmentDownloadGetsTheEntryPaths)
{
    std::string archive = area.root + "/download.zip";
    WriteArchive(archive, {{"game.ios", "FORM"}, {"assets/long_name.png", "png"}, {"third.txt", "3"}});
    char names[2][16] = {};
    EXPECT_EQ(LoadSave_ExtractZip(archive.c_str(), &names[0][0], 2, 16, area.saveArea.c_str()), 3);
    EXPECT_EQ(ReadText(SavePath("assets/long_name.png")), "png");
    EXPECT_EQ(std::string(names[0]), (area.saveArea + "/game.ios").substr(0, 15)) << "each slot cut to its size";
    EXPECT_EQ(names[1][15], '\0');
}

TEST_F(Unzip, AMissingOrBrokenArchiveGivesZero)
{
    EXPECT_EQ(CallReal("zip_unzip", {"none.zip", "out"}), 0);
    EXPECT_NE(Console().find("Unable to open " + SavePath("none.zip") + " for decompression"), std::string::npos);
    area.Write("save/corvane/broken.zip", std::string("PK\x03\x04 not really a zip"));
    EXPECT_EQ(CallReal("zip_unzip", {"broken.zip", "out"}), 0);
}

}  // namespace
