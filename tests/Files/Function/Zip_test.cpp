// zip_unzip: archives written by the test with libzip, extracted into the
// save area.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Files/Run/Run_Command.h"
#include "file_test_support.h"
#include "support/ZipFixtures.h"

// Every request of this test program to bring a file's bytes to the disk,
// counted on its way to the system's own function.
static int g_syncs = 0;
template <class F>
static F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
extern "C" int fsync(int fd)
{
    ++g_syncs;
    return Next<int (*)(int)>("fsync")(fd);
}
extern "C" int fdatasync(int fd)
{
    ++g_syncs;
    return Next<int (*)(int)>("fdatasync")(fd);
}
extern "C" int syncfs(int fd)
{
    ++g_syncs;
    return Next<int (*)(int)>("syncfs")(fd);
}
extern "C" void sync()
{
    ++g_syncs;
    Next<void (*)()>("sync")();
}
// Every rename, which is how an extracted file takes its target's place.
static int g_renames = 0;
extern "C" int rename(const char* from, const char* to)
{
    ++g_renames;
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

namespace {

// One member of an archive that WriteArchive builds.
struct Entry {
    std::string name;
    std::string data;  // a name ending in '/' is a folder
    int mode = 0;      // Unix permission bits to record (0: none)
};

// Builds a fresh archive with libzip; ZIP_TRUNCATE makes a second call on the same path replace
// the archive rather than add to it. An ASSERT failing here returns only from this helper, and the
// test goes on.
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
            // The buffer is not handed to libzip to free (last argument 0), and libzip reads
            // sources only at zip_close, so `entries` must stay alive until then, as it does here.
            zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
            index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        ASSERT_GE(index, 0) << e.name;
        // Unix attributes sit in the high 16 bits together with the regular-file type bits: a mode
        // of 0640 becomes 0100640 shifted left by 16.
        if (e.mode) zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, uint32_t(0100000 | e.mode) << 16);
    }
    // The archive is written only by zip_close, so its result is checked here.
    ASSERT_EQ(zip_close(zip), 0);
}

using Unzip = FileTest;

