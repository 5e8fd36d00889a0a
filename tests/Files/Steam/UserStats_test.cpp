// Statistics with the deferred store, and leaderboards: the find table, the
// queue of posts and gets waiting for a find, score details from buffers,
// and the download map with its hand-built entries text.

#include "Files/Base/Base64.h"
#include "Files/Buffer/IBuffer.h"
#include "steam_test_support.h"

namespace {

using SteamTest::Count;
using SteamTest::Entry;

class SteamStats : public SteamTest::SteamFixture {};

TEST_F(SteamStats, NothingIsSetOrStoredBeforeTheStatisticsArrive)
{
    // Start(false) starts the library without the statistics arriving, so every call that needs
    // them returns 0.
    Start(false);
    EXPECT_EQ(Steam_UserStats_StatsReady(), 0);
    EXPECT_EQ(Steam_UserStats_SetStatInt("kills", 3), 0);
    EXPECT_EQ(Steam_UserStats_SetAchievement("first"), 0);
    EXPECT_EQ(Steam_UserStats_GetStatInt("kills"), 0);
    EXPECT_EQ(Steam_UserStats_ResetAllStats(), 0);
    Step();
    // Two steps show that nothing is stored while the statistics are still missing.
    Step();
    EXPECT_EQ(Count(Calls(), "SetStat"), 0);
    EXPECT_EQ(Count(Calls(), "StoreStats()"), 0);

    // An answer for another game, or a failed one, changes nothing.
    UserStatsReceived_t other{};
    // An answer for game 999 is ignored without a log line, while the failed answer for this game
    // logs its code, 2, and still leaves the statistics not ready.
    other.gameId = 999;
    other.result = kSteamResultOK;
    UserStatsReceived_t failed{};
    failed.gameId = 480;
    failed.result = 2;
    Queue(other);
    Queue(failed);
    Step();
    EXPECT_EQ(Steam_UserStats_StatsReady(), 0);
    EXPECT_EQ(Log(), "RequestStats - failed: 2\n");
}

TEST_F(SteamStats, AChangeIsStoredOnceByTheNextStep)
{
    Start();
    // 3.9 is stored as 3, since the value is truncated to an integer.
    EXPECT_EQ(Steam_UserStats_SetStatInt("kills", 3.9), 1);
    EXPECT_EQ(Steam_UserStats_SetAchievement("first"), 1);
    EXPECT_EQ(Count(Calls(), "StoreStats()"), 0);  // never inside the change itself
    Step();
    // The second step checks that a single change is stored once, not once per step.
    Step();
    EXPECT_EQ(Log(), "StoreStats called\n");
    EXPECT_EQ(Count(Calls(), "StoreStats()"), 1);
    EXPECT_EQ(steam->StatInt("kills"), 3);
    EXPECT_EQ(Steam_UserStats_GetStatInt("kills"), 3);
    EXPECT_EQ(Steam_UserStats_GetAchievement("first"), 1);
    EXPECT_EQ(Steam_UserStats_GetAchievement("second"), 0);

    // A refused store is tried again every step.
    steam->SetStoreResult(false);
    Steam_UserStats_ClearAchievement("first");
    Step();
    Step();
    steam->SetStoreResult(true);
    Step();
    Step();
    // One store from the first change, two refused stores on the two refused steps, and one
    // accepted store: four in all, with the last step storing nothing.
    EXPECT_EQ(Count(Log(), "StoreStats called\n"), 4);

    // A change the client refuses sets nothing to store.
    steam->SetStatsAccepted(false);
    // The refused change returns 0 and marks nothing, so no further store is logged.
    EXPECT_EQ(Steam_UserStats_SetStatInt("kills", 4), 0);
    Step();
    EXPECT_EQ(Count(Log(), "StoreStats called\n"), 4);
}

TEST_F(SteamStats, StoreAnswersAreLoggedForThisGameOnly)
{
    Start();
    // OK logs success, InvalidParam logs "some failed to validate", and any other code, here 2,
    // logs a plain error.
    int32_t results[] = {kSteamResultOK, kSteamResultInvalidParam, 2};
    for (int32_t r : results) {
        UserStatsStored_t stored{};
        stored.gameId = 480;
        stored.result = r;
        Queue(stored);
    }
    UserStatsStored_t other{};
    other.gameId = 7;
    other.result = kSteamResultOK;
    Queue(other);
    UserAchievementStored_t achievement{};
    achievement.gameId = 480;
    // The stored answer for game 7 adds nothing to the log, and the achievement answer logs its
    // success.
    Queue(achievement);
    Step();
    EXPECT_EQ(Log(), "StoreStats - success\nStoreStats - some failed to validate\nError storing stats\n"
                     "achievement store SUCCESS\n");
}

// Starts the library and defines "Fastest" on the fake client, keeping its handle in `board` for
// the find answers.
class SteamLeaderboards : public SteamTest::SteamFixture {
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        Start();
        board = steam->DefineLeaderboard("Fastest");
    }
    // Delivers a find answer for `call` and steps once, so anything queued behind that find runs
    // before the test continues.
    void Found(SteamCallHandle call, uint64_t handle, bool found = true, bool ioFailure = false)
    {
        LeaderboardFindResult_t r{};
        r.leaderboard = handle;
        r.found = found ? 1 : 0;
        Answer(call, r, ioFailure);
        Step();
    }
    // The last find started, answered as found.
    void FindAnswered() { Found(steam->LastCall(), board); }
    // A buffer whose write position is `written`, filled with 1, 2, 3 ...
    int BufferWritten(int written)
    {
        int id = Buffer_Create(512, eBuffer_Fixed, 1);
        IBuffer* b = Buffer_Get(id);
        // Byte i holds i + 1, so the first bytes are 01 02 03 and show up in order in the logged
        // details.
        for (int i = 0; i < 512; ++i) b->m_pData[i] = uint8_t(i + 1);
        // The write position is what the upload treats as the number of bytes to send.
        b->m_Position = written;
        return id;
    }
    uint64_t board = 0;
};

