// The achievement and leaderboard built-ins and the achievement cache: its
// file, its limit and its posting machine.

#include <sys/stat.h>

#include <cstring>

#include "kesh_test_support.h"

namespace {

// Fixture over the shared achievement cache: it reads the cache's linked list, builds cache-file
// records and drives the posting machine, with each post showing up as a new line in Hooks().
class KeshAchievements : public KeshTest {
protected:
    // Full path of the cache file in the save area; area.Read and stat use this path, while the
    // tests write the file by its relative save name.
    std::string CachePath() const { return area.SavePath("playerachievementcache.dat"); }
    bool CacheFileExists() const
    {
        // The file counts as present when stat succeeds; its contents are not read.
        struct stat st;
        return stat(CachePath().c_str(), &st) == 0;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // Walks from the head along next, so the names come out in list order, which is the order
        // the posting machine takes them in.
        for (AchievementCacheEntry* e = AchievementCache_GetHead(); e; e = e->next) names.push_back(e->name);
        return names;
    }
    // Builds one cache-file record: the kind as four little-endian bytes, the name's bytes, a
    // terminating 0, then the value as four little-endian bytes. Record(1, "a", v) is 4 + 1 + 1 +
    // 4 = 10 bytes.
    static std::vector<uint8_t> Record(int32_t kind, const std::string& name, uint32_t value)
    {
        std::vector<uint8_t> r;
        for (int i = 0; i < 4; ++i) r.push_back(uint8_t(uint32_t(kind) >> (8 * i)));
        r.insert(r.end(), name.begin(), name.end());
        r.push_back(0);
        for (int i = 0; i < 4; ++i) r.push_back(uint8_t(value >> (8 * i)));
        return r;
    }
    // The value is handed to the cache by address as four raw bytes, so a real can be passed as
    // its bit pattern, as with 0x40A00000u below.
    void Add(int32_t kind, const char* name, uint32_t value) { AchievementCache_Add(kind, name, &value); }
    // Steps of the posting machine until a post is made; how many.
    int StepsUntilPost(int limit = 2000)
    {
        // A post is detected by Hooks() growing, so the count includes the Process call that
        // posts; -1 means no post came within limit calls.
        size_t before = Hooks().size();
        for (int n = 1; n <= limit; ++n) {
            AchievementCache_Process();
            if (Hooks().size() > before) return n;
        }
        return -1;
    }
    // The 21-byte file of two records: kind 1 "a" with the bytes 00 00 80 3F,
    // kind 2 "bc" with 7.
    std::vector<uint8_t> TwoRecords() const
    {
        // The 10 bytes for "a" plus 4 + 2 + 1 + 4 = 11 bytes for "bc" give the 21 bytes checked by
        // the load test.
        std::vector<uint8_t> bytes = Record(1, "a", 0x3F800000u);
        std::vector<uint8_t> second = Record(2, "bc", 7);
        bytes.insert(bytes.end(), second.begin(), second.end());
        return bytes;
    }
};

TEST_F(KeshAchievements, PostingChecksAndAvailability)
{
    // With availability off, every post answers 0 and reaches no hook.
    EXPECT_EQ(CallReal("achievement_available"), 0.0) << "this platform has no achievement service";
    EXPECT_EQ(CallReal("achievement_post", {"ach", 50.0}), 0.0);
    EXPECT_TRUE(Hooks().empty()) << "nothing is posted while achievements are not available";

    // A missing value and a number in place of the name both fail before any post: the count is
    // checked first, then the name must be a string.
    EXPECT_EQ(CallReal("achievement_post", {"ach"}), 0.0);
    EXPECT_NE(Console().find("Illegal argument count"), std::string::npos);
    console.Clear();
    EXPECT_EQ(CallReal("achievement_post", {3, 50.0}), 0.0);
    EXPECT_NE(Console().find("Illegal argument type"), std::string::npos);
    console.Clear();
    // The value must be a real; the same 7 passed as an int32 value is refused.
    EXPECT_EQ(CallReal("achievement_post_score", {"board", RValue_MakeInt32(7)}), 0.0);
    EXPECT_NE(Console().find("Illegal argument type"), std::string::npos) << "an integer value is refused too";

    // Once the cache reports availability, the availability built-in answers 1 and each post
    // reaches its hook.
    AchievementCache_SetAvailable(true);
    EXPECT_EQ(CallReal("Kesh_AchievementsAvailable"), 1.0);
    EXPECT_EQ(CallReal("achievement_post", {"ach", 50.0}), 0.0);
    EXPECT_EQ(CallReal("achievement_post_score", {"board", 7.9}), 0.0);
    EXPECT_EQ(CallReal("achievement_increment", {"steps", 2.5}), 0.0);
    EXPECT_EQ(CallReal("Kesh_PostScore", {"board", 3.0}), 0.0);
    // Scores drop their fraction (7.9 posts as 7), while achievement and increment values are
    // printed with six decimals.
    EXPECT_EQ(Hooks(), (std::vector<std::string>{"postAchievement(ach, 50.000000)", "postScore(board, 7)",
                                                 "achievementIncrement(steps, 2.500000)", "postScore(board, 3)"}));
}

TEST_F(KeshAchievements, EventsAndLeaderboardMapping)
{
    EXPECT_EQ(CallReal("achievement_event", {"e"}), 0.0);
    EXPECT_EQ(CallReal("achievement_event", {"e"}), 0.0);
    std::string text = Console();
    // The console is searched twice, the second search starting past the first hit, so two matches
    // show one line per call.
    size_t first = text.find("Calling F_Kesh_AchievementEvent\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("Calling F_Kesh_AchievementEvent\n", first + 1), std::string::npos) << "on every call";

    Call("achievement_map_leaderboard", {"name", "id", 4});
    // Without the third argument the leaderboard is mapped with 1, as the second hook shows.
    Call("achievement_map_leaderboard", {"name", "id"});
    Call("Kesh_OF_AddLeaderboard", {"n", "i", 2});
    EXPECT_EQ(Hooks(), (std::vector<std::string>{"ofAddLeaderboard(name, id, 4)", "ofAddLeaderboard(name, id, 1)",
                                                 "ofAddLeaderboard(n, i, 2)"}));
}

TEST_F(KeshAchievements, TheTwoRecordFileLoadsAndSavesByteForByte)
{
    std::vector<uint8_t> bytes = TwoRecords();
    ASSERT_EQ(bytes.size(), 21u);
    area.Write("save/corvane/playerachievementcache.dat", bytes);
    AchievementCache_FreeAll();
    // Load only fills a freshly freed list, so FreeAll comes first to make sure the two records
    // are read.
    AchievementCache_Load();
    ASSERT_EQ(AchievementCache_GetCount(), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "bc"}));
    AchievementCacheEntry* head = AchievementCache_GetHead();
    EXPECT_EQ(head->kind, 1);
    // The value's four bytes are kept in file order, exactly as read.
    EXPECT_EQ(memcmp(head->value, "\x00\x00\x80\x3F", 4), 0);
    EXPECT_EQ(head->next->kind, 2);
    // Loading rewrites the file, and here the rewrite holds the same 21 bytes.
    EXPECT_EQ(area.Read(CachePath()), bytes) << "the loader's rewrites end with the same content";

