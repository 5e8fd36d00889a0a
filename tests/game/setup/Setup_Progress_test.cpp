// The progress document: scr_loadProgress over documents whole, partial and
// damaged, the first load from the local "progress.ini" at start, and the
// console store's load result carried by a buffer group.

#include "Files/Function/builtin_test_support.h"
#include "start_test_support.h"

// User event 0 of the platform set-up.
void qvl_Object_obj_x_platform_setup_Other_10(CInstance* self, CInstance* other);

namespace {

using namespace StartTest;

// Runs scr_loadProgress through the platform set-up instance over chosen documents and checks what
// it fills: character and unlock flags, per-pack counters and marks, and world-map node
// statistics. Each load rewrites every value, from the document where it can be read and from the
// defaults otherwise, so cases run in sequence in one game without carrying state. Further checks
// cover the first load from progress.ini during Create and console stores, where an async buffer
// load or save in the Corvane_Progress group is requested with gSaveLoadLock set and the next
// step's async result loads the buffer's text and clears the lock.
constexpr int kPlatformSetup = 0;

const std::string kZeros24(24, '0');
// Twenty-four zeros: the marks of a pack whose document has no data1 key.
const std::string kDefaultMarks = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

// Fails the test unless exactly one platform set-up instance exists, and returns null when there
// is none so callers can assert before using it.
CInstance* PlatformInstance(RunTest::RunHarness& h)
{
    std::vector<CInstance*> found = h.InstancesOf(kPlatformSetup);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? nullptr : found[0];
}

// scr_loadProgress over the text, run by the platform instance as its
// callers do: the text opened as the INI document, closed afterwards.
void LoadProgress(RunTest::RunHarness& h, const std::string& text)
{
    CInstance* self = PlatformInstance(h);
    ASSERT_NE(self, nullptr);
    // The text becomes the open INI document that scr_loadProgress reads; ini_close afterwards
    // leaves no document open for the next load.
    Call("ini_open_from_string", {text});
    // The script's result is released unused; only the globals it writes are checked.
    RValue result = RValue_MakeUndefined();
    qvl_Script_scr_loadProgress(self, self, &result, 0, nullptr);
    RValue_Release(&result);
    Call("ini_close");
}

// The progress globals of pack `pack`, and the flags, as one text each.
struct Progress {
    // One comma-joined text per table, so a mismatch prints the whole row.
    std::string characters, canUnlock, isUnlocked, counters, marks, rareMarks;
};
// Characters and both unlock rows come from row 0, ten entries each; counters (3), marks (24) and
// rare marks (4) from row `pack` of LvlDATA, LvlCOMP1 and LvlCOMP2.
Progress Loaded(int pack)
{
    return {Row(GameVar::ChrDATA, 0, 10),      Row(GameVar::localCanUnlock, 0, 10),
            Row(GameVar::localIsUnlocked, 0, 10), Row(GameVar::LvlDATA, pack, 3),
            Row(GameVar::LvlCOMP1, pack, 24),  Row(GameVar::LvlCOMP2, pack, 4)};
}
// Compares field by field, so each failure names the case and the table that differs.
void ExpectProgress(const Progress& got, const Progress& want, const std::string& what)
{
    EXPECT_EQ(got.characters, want.characters) << what;
    EXPECT_EQ(got.canUnlock, want.canUnlock) << what;
    EXPECT_EQ(got.isUnlocked, want.isUnlocked) << what;
    EXPECT_EQ(got.counters, want.counters) << what;
    EXPECT_EQ(got.marks, want.marks) << what;
    EXPECT_EQ(got.rareMarks, want.rareMarks) << what;
}

// What an empty document yields: six characters on, two characters unlockable and unlocked, zero
// counters and marks.
const Progress kDefaults = {"1,1,1,1,1,1,0,0,0,0", "1,1,0,0,0,0,0,0,0,0", "1,1,0,0,0,0,0,0,0,0", "0,0,0",
                            kDefaultMarks, "0,0,0,0"};

TEST(SetupProgress, DocumentsLoadIntoOneCharacterFlagsCountersAndMarks)
{
    struct Case {
        const char* name;
        std::string text;
        int pack;
        Progress want;
    };
    // In "pack 3", counter "-2" reads as 0 and data1's leading 9 becomes the first mark; in
    // "whole", "4.5" stays a fraction and data2 "9109" gives rare marks 9,1,0,9. The junk text is
    // built with an explicit length so its zero byte is kept.
    const Case cases[] = {
        {"empty", "", 0, kDefaults},
        {"pack 3", "[L3]\r\n0=\"7\"\r\n1=\"-2\"\r\ndata1=\"9" + std::string(23, '0') + "\"\r\n", 3,
         {kDefaults.characters, kDefaults.canUnlock, kDefaults.isUnlocked, "7,0,0", "9," + kDefaultMarks.substr(2),
          "0,0,0,0"}},
        {"whole",
         "[CH]\r\ndata=\"1111111111\"\r\n[WD]\r\ndata=\"1111100000\"\r\n[W2]\r\ndata=\"1110000000\"\r\n"
         "[L9]\r\n0=\"12\"\r\n1=\"4.5\"\r\n2=\"3\"\r\ndata1=\"123456789000000000000009\"\r\ndata2=\"9109\"\r\n",
         9,
         {"1,1,1,1,1,1,1,1,1,1", "1,1,1,1,1,0,0,0,0,0", "1,1,1,0,0,0,0,0,0,0", "12,4.5,3",
          "1,2,3,4,5,6,7,8,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,9", "9,1,0,9"}},
        // Short texts leave empty strings; long ones are cut; counters that
        // are no numbers count as 0.
        {"short and long",
         "[CH]\r\ndata=\"101\"\r\n[WD]\r\ndata=\"111111111111111\"\r\n[L0]\r\n0=\"abc\"\r\n1=\"5x\"\r\n"
         "data1=\"\"\r\ndata2=\"12\"\r\n",
         0,
         {"1,0,1,,,,,,,", "1,1,1,1,1,1,1,1,1,1", kDefaults.isUnlocked, "0,5,0",
          ",,,,,,,,,,,,,,,,,,,,,,,", "1,2,,"}},
        {"binary junk", std::string("\x01[CH\x00]\xff\r\ndata=\"", 14), 0, kDefaults},
        {"cut off", "[L2]\r\n0=\"3\"\r\nda", 2,
         {kDefaults.characters, kDefaults.canUnlock, kDefaults.isUnlocked, "3,0,0", kDefaultMarks, "0,0,0,0"}},
    };
    // One game for every case: "binary junk" follows "short and long" yet expects the defaults
    // everywhere, so each load must reset what the one before wrote.
    CorvaneStart game(false);
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    for (const Case& c : cases) {
        LoadProgress(game.h, c.text);
        ExpectProgress(Loaded(c.pack), c.want, c.name);
        // Even digit flags are held as strings, not reals, after every case, empty ones included.
        for (const LinkNameRecord* flags : {&GameVar::ChrDATA, &GameVar::LvlCOMP1})
            EXPECT_EQ(RValue_Kind(Global(*flags).Read(0, 0)), VALUE_STRING) << c.name << ": flags are texts";
    }
}

TEST(SetupProgress, WorldMapNodesShowTheirPacksCounters)
{
    CorvaneStart game(false);
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    // A pack node and a node below another child of the node parent (122).
    CInstance* pack = RunTest::RunHarness::Create(126, 0, 0);
    CInstance* pointer = RunTest::RunHarness::Create(139, 0, 0);
    CInstance* other = RunTest::RunHarness::Create(124, 0, 0);
    ASSERT_TRUE(pack && pointer && other);
    // Two nodes share pack 3 and the third takes pack 1, so each node must pick its own pack's
    // counters.
    CGameCode::Slot(pack, GameVar::packN) = 3;
    CGameCode::Slot(pointer, GameVar::packN) = 3;
    CGameCode::Slot(other, GameVar::packN) = 1;
    // The nodes exist before the load, so the load itself updates them; pack 3's "-2" shows as 0
    // in stat2.
    LoadProgress(game.h, "[L3]\r\n0=\"7\"\r\n1=\"-2\"\r\n[L1]\r\n0=\"2\"\r\n1=\"11\"\r\n");
    for (CInstance* node : {pack, pointer}) {
        EXPECT_DOUBLE_EQ(CGameCode::Slot(node, GameVar::stat1).Real(), 7);
        EXPECT_DOUBLE_EQ(CGameCode::Slot(node, GameVar::stat2).Real(), 0);
    }
    // Pack 1's first two counters go to stat1 and stat2.
    EXPECT_DOUBLE_EQ(CGameCode::Slot(other, GameVar::stat1).Real(), 2);
    EXPECT_DOUBLE_EQ(CGameCode::Slot(other, GameVar::stat2).Real(), 11);
}

TEST(SetupProgress, TheFirstLoadReadsTheLocalFileDuringCreate)
{
    CorvaneStart game(false);
    // Written before Start so Create's first load reads it: eight characters on and pack 4's
    // second counter 6.
    game.Save("progress.ini", "[CH]\r\ndata=\"1111111100\"\r\n[L4]\r\n1=\"6\"\r\n");
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,1,1,1,1,1,1,1,0,0");
    EXPECT_EQ(Row(GameVar::LvlDATA, 4, 3), "0,6,0");
    CInstance* self = PlatformInstance(game.h);
    ASSERT_NE(self, nullptr);
    EXPECT_DOUBLE_EQ(CGameCode::Slot(self, GameVar::gLoaded).Real(), 1);
    // chrTemp keeps the raw [CH] data text the flags were split from.
    EXPECT_EQ(Text(*CGameCode::Slot(self, GameVar::chrTemp).Get()), "1111111100");
    EXPECT_EQ(game.Saved("progress.ini"), "[CH]\r\ndata=\"1111111100\"\r\n[L4]\r\n1=\"6\"\r\n") << "loading writes nothing";
}

// The console store's load, requested as the console branch of user event 0
// requests it, with the save group's file in the save area (or not).
TEST(SetupProgress, AConsoleStoreResultLoadsWhatTheBufferHolds)
{
    struct Case {
        const char* name;
        const char* file;  // null: no file
        std::string bytes;
        std::string characters;
    };
    // A document loads with or without a terminating zero byte; a buffer starting with other
    // bytes, or no file at all, leaves the default characters.
    const Case cases[] = {
        {"a saved document", "corvane_save.sav", std::string("[CH]\r\ndata=\"1111111110\"\r\n") + '\0',
         "1,1,1,1,1,1,1,1,1,0"},
        {"no terminating zero", "corvane_save.sav", "[CH]\r\ndata=\"1000000000\"\r\n", "1,0,0,0,0,0,0,0,0,0"},
        {"binary junk", "corvane_save.sav", std::string("\xff\x00[CH]\r\ndata=\"1\"", 17), kDefaults.characters},
        {"no file", nullptr, "", kDefaults.characters},
    };
    for (const Case& c : cases) {
        CorvaneStart game(false);
        // The file is placed under the Corvane_Progress directory of the save area, the group the
        // load below names.
        if (c.file) game.Save(std::string("Corvane_Progress/") + c.file, c.bytes);
        ASSERT_TRUE(game.h.Start()) << game.h.Console();
        // Twice: a later load into the same buffer reads the text again.
        for (int load = 1; load <= 2; ++load) {
            // Opens the group with its dialog off, queues the load into gLoadBuff, closes the
            // group, keeps its ID in gLoadID and sets the lock.
            Call("buffer_async_group_begin", {"Corvane_Progress"});
            Call("buffer_async_group_option", {"showdialog", 0});
            Call("buffer_load_async", {Arg(*Global(GameVar::gLoadBuff).Get()), "corvane_save.sav", 0, -1});
            Global(GameVar::gLoadID) = CallReal("buffer_async_group_end");
            Global(GameVar::gSaveLoadLock) = 1;
            // All characters off first; every expected row has some character on, so the row after
            // the step shows the result was loaded.
            LoadProgress(game.h, "[CH]\r\ndata=\"0000000000\"\r\n");
            game.h.Tick();
            EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), c.characters) << c.name << ", load " << load;
            EXPECT_DOUBLE_EQ(Global(GameVar::gSaveLoadLock).Real(), 0) << c.name;
        }
    }
}