TEST_F(Unzip, EntriesLandInTheTargetFolder)
{
    // The count of 3 covers the folder and the empty file as well, though the empty file is never
    // written.
    WriteArchive(area.saveArea + "/pack.zip", {{"a/", ""}, {"a/b.txt", "hello", 0640}, {"empty.txt", ""}});
    EXPECT_EQ(CallReal("zip_unzip", {"pack.zip", "out"}), 3);
    EXPECT_EQ(ReadText(SavePath("out/a/b.txt")), "hello");
    EXPECT_FALSE(Exists(SavePath("out/empty.txt"))) << "entries of size 0 are not written";
    struct stat st;
    ASSERT_EQ(stat(SavePath("out/a/b.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // This archive is in the bundle rather than the save area, and zip_unzip still finds it; its
    // folder entry comes after the file inside that folder.
    WriteArchive(area.bundle + "/level.zip", {{"a/b.txt", "from the bundle"}, {"a/", ""}});
    EXPECT_EQ(CallReal("zip_unzip", {"level.zip", "lv"}), 2);
    EXPECT_EQ(ReadText(SavePath("lv/a/b.txt")), "from the bundle");
}

TEST_F(Unzip, EntriesThatClimbOutAreRefused)
{
    // "../x" climbs one level above the target "t", into the save area itself, so both places are
    // checked for a stray x.
    WriteArchive(area.saveArea + "/up.zip", {{"a/b.txt", "in"}, {"a/", ""}, {"../x", "out"}});
    EXPECT_EQ(CallReal("zip_unzip", {"up.zip", "t"}), 3);
    EXPECT_EQ(ReadText(SavePath("t/a/b.txt")), "in");
    EXPECT_FALSE(Exists(SavePath("x")));
    EXPECT_FALSE(Exists(area.save + "/x"));

    // keep.txt is one level above "out", which is exactly where "../keep.txt" would land.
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
    // Counts each occurrence of the refusal message; three are expected, one each for
    // "../keep.txt", "a/../../x.txt" and "/abs.txt".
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
    // Two slots of 16 bytes for three entries: the third name has no slot, yet its file is still
    // extracted.
    char names[2][16] = {};
    EXPECT_EQ(LoadSave_ExtractZip(archive.c_str(), &names[0][0], 2, 16, area.saveArea.c_str()), 3);
    EXPECT_EQ(ReadText(SavePath("assets/long_name.png")), "png");
    EXPECT_EQ(std::string(names[0]), (area.saveArea + "/game.ios").substr(0, 15)) << "each slot cut to its size";
    // The second slot ends in a NUL even when its name is cut.
    EXPECT_EQ(names[1][15], '\0');
}

// Every file (at any depth) under the folder, as paths inside it.
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    // With an error_code, a missing folder gives an empty list instead of throwing; the list is
    // sorted so it compares equal to a sorted list of names.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (!it->is_directory()) files.push_back(std::filesystem::relative(it->path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Small files cost what their bytes cost: the archive's files reach the
// disk with one sync for all of them, not one each, and each still replaces
// its target whole.
TEST_F(Unzip, ManySmallEntriesCostOneSync)
{
    std::vector<Entry> entries;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        // 300 one-byte entries spread over the folders d0, d1 and d2.
        entries.push_back({"d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt", std::string(1, char('a' + i % 26))});
        names.push_back(entries.back().name);
    }
    WriteArchive(area.saveArea + "/many.zip", entries);
    // An older, longer file sits at the first entry's path; it must be replaced whole by the
    // entry's single byte.
    area.Write("save/corvane/out/d0/f0.txt", std::string("the old file"));
    // Reset right before the call, so only the syncs made by the extraction are counted.
    g_syncs = 0;
    EXPECT_EQ(CallReal("zip_unzip", {"many.zip", "out"}), 300);
    EXPECT_EQ(g_syncs, 1);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FilesUnder(SavePath("out")), names) << "every file, and nothing beside them";
    for (int i : {0, 1, 150, 299})
        EXPECT_EQ(ReadText(SavePath("out/" + entries[size_t(i)].name)), entries[size_t(i)].data);
}

// An archive that inflates to more than it may write, or lists more
// entries than an archive may have, fails as an archive that cannot be
// opened does, and changes nothing in the save area: no file of it is put
// in place, none is left half written, and a file it would replace stays.
TEST_F(Unzip, AnArchivePastItsBudgetChangesNothing)
{
    using ZipFixtures::Stored;
    using ZipFixtures::Zeros;
    constexpr uint64_t kMiB = 1 << 20;
    constexpr uint64_t kFloor = ZIP_WRITE_FLOOR;
    auto many = [](int n) {
        std::vector<ZipFixtures::Entry> e;
        for (int i = 0; i < n; ++i) e.push_back(Stored("e" + std::to_string(i), ""));
        return e;
    };
    struct Case {
        const char* name;
        std::vector<ZipFixtures::Entry> entries;
        double result;
        const char* message;  // on the console when refused
    };
    const Case cases[] = {
        {"one entry of zeros past the budget", {Zeros("zeros.bin", kFloor + 8 * kMiB)}, 0, "UNZIP: zeros.bin takes "},
        {"a small file before the zeros",
         {Stored("keep.txt", "the new file"), Zeros("dir/zeros.bin", kFloor + 8 * kMiB)}, 0,
         "UNZIP: dir/zeros.bin takes "},
        {"four entries past the budget together",
         {Zeros("a", kFloor / 4 + 2 * kMiB), Zeros("b", kFloor / 4 + 2 * kMiB), Zeros("c", kFloor / 4 + 2 * kMiB),
          Zeros("d", kFloor / 4 + 2 * kMiB)},
         0, "UNZIP: d takes "},
        {"entries filling the budget's floor", {Zeros("a", kFloor / 2), Zeros("keep.txt", kFloor / 2)}, 2, nullptr},
        // The floor and 32 bytes for each byte of the archive (some 66 KB
        // here): more than either alone allows.
        {"an entry past the floor, within the floor and the ratio together", {Zeros("a", kFloor + kMiB)}, 1,
         nullptr},
        {"one entry more than an archive may have", many(ZIP_ENTRIES_MAX + 1), 0,
         "entries, more than an archive may have (65535); nothing is extracted\n"},
        {"as many entries as an archive may have", many(ZIP_ENTRIES_MAX), ZIP_ENTRIES_MAX, nullptr},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = "out" + std::to_string(++round);
        area.Write("save/corvane/" + out + "/keep.txt", std::string("the old file"));
        const ZipFixtures::Bytes archive = ZipFixtures::Archive(c.entries);
        area.Write("save/corvane/budget.zip", std::string(archive.begin(), archive.end()));
        console.Clear();
        EXPECT_EQ(CallReal("zip_unzip", {"budget.zip", out.c_str()}), c.result);
        if (c.message) {
            EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
            EXPECT_EQ(FilesUnder(SavePath(out)), std::vector<std::string>{"keep.txt"});
            EXPECT_EQ(ReadText(SavePath(out + "/keep.txt")), "the old file");
        } else if (c.result == 2) {
            EXPECT_EQ(FilesUnder(SavePath(out)), (std::vector<std::string>{"a", "keep.txt"}));
            struct stat st;
            ASSERT_EQ(stat(SavePath(out + "/keep.txt").c_str(), &st), 0);
            EXPECT_EQ(uint64_t(st.st_size), kFloor / 2);
        }
    }
}

// Text of words as a game's data files hold them (it deflates about
// threefold), the same for the same length and seed.
std::string Words(size_t length, uint32_t seed)
{
    static const char* const kWords[] = {"sprite", "room", "level", "score", "enemy", "wall", "door", "key",
                                         "player", "bullet", "speed", "7", "42", "1000", "\n", ", "};
    std::string text;
    while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        text += kWords[(seed >> 16) % 16];
        text += ' ';
    }
    text.resize(length);
    return text;
}