    remove(CachePath().c_str());
    // Save writes the records back in list order, which reproduces the loaded bytes.
    AchievementCache_Save();
    EXPECT_EQ(area.Read(CachePath()), bytes);
    AchievementCache_Load();
    // The count stays 2, not 4: Load on a list that is not empty adds nothing.
    EXPECT_EQ(AchievementCache_GetCount(), 2) << "a list that is not empty is not loaded again";

    // Shutting down saves it.
    remove(CachePath().c_str());
    // The file was removed just before, so its reappearance shows that the shutdown wrote it.
    Kesh_Functions_Shutdown();
    EXPECT_EQ(area.Read(CachePath()), bytes);
}

TEST_F(KeshAchievements, ARecordCutShortKeepsTheWholeRecordsBeforeIt)
{
    // Cuts into the 11-byte third record: 1 ends inside the kind, 4 just after it, 6 after "de"
    // with no 0, and 8 and 10 inside the value. Each cut leaves only part of the third record.
    for (size_t cut : {1u, 4u, 6u, 8u, 10u}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> bytes = TwoRecords();
        std::vector<uint8_t> third = Record(3, "de", 9);
        bytes.insert(bytes.end(), third.begin(), third.begin() + cut);
        area.Write("save/corvane/playerachievementcache.dat", bytes);
        AchievementCache_FreeAll();
        AchievementCache_Load();
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "bc"}));
        // After the load the file is rewritten with only the two whole records.
        EXPECT_EQ(area.Read(CachePath()), TwoRecords()) << "the file keeps the whole records";
    }
    // A name that never ends is no record at all.
    area.Write("save/corvane/playerachievementcache.dat", std::vector<uint8_t>{1, 0, 0, 0, 'x', 'y'});
    AchievementCache_FreeAll();
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_GetCount(), 0);
}

TEST_F(KeshAchievements, SavingAnEmptyListLeavesTheFile)
{
    area.Write("save/corvane/playerachievementcache.dat", std::string("unrelated"));
    AchievementCache_FreeAll();
    // With no entries, Save leaves the existing file as it was instead of emptying it.
    AchievementCache_Save();
    EXPECT_EQ(area.ReadText(CachePath()), "unrelated");
}