TEST_F(SteamLeaderboards, UploadsWaitForOneFindAndGoOutNewestFirst)
{
    // Post ids count up from 1; the first upload starts the find and the second waits for that
    // same find.
    EXPECT_EQ(Steam_UserStats_UploadScore("Fastest", 100, -1, false), 1);
    SteamCallHandle find = steam->LastCall();
    EXPECT_EQ(Steam_UserStats_UploadScore("Fastest", 200, -1, true), 2);
    EXPECT_EQ(Count(Calls(), "FindLeaderboard(Fastest)"), 1);
    EXPECT_EQ(Count(Calls(), "UploadLeaderboardScore"), 0);

    steam->ClearCallLog();
    // Once found, the queued posts go out newest first, and their upload calls get handles 2 and
    // 3.
    Found(find, board);
    // The newer upload first; the queued post keeps its force flag.
    EXPECT_EQ(Calls(), "UploadLeaderboardScore(Fastest, method 2, score 200, details 0 []) = 2\n"
                       "UploadLeaderboardScore(Fastest, method 1, score 100, details 0 []) = 3\n");
    EXPECT_NE(Log().find("found leaderboard: Fastest\nSending queued LB post: Fastest, 200 \n"
                         "Sending queued LB post: Fastest, 100 \n"),
              std::string::npos);

    // Once found, an upload goes out at once.
    steam->ClearCallLog();
    // A found board skips the queue: post id 3 goes straight out after the login check.
    EXPECT_EQ(Steam_UserStats_UploadScore("Fastest", 50, -1, false), 3);
    EXPECT_EQ(Calls(), "BLoggedOn()\nUploadLeaderboardScore(Fastest, method 1, score 50, details 0 []) = 4\n");

    LeaderboardScoreUploaded_t uploaded{};
    uploaded.success = 1;
    uploaded.leaderboard = board;
    uploaded.score = 200;
    uploaded.scoreChanged = 1;
    // Handles 2, 3 and 4 are the upload calls from the log above, so these answers belong to posts
    // 2, 1 and 3 in that order.
    Answer(2, uploaded);
    uploaded.score = 100;
    uploaded.scoreChanged = 0;
    Answer(3, uploaded);
    Answer(4, uploaded, true);
    Step();
    std::vector<int> maps = TakeEvents();
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(Entry(maps[0], "event_type"), "leaderboard_upload");
    EXPECT_EQ(Entry(maps[0], "lb_name"), "Fastest");
    EXPECT_EQ(Entry(maps[0], "post_id"), "2");
    EXPECT_EQ(Entry(maps[0], "success"), "1");
    EXPECT_EQ(Entry(maps[0], "updated"), "1");
    EXPECT_EQ(Entry(maps[0], "score"), "200");
    EXPECT_EQ(Entry(maps[1], "post_id"), "1");
    EXPECT_EQ(Entry(maps[1], "updated"), "0");
    EXPECT_EQ(Entry(maps[2], "post_id"), "3");
    // The upload answered as an I/O failure reports success 0 and logs its score with the board's
    // name.
    EXPECT_EQ(Entry(maps[2], "success"), "0");
    EXPECT_NE(Log().find("uploaded score 200 to lb Fastest - score was updated\n"
                         "uploaded score 100 to lb Fastest - score was not updated\n"
                         "IO Error uploading score 100 to \"Fastest\"\n"),
              std::string::npos);
}

