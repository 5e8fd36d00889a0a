// The leftover temporaries that killed saves leave are swept once per folder
// in a process run, not at every file written there: the batch of a large
// archive, or many saves into one folder, walk the folder once, never sweep
// their own temporaries, and still remove what an ended process left.
//
// The walks are counted on their way to the system: every folder this test
// program opens for reading (opendir, fdopendir), by its real path.

#include <gtest/gtest.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Command.h"
#include "support/RunnerTestUtil.h"
#include "support/ZipFixtures.h"

namespace {
std::map<std::string, int>& Walks()
{
    static std::map<std::string, int> walks;
    return walks;
}
void CountWalk(int fd)
{
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = '\0';
    ++Walks()[path];
}
}  // namespace

extern "C" DIR* fdopendir(int fd)
{
    CountWalk(fd);
    return reinterpret_cast<DIR* (*)(int)>(dlsym(RTLD_NEXT, "fdopendir"))(fd);
}
extern "C" DIR* opendir(const char* name)
{
    DIR* dir = reinterpret_cast<DIR* (*)(const char*)>(dlsym(RTLD_NEXT, "opendir"))(name);
    if (dir) CountWalk(dirfd(dir));
    return dir;
}

namespace {

// The file names in the folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended: what its temporaries are left over from.
pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

class SaveSweep : public ::testing::Test {
protected:
    int WalksOf(const std::string& folder) { return Walks()[std::filesystem::canonical(folder).string()]; }
    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::ConsoleCapture console;
};

TEST_F(SaveSweep, FilesWrittenIntoOneFolderWalkItOnceAndStillRemoveALeftover)
{
    constexpr int kEntries = 1000;
    const std::string leftover = "old.txt.tmp" + std::to_string(EndedProcess()) + "_1";
    area.Write("save/corvane/many/" + leftover, std::string("what a killed save left"));
    area.Write("save/corvane/many/old.txt", std::string("the old file"));
    std::vector<ZipFixtures::Entry> entries;
    std::vector<std::string> expected{"old.txt"};
    for (int i = 0; i < kEntries; ++i) {
        entries.push_back(ZipFixtures::Stored(std::to_string(i) + ".txt", std::string(1, char('a' + i % 26))));
        expected.push_back(entries.back().name);
    }
    std::sort(expected.begin(), expected.end());
    const ZipFixtures::Bytes archive = ZipFixtures::Archive(entries);
    const std::string path = area.Write("pack.zip", std::vector<uint8_t>(archive.begin(), archive.end()));
    const std::string many = area.SavePath("many");

    Walks().clear();
    EXPECT_EQ(Command_ExtractZip(path.c_str(), many.c_str(), 0, 0, nullptr), kEntries);
    EXPECT_EQ(WalksOf(many), 1) << "the batch walks its folder once, not once per file";
    EXPECT_EQ(Names(many), expected) << "every file, the leftover gone, no temporary of the batch";
    EXPECT_EQ(area.ReadText(many + "/999.txt"), "l");

    // Saves into a folder of many files: the first walks it, no later one.
    Walks().clear();
    const std::string settings = many + "/settings.ini";
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(LoadSave_WriteFile(settings.c_str(), "x", 1));
    EXPECT_EQ(WalksOf(many), 0) << "the batch walked it in this run already";
    const std::string other = area.SavePath("other");
    std::filesystem::create_directories(other);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(LoadSave_WriteFile((other + "/a.ini").c_str(), "y", 1));
    EXPECT_EQ(WalksOf(other), 1);
    EXPECT_EQ(Names(other), std::vector<std::string>{"a.ini"});
}

// A folder reached by two names (here through a link to it) is swept once
// for each name; the second sweep comes while the batch's temporaries lie
// in it, and leaves them: they are this process's, and it is writing.
TEST_F(SaveSweep, ABatchNeverSweepsItsOwnTemporaries)
{
    const std::string out = area.SavePath("out");
    std::filesystem::create_directories(out + "/real");
    std::filesystem::create_directory_symlink("real", out + "/linked");
    const ZipFixtures::Bytes archive = ZipFixtures::Archive({ZipFixtures::Stored("real/a.txt", "first"),
                                                             ZipFixtures::Stored("linked/b.txt", "second"),
                                                             ZipFixtures::Stored("real/c.txt", "third")});
    const std::string path = area.Write("pack.zip", std::vector<uint8_t>(archive.begin(), archive.end()));
    Walks().clear();
    EXPECT_EQ(Command_ExtractZip(path.c_str(), out.c_str(), 0, 0, nullptr), 3);
    EXPECT_EQ(WalksOf(out + "/real"), 2) << "once by each name";
    EXPECT_EQ(Names(out + "/real"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(area.ReadText(out + "/real/a.txt"), "first");
    EXPECT_EQ(area.ReadText(out + "/real/b.txt"), "second");
}

}  // namespace