// An entry whose bytes do not add up (they do not match its CRC, its
// deflate stream is cut short, its sizes say something else) is not put in
// place: the file of that name stays byte for byte, the console names the
// entry, and the extraction fails (zip_unzip gives 0, as past its budget;
// the development download's extraction gives no more than 0).  The
// archive's sound entries land as they always did.
// An archive of one local header that `count` central entries all name:
// under one name, or each under a name of its own ("f0", "f1", ...).
std::string SharedHeaderArchive(int count, bool oneName)
{
    auto u16 = [](std::string& out, unsigned v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); };
    auto u32 = [&](std::string& out, uint32_t v) { u16(out, v & 0xFFFF), u16(out, v >> 16); };
    const std::string data = "x", first = "f0";
    const uint32_t crc = 0x8CDC1683u;  // of "x"
    std::string zip;
    u32(zip, 0x04034b50), u16(zip, 10), u16(zip, 0), u16(zip, 0), u16(zip, 0), u16(zip, 0);
    u32(zip, crc), u32(zip, 1), u32(zip, 1), u16(zip, unsigned(first.size())), u16(zip, 0);
    zip += first + data;
    std::string central;
    for (int i = 0; i < count; ++i) {
        const std::string name = oneName ? first : "f" + std::to_string(i);
        u32(central, 0x02014b50), u16(central, 20), u16(central, 10), u16(central, 0), u16(central, 0);
        u16(central, 0), u16(central, 0), u32(central, crc), u32(central, 1), u32(central, 1);
        u16(central, unsigned(name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, 0);
        central += name;
    }
    const size_t at = zip.size();
    zip += central;
    u32(zip, 0x06054b50), u16(zip, 0), u16(zip, 0), u16(zip, unsigned(count)), u16(zip, unsigned(count));
    u32(zip, uint32_t(central.size())), u32(zip, uint32_t(at)), u16(zip, 0);
    return zip;
}