TEST_F(KeshAchievements, TheListHoldsAtMost2049Entries)
{
    std::vector<uint8_t> bytes;
    // Writes 2049 records named n0 to n2048, then one more, so the load meets exactly one record
    // past the limit.
    for (int i = 0; i < 2049; ++i) {
        std::vector<uint8_t> r = Record(1, "n" + std::to_string(i), uint32_t(i));
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    std::vector<uint8_t> extra = Record(1, "one_too_many", 1);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    area.Write("save/corvane/playerachievementcache.dat", bytes);
    AchievementCache_FreeAll();
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_GetCount(), 2049) << "the 2050th record of a file is dropped";
    // Add at the limit is refused too, so the last name is still the last loaded record.
    Add(1, "more", 1);
    EXPECT_EQ(AchievementCache_GetCount(), 2049) << "and so is a new entry";
    EXPECT_NE(Names().back(), "more");
}

TEST_F(KeshAchievements, AnEntryOfAnotherKindIsDroppedAndTheNextPosted602StepsOn)
{
    // Kind 5 is not posted by the machine; kind 2 is posted as a score.
    Add(5, "odd", 0);
    Add(2, "board", 0x40A00000u);  // 5.0f
    // Process does nothing while achievements are unavailable: no hook is called and both entries
    // are kept.
    AchievementCache_Process();
    EXPECT_TRUE(Hooks().empty()) << "nothing is processed while achievements are not available";
    EXPECT_EQ(AchievementCache_GetCount(), 2);

    AchievementCache_SetAvailable(true);
    // The first available step drops the kind-5 entry without posting it and puts the machine in
    // WAITING.
    AchievementCache_Process();
    EXPECT_EQ(Names(), std::vector<std::string>{"board"});
    EXPECT_TRUE(Hooks().empty());
    EXPECT_EQ(AchievementCache_GetState(), ACHIEVEMENT_STATE_WAITING);
    // The kind-2 post comes on the 602nd Process call after the drop.
    EXPECT_EQ(StepsUntilPost(), 602);
    // Score posts print the value's bytes as a real, so 0x40A00000 prints as 5.000000.
    EXPECT_EQ(Hooks().back(), "postCachedScore(2, board, 5.000000)");
    // After posting, the entry stays in the list as the current one until its outcome is set.
    EXPECT_EQ(AchievementCache_GetState(), ACHIEVEMENT_STATE_POSTING);
    EXPECT_STREQ(AchievementCache_GetCurrent()->name, "board");
}

TEST_F(KeshAchievements, AFailedPostGoesToTheBackAndADeliveredOneGoes)
{
    AchievementCache_SetAvailable(true);
    Add(1, "first", 0x3F800000u);
    Add(3, "second", 0x41200000u);  // 10.0f
    // Kind 1 posts on the first call and prints the value's bytes as an integer: 1065353216 is
    // 0x3F800000 in decimal.
    EXPECT_EQ(StepsUntilPost(), 1);
    EXPECT_EQ(Hooks().back(), "postCachedAchievement(1, first, 1065353216)");
    AchievementCache_Process();
    // While POSTING, Process waits for the outcome and changes nothing.
    EXPECT_EQ(AchievementCache_GetState(), ACHIEVEMENT_STATE_POSTING) << "posting waits for the outcome";

    // The outcome is set directly, where the service's answer would otherwise set it.
    AchievementCache_SetState(ACHIEVEMENT_STATE_FAILED);
    AchievementCache_Process();
    // The failed entry moves to the back, still counted, and no entry is current.
    EXPECT_EQ(Names(), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(AchievementCache_GetCount(), 2);
    EXPECT_EQ(AchievementCache_GetCurrent(), nullptr);
    // After a failure the machine waits again, and the kind-3 entry posts on the 602nd call.
    EXPECT_EQ(StepsUntilPost(), 602);
    EXPECT_EQ(Hooks().back(), "postCachedScore(3, second, 10.000000)");

    AchievementCache_SetState(ACHIEVEMENT_STATE_POSTED);
    AchievementCache_Process();
    // A delivered entry leaves the list, while the cache file remains for the entries still in it.
    EXPECT_EQ(Names(), std::vector<std::string>{"first"});
    EXPECT_TRUE(CacheFileExists());
    EXPECT_EQ(StepsUntilPost(), 1) << "a delivered post is followed at once";
    AchievementCache_SetState(ACHIEVEMENT_STATE_POSTED);
    AchievementCache_Process();
    EXPECT_EQ(AchievementCache_GetCount(), 0);
    // When the last delivered entry leaves the list, the cache file is removed instead of kept.
    EXPECT_FALSE(CacheFileExists()) << "delivered posts are not posted again by the next run";
}

}  // namespace