TEST_F(SteamLeaderboards, ScoreDetailsComeFromTheBytesWrittenToTheBuffer)
{
    // Creating the board and answering its find lets the uploads below go out immediately.
    Steam_UserStats_CreateLeaderboard("Fastest", 1, 1);
    FindAnswered();
    steam->ClearCallLog();
    console.Clear();
    // Ten bytes give three 32-bit details, ceil(10/4) = 3; each is packed little-endian, and the
    // last is padded with zero bytes.
    Steam_UserStats_UploadScore("Fastest", 1, BufferWritten(10), false);
    EXPECT_EQ(Calls(), "BLoggedOn()\n"
                       "UploadLeaderboardScore(Fastest, method 1, score 1, details 3 [04030201 08070605 00000a09]) "
                       "= " + std::to_string(steam->LastCall()) + "\n");

    steam->ClearCallLog();
    Steam_UserStats_UploadScore("Fastest", 2, BufferWritten(300), false);
    // 300 bytes are cut to the maximum of 256, which makes 64 details.
    EXPECT_EQ(Log(), "steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of 256 bytes\n");
    EXPECT_NE(Calls().find("details 64 [04030201"), std::string::npos);

    console.Clear();
    steam->ClearCallLog();
    // 40 is not a buffer id, and a buffer with nothing written sends no details; both still
    // upload.
    Steam_UserStats_UploadScore("Fastest", 3, 40, false);
    Steam_UserStats_UploadScore("Fastest", 4, BufferWritten(0), false);
    EXPECT_EQ(Log(), "buffer index 40 does not exist - no data will be uploaded\n");
    EXPECT_EQ(Count(Calls(), "details 0 []"), 2);
}

TEST_F(SteamLeaderboards, ALoggedOffUserUploadsAndDownloadsNothing)
{
    steam->SetLoggedOn(false);
    // A logged-off user gets -1 from the upload and the download and 0 from create, and each logs
    // why.
    EXPECT_EQ(Steam_UserStats_UploadScore("Fastest", 1, -1, false), -1);
    EXPECT_EQ(Steam_UserStats_DownloadScores("Fastest", 1, 10), -1);
    EXPECT_EQ(Steam_UserStats_CreateLeaderboard("Fastest", 1, 1), 0);
    EXPECT_EQ(Log(), "Upload score failed: must be logged on\nDownload scores failed: must be logged on\n"
                     "Create leaderboard failed: must be logged on\n");
    EXPECT_EQ(Count(Calls(), "Leaderboard"), 0);
    // Nothing is left waiting in the async request list.
    EXPECT_EQ(AsyncRequestList, nullptr);
}

// Starts with "Fastest" created and found, and with the call log and console cleared, so each
// download goes out at once.
class SteamDownloads : public SteamLeaderboards {
protected:
    void SetUp() override
    {
        SteamLeaderboards::SetUp();
        Steam_UserStats_CreateLeaderboard("Fastest", 1, 1);
        FindAnswered();
        steam->ClearCallLog();
        console.Clear();
    }
    // Downloads a range and answers with `count` entries; the map of the
    // answer.
    int Download(int count, int start = 1, int end = 1000)
    {
        double id = Steam_UserStats_DownloadScores("Fastest", start, end);
        SteamCallHandle call = steam->LastCall();
        LeaderboardScoresDownloaded_t r{};
        r.leaderboard = board;
        r.entries = call;
        r.entryCount = count;
        Answer(call, r);
        Step();
        int map = TakeEvent();
        EXPECT_EQ(Entry(map, "id"), std::to_string(int(id)));
        return map;
    }
};

TEST_F(SteamDownloads, AtMostAHundredEntriesComeBack)
{
    // 150 entries ranked 1 to 150 with falling scores, more than a download returns.
    for (int i = 1; i <= 150; ++i) steam->AddLeaderboardEntry(board, 5000 + i, i, 1000 - i, nullptr, 0);
    int map = Download(150);
    EXPECT_EQ(Entry(map, "event_type"), "leaderboard_download");
    EXPECT_EQ(Entry(map, "status"), "0");
    EXPECT_EQ(Entry(map, "lb_name"), "Fastest");
    EXPECT_EQ(Entry(map, "num_entries"), "100");
    std::string text = Entry(map, "entries");
    // Counting the name keys counts the entries written into the text.
    EXPECT_EQ(Count(text, "{ \"name\""), 100);
    EXPECT_NE(Log().find("got scores for lb:Fastest 100 entries\n"), std::string::npos);
}