TEST(SetupProgress, OnTheConsoleUserEventZeroLoadsFromTheSaveGroup)
{
    CorvaneStart game(false);
    game.Save("progress.ini", "[CH]\r\ndata=\"1000000000\"\r\n");
    // Two sources with different texts: the local file (one character on) for the first load, the
    // save group file (eight) for the console load.
    game.Save("Corvane_Progress/corvane_save.sav", std::string("[CH]\r\ndata=\"1111111100\"\r\n") + '\0');
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,0,0,0,0,0,0,0,0,0") << "the first load, from the local file";
    CInstance* self = PlatformInstance(game.h);
    ASSERT_NE(self, nullptr);
    // With `console` in scope, user event 0 sets the lock and a load ID and changes no flags until
    // the result arrives.
    ConsoleOsType console;
    qvl_Object_obj_x_platform_setup_Other_10(self, self);
    EXPECT_DOUBLE_EQ(Global(GameVar::gSaveLoadLock).Real(), 1);
    EXPECT_GE(Global(GameVar::gLoadID).Real(), 0);
    EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,0,0,0,0,0,0,0,0,0") << "nothing before the result";
    // The result arrives on this step and loads the group file's text.
    game.h.Tick();
    EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,1,1,1,1,1,1,1,0,0");
    EXPECT_DOUBLE_EQ(Global(GameVar::gSaveLoadLock).Real(), 0);
}