// The scale table of extraction, in files put in place (each a rename): an
// archive whose entries share one local header costs a file per name it
// gives, 1x, 10x and 100x the unit, and an archive that gives one name
// thousands of times writes it once, however many entries it has.
TEST_F(Unzip, EachNameIsWrittenOnceHoweverOftenItIsListed)
{
    for (int scale : {1, 10, 100}) {
        SCOPED_TRACE(scale);
        int n = 10 * scale;
        const std::string out = "out" + std::to_string(scale);
        area.Write("save/corvane/shared.zip", SharedHeaderArchive(n, false));
        g_renames = 0;
        EXPECT_EQ(CallReal("zip_unzip", {"shared.zip", out.c_str()}), n);
        EXPECT_EQ(g_renames, n) << "a file for each name";
        EXPECT_EQ(FilesUnder(SavePath(out)).size(), size_t(n));
        EXPECT_EQ(ReadText(SavePath(out + "/f" + std::to_string(n - 1))), "x");

        n = 600 * scale;  // up to 60,000 entries, near the most an archive may have
        area.Write("save/corvane/one.zip", SharedHeaderArchive(n, true));
        g_renames = 0;
        EXPECT_EQ(CallReal("zip_unzip", {"one.zip", (out + "one").c_str()}), n);
        EXPECT_EQ(g_renames, 1) << "one name, one file";
        EXPECT_EQ(FilesUnder(SavePath(out + "one")), std::vector<std::string>{"f0"});
        EXPECT_EQ(ReadText(SavePath(out + "one/f0")), "x");
    }
}

// A name listed again is the last copy's, as a file written over would be;
// when that copy is damaged, or empty, the name keeps the latest sound copy
// before it, and a damaged copy still fails the extraction.
TEST_F(Unzip, ANameListedAgainGetsItsLastSoundCopy)
{
    using ZipFixtures::Entry;
    using ZipFixtures::Stored;
    Entry broken = Stored("a.txt", Words(3000, 3));
    broken.flip = 100;
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        double result;
        std::string a;  // a.txt afterwards
    } cases[] = {
        {"the last of three", {Stored("a.txt", "one"), Stored("b.txt", "b"), Stored("a.txt", "two"), Stored("a.txt", "three")},
         4, "three"},
        {"a damaged last copy", {Stored("a.txt", "one"), Stored("a.txt", "two"), broken}, 0, "two"},
        {"an empty last copy", {Stored("a.txt", "one"), Stored("a.txt", "")}, 2, "one"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = "again" + std::to_string(++round);
        const ZipFixtures::Bytes archive = ZipFixtures::Archive(c.entries);
        area.Write("save/corvane/again.zip", std::string(archive.begin(), archive.end()));
        g_renames = 0;
        EXPECT_EQ(CallReal("zip_unzip", {"again.zip", out.c_str()}), c.result);
        EXPECT_EQ(ReadText(SavePath(out + "/a.txt")), c.a);
        EXPECT_EQ(g_renames, round == 1 ? 2 : 1) << "each name put in place once";
    }
}

TEST_F(Unzip, ADamagedEntryLeavesTheFileItWouldReplaceAndFails)
{
    using ZipFixtures::Deflated;
    using ZipFixtures::Entry;
    using ZipFixtures::Stored;
    auto damaged = [](Entry e, auto damage) {
        damage(e);
        return e;
    };
    struct Case {
        const char* what;
        Entry entry;
        const char* message;  // on the console besides the entry's name (null: a sound entry)
    };
    const Case cases[] = {
        {"a sound stored entry", Stored("level.dat", Words(4500, 1)), nullptr},
        {"a sound deflated entry", Deflated("level.dat", Words(7500, 2)), nullptr},
        {"a stored entry with one byte inverted, the CRC of the bytes before",
         damaged(Stored("level.dat", Words(4500, 3)), [](Entry& e) { e.flip = 2000; }), "CRC error"},
        {"a deflated entry with one byte inverted",
         damaged(Deflated("level.dat", Words(7500, 4)), [](Entry& e) { e.flip = 900; }), ""},
        {"a deflate stream cut in half",
         damaged(Deflated("level.dat", Words(7500, 5)), [](Entry& e) { e.kept = 0.5; }), ""},
        {"a deflated entry whose size says 10 of its 4,500 bytes",
         damaged(Deflated("level.dat", Words(4500, 6)), [](Entry& e) { e.claim = 10; }), "more than the 10 bytes"},
        {"a stored entry whose size says 10 of its 4,500 bytes",
         damaged(Stored("level.dat", Words(4500, 7)), [](Entry& e) { e.claim = 10; }), ""},
        {"a deflated entry whose size says twice its 4,500 bytes",
         damaged(Deflated("level.dat", Words(4500, 8)), [](Entry& e) { e.claim = 9000; }), "read underflow detected"},
    };
    const std::string good = "the good file\n" + Words(3000, 99);
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = "out" + std::to_string(++round);
        area.Write("save/corvane/" + out + "/level.dat", good);
        area.Write("save/corvane/" + out + "/first.txt", std::string("the old first"));
        const ZipFixtures::Bytes archive = ZipFixtures::Archive(
            {Stored("first.txt", "the new first"), c.entry, Deflated("last.txt", Words(2000, 10))});
        area.Write("save/corvane/pack.zip", std::string(archive.begin(), archive.end()));
        console.Clear();
        const double result = CallReal("zip_unzip", {"pack.zip", out.c_str()});
        EXPECT_EQ(FilesUnder(SavePath(out)), (std::vector<std::string>{"first.txt", "last.txt", "level.dat"}))
            << "nothing beside the archive's files";
        EXPECT_EQ(ReadText(SavePath(out + "/first.txt")), "the new first");
        EXPECT_TRUE(ReadText(SavePath(out + "/last.txt")) == Words(2000, 10));
        if (!c.message) {
            EXPECT_EQ(result, 3);
            EXPECT_TRUE(ReadText(SavePath(out + "/level.dat")) == c.entry.data) << "the new file is put in place";
            continue;
        }
        EXPECT_EQ(result, 0);
        const std::string kept = ReadText(SavePath(out + "/level.dat"));
        EXPECT_TRUE(kept == good) << "the good file stays byte for byte; it has " << kept.size() << " bytes";
        const std::string text = Console();
        EXPECT_NE(text.find("UNZIP: level.dat is damaged"), std::string::npos) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;

        // The development download extracts the same way.
        const std::string folder = SavePath("download" + std::to_string(round));
        area.Write("save/corvane/download" + std::to_string(round) + "/level.dat", good);
        EXPECT_LE(LoadSave_ExtractZip(SavePath("pack.zip").c_str(), nullptr, 0, 0, folder.c_str()), 0);
        EXPECT_TRUE(ReadText(folder + "/level.dat") == good);
    }
}