TEST_F(SteamDownloads, NoEntriesGiveAnEmptyList)
{
    int map = Download(0);
    EXPECT_EQ(Entry(map, "num_entries"), "0");
    // Even with no entries, the text keeps its wrapper with an empty array.
    EXPECT_EQ(Entry(map, "entries"), "{\n\"entries\": [\n]}");
}

TEST_F(SteamDownloads, EntriesCarryEscapedNamesAndTheirDetails)
{
    // Quotes and backslashes in a name must be escaped in the entries text.
    steam->SetFriendName(11, "Say \"hi\" \\o/");
    steam->SetFriendName(12, "Plain");
    const int32_t details[3] = {0x04030201, 0x08070605, 0x00000a09};
    steam->AddLeaderboardEntry(board, 11, 1, 900, details, 3);
    steam->AddLeaderboardEntry(board, 12, 2, 800, nullptr, 0);
    int map = Download(2);
    char data[32];
    // Three details are 12 bytes, encoded into the data buffer for comparison with the entry text.
    Base64Encode(details, 12, data);
    EXPECT_EQ(Entry(map, "entries"), std::string("{\n\"entries\": [\n") +
                                         "{ \"name\":\"Say \\\"hi\\\" \\\\o/\" , \"score\":900 , \"rank\":1, "
                                         "\"data\":\"" + data + "\" },\n"
                                         "{ \"name\":\"Plain\" , \"score\":800 , \"rank\":2 }\n]}");
    EXPECT_EQ(std::string(data), "AQIDBAUGBwgJCgAA");
}

TEST_F(SteamDownloads, TheThreeKindsAskForTheirRanges)
{
    // Global ranges use type 0, ranges around the user use type 1, and friends use type 2 with a
    // 0, 0 range.
    Steam_UserStats_DownloadScores("Fastest", 1, 10);
    Steam_UserStats_DownloadScoresAroundUser("Fastest", -2, 2);
    Steam_UserStats_DownloadFriendsScores("Fastest");
    EXPECT_EQ(Count(Calls(), "DownloadLeaderboardEntries(Fastest, type 0, 1, 10)"), 1);
    EXPECT_EQ(Count(Calls(), "DownloadLeaderboardEntries(Fastest, type 1, -2, 2)"), 1);
    EXPECT_EQ(Count(Calls(), "DownloadLeaderboardEntries(Fastest, type 2, 0, 0)"), 1);
}

// A leaderboard that does not exist: queued posts vanish, queued gets fail,
// and the name leaves the table so the next operation finds anew.
TEST_F(SteamLeaderboards, AMissingLeaderboardDropsItsQueue)
{
    Steam_UserStats_UploadScore("Nowhere", 1, -1, false);
    SteamCallHandle find = steam->LastCall();
    double get = Steam_UserStats_DownloadScores("Nowhere", 1, 10);
    // The find answers with handle 0 and not found, so the queued upload is dropped and the
    // download fails.
    Found(find, 0, false);
    EXPECT_NE(Log().find("Failed to find leaderboard \"Nowhere\"\n"), std::string::npos);
    int map = TakeEvent();
    EXPECT_EQ(Entry(map, "id"), std::to_string(int(get)));
    EXPECT_EQ(Entry(map, "status"), "-1");
    // A failed get reports 0 for its name, entry count and entries.
    EXPECT_EQ(Entry(map, "lb_name"), "0");
    EXPECT_EQ(Entry(map, "num_entries"), "0");
    EXPECT_EQ(Entry(map, "entries"), "0");
    EXPECT_EQ(Count(Calls(), "UploadLeaderboardScore"), 0);

    Steam_UserStats_UploadScore("Nowhere", 2, -1, false);
    // The missing name was removed from the table, so the next upload starts a second find.
    EXPECT_EQ(Count(Calls(), "FindLeaderboard(Nowhere)"), 2);
}