TEST(SetupProgress, AConsoleSaveResultOnlyEndsTheLock)
{
    CorvaneStart game(false);
    game.Save("progress.ini", "[CH]\r\ndata=\"1000000000\"\r\n");
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    // The save buffer holds an all-on document, so a save result that loaded it would change
    // ChrDATA.
    Call("buffer_write", {Arg(*Global(GameVar::gSaveBuff).Get()), 11, "[CH]\r\ndata=\"1111111111\"\r\n"});
    Call("buffer_async_group_begin", {"Corvane_Progress"});
    Call("buffer_save_async", {Arg(*Global(GameVar::gSaveBuff).Get()), "corvane_save.sav", 0,
                               CallReal("buffer_get_size", {Arg(*Global(GameVar::gSaveBuff).Get())})});
    // The group ID goes into gSaveID, the save counterpart of gLoadID.
    Global(GameVar::gSaveID) = CallReal("buffer_async_group_end");
    Global(GameVar::gSaveLoadLock) = 1;
    // The save result is handled here: the lock clears and the file exists, but nothing loads.
    game.h.Tick();
    EXPECT_DOUBLE_EQ(Global(GameVar::gSaveLoadLock).Real(), 0);
    EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,0,0,0,0,0,0,0,0,0") << "a save loads nothing";
    EXPECT_TRUE(game.Exists("Corvane_Progress/corvane_save.sav"));
}

}  // namespace