// An archive decides what its files may do, never who may change them:
// group and others may at most read and run an extracted file, no file is
// set-id or sticky, and the owner may always read and write it.  An entry
// that records no mode gets the mode of the file it replaces (a new file
// the process's default).
TEST_F(Unzip, ExtractedFilesGetOrdinaryModes)
{
    const mode_t mask = umask(022);
    struct Case {
        const char* name;
        unsigned recorded;
        unsigned expected;
    };
    const Case cases[] = {
        {"open.txt", 0777, 0755},     {"shared.txt", 0666, 0644}, {"setuid.bin", 04777, 0755},
        {"setgid.bin", 02775, 0755},  {"sticky.txt", 01777, 0755}, {"private.txt", 0600, 0600},
        {"readonly.txt", 0444, 0644}, {"group.txt", 0640, 0640},  {"none.txt", 0, 0644},
        {"program", 0750, 0750},
    };
    std::vector<ZipFixtures::Entry> entries;
    for (const Case& c : cases) {
        entries.push_back(ZipFixtures::Stored(c.name, c.name));
        entries.back().unixMode = c.recorded;
    }
    const ZipFixtures::Bytes archive = ZipFixtures::Archive(entries);
    area.Write("save/corvane/modes.zip", std::string(archive.begin(), archive.end()));
    EXPECT_EQ(CallReal("zip_unzip", {"modes.zip", "out"}), double(std::size(cases)));
    for (const Case& c : cases) {
        struct stat st;
        ASSERT_EQ(stat(SavePath(std::string("out/") + c.name).c_str(), &st), 0) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.name << " recorded as " << std::oct << c.recorded;
    }
    umask(mask);
}

TEST_F(Unzip, AMissingOrBrokenArchiveGivesZero)
{
    EXPECT_EQ(CallReal("zip_unzip", {"none.zip", "out"}), 0);
    // The message shows the full path in the save area where the archive was looked for.
    EXPECT_NE(Console().find("Unable to open " + SavePath("none.zip") + " for decompression"), std::string::npos);
    // Starts with a zip local-header signature, but the rest is not a valid archive.
    area.Write("save/corvane/broken.zip", std::string("PK\x03\x04 not really a zip"));
    EXPECT_EQ(CallReal("zip_unzip", {"broken.zip", "out"}), 0);
}

}  // namespace