TEST_F(SteamLeaderboards, AFindThatFailsOnIOIsRepeated)
{
    Steam_UserStats_UploadScore("Fastest", 1, -1, false);
    // A find that fails on I/O is started again, so its queue is kept until a later answer.
    Found(steam->LastCall(), 0, false, true);
    EXPECT_NE(Log().find("IO Error finding leaderboard \"Fastest\" - retrying\n"), std::string::npos);
    EXPECT_EQ(Count(Calls(), "FindLeaderboard(Fastest)"), 2);
    FindAnswered();
    EXPECT_EQ(Count(Calls(), "UploadLeaderboardScore(Fastest, method 1, score 1"), 1);
}

// Calls the client cannot start (call handle 0) end at once instead of
// waiting for an answer that never comes.
TEST_F(SteamLeaderboards, CallsTheClientCannotStartFailAtOnce)
{
    steam->SetCallsFail(true);
    // A find: its queue goes as for a leaderboard that does not exist.
    double get = Steam_UserStats_DownloadScores("Fastest", 1, 10);
    // With each find failing at once, the download and both uploads each start their own find; the
    // uploads still return ids 1 and 2 but post no maps.
    EXPECT_EQ(Steam_UserStats_UploadScore("Fastest", 1, -1, false), 1);
    EXPECT_EQ(Steam_UserStats_UploadScore("Fastest", 2, -1, false), 2);
    std::vector<int> maps = TakeEvents();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(Entry(maps[0], "id"), std::to_string(int(get)));
    EXPECT_EQ(Entry(maps[0], "status"), "-1");
    EXPECT_EQ(Count(Calls(), "FindLeaderboard(Fastest)"), 3);
    EXPECT_EQ(CSteamRequestHandler::LiveCount(), 0);

    // An upload and a download of a found board.
    steam->SetCallsFail(false);
    Steam_UserStats_CreateLeaderboard("Fastest", 1, 1);
    FindAnswered();
    steam->SetCallsFail(true);
    // Post ids keep counting, so this upload is post 3 and fails at once with success 0.
    EXPECT_EQ(Steam_UserStats_UploadScore("Fastest", 7, -1, false), 3);
    get = Steam_UserStats_DownloadScores("Fastest", 1, 10);
    maps = TakeEvents();
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(Entry(maps[0], "id"), std::to_string(int(get)));  // the download request is at the head
    EXPECT_EQ(Entry(maps[0], "status"), "-1");
    EXPECT_EQ(Entry(maps[1], "event_type"), "leaderboard_upload");
    EXPECT_EQ(Entry(maps[1], "post_id"), "3");
    EXPECT_EQ(Entry(maps[1], "success"), "0");
    EXPECT_EQ(Entry(maps[1], "score"), "7");
    EXPECT_EQ(CSteamRequestHandler::LiveCount(), 0);
}

TEST_F(SteamLeaderboards, LongNamesKeepTheirFirst127Bytes)
{
    // The 130-byte name is cut to 127 bytes, and the second upload waits for the same find.
    std::string name(130, 'n');
    Steam_UserStats_UploadScore(name.c_str(), 1, -1, false);
    Steam_UserStats_UploadScore(name.c_str(), 2, -1, false);
    EXPECT_EQ(Count(Calls(), "FindLeaderboard(" + std::string(127, 'n') + ") ="), 1);
    EXPECT_EQ(Count(Calls(), "FindLeaderboard("), 1);
}

TEST_F(SteamLeaderboards, CreationStartsOneFindOrCreate)
{
    // 1.9 is truncated to 1, and the second create starts no further call while the first is still
    // pending.
    EXPECT_EQ(Steam_UserStats_CreateLeaderboard("Fastest", 1.9, 2), 1);
    EXPECT_EQ(Steam_UserStats_CreateLeaderboard("Fastest", 1, 2), 1);
    EXPECT_EQ(Count(Calls(), "FindOrCreateLeaderboard(Fastest, 1, 2)"), 1);
    // An upload meanwhile waits for the same answer.
    Steam_UserStats_UploadScore("Fastest", 5, -1, false);
    // The upload waits for the pending find-or-create instead of starting a find of its own.
    EXPECT_EQ(Count(Calls(), "FindLeaderboard("), 0);
    FindAnswered();
    EXPECT_EQ(Count(Calls(), "UploadLeaderboardScore(Fastest, method 1, score 5"), 1);
    steam->ClearCallLog();
    EXPECT_EQ(Steam_UserStats_CreateLeaderboard("Fastest", 1, 2), 1);
    // Once the board is found, creating it again only checks that the user is logged on.
    EXPECT_EQ(Calls(), "BLoggedOn()\n");
}

}  // namespace
