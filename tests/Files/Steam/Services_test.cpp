// The user, friends, screenshot and cloud-file services against the
// stand-in client, with the two-stage workshop publish.

#include "Platform/MemoryManager.h"
#include "steam_test_support.h"

namespace {

using SteamTest::Count;
using SteamTest::Entry;

// Runs each test with the client already started. Several tests compare whole logs, so they rely
// on the call log and the console being empty when their body begins.
class SteamServices : public SteamTest::SteamFixture {
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        Start();
    }
};

TEST_F(SteamServices, OverlayDialogsOutsideTheTableOpenNothing)
{
    const char* dialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements"};
    // The range goes one past each end of the table, so both -1 and 6 are tried as well as the
    // valid 0 to 5.
    for (int index = -1; index <= 6; ++index) {
        steam->ClearCallLog();
        bool known = index >= 0 && index <= 5;
        EXPECT_EQ(Steam_Friends_ActivateOverlay(index), known ? 1 : 0) << index;
        // The whole log is compared, so an unknown index must make no client call of any kind.
        EXPECT_EQ(Calls(), known ? "ActivateGameOverlay(" + std::string(dialogs[index]) + ")\n" : "") << index;
    }
    // The store id is cut to a whole number and then to 32 bits: 4294967296 + 480.9 becomes
    // 4294967776, whose low 32 bits are 480.
    EXPECT_EQ(Steam_Friends_ActivateOverlayStore(4294967296.0 + 480.9), 1);
    EXPECT_NE(Calls().find("ActivateGameOverlayToStore(480, 0)"), std::string::npos);
}

TEST_F(SteamServices, TheOverlayStateFollowsTheClientsLastReport)
{
    EXPECT_EQ(Steam_Friends_IsOverlayActivated(), 0);
    GameOverlayActivated_t on{1}, off{0};
    Queue(on);
    Step();
    EXPECT_EQ(Steam_Friends_IsOverlayActivated(), 1);
    // Three reports in one step are handled in the order queued, each with its own log line, and
    // the last one decides the state.
    Queue(off);
    Queue(on);
    Queue(off);
    Step();
    EXPECT_EQ(Steam_Friends_IsOverlayActivated(), 0);
    EXPECT_EQ(Log(), "Steam overlay now active\nSteam overlay now inactive\nSteam overlay now active\n"
                     "Steam overlay now inactive\n");
    // Whether the overlay is enabled is asked of the client at the time of the call, so no step is
    // needed before the answer changes.
    steam->SetOverlayEnabled(false);
    EXPECT_EQ(Steam_Friends_IsOverlayEnabled(), 0);
}

TEST_F(SteamServices, PersonaNamesAtHandArriveAsMapsWithTheRequestIds)
{
    steam->SetFriendName(1001, "Ada");
    steam->SetFriendName(1002, "Brook");
    double first = Steam_Friends_GetUserPersonaName(1001);
    double second = Steam_Friends_GetUserPersonaName(1002);
    EXPECT_NE(first, second);
    std::vector<int> maps = TakeEvents();
    // The maps are indexed below, so a missing one has to stop the test.
    ASSERT_EQ(maps.size(), 2u);
    // The id in the map is the number the call returned; a game uses it to match an answer to its
    // request.
    EXPECT_EQ(Entry(maps[0], "id"), std::to_string(int(first)));
    EXPECT_EQ(Entry(maps[0], "event_type"), "user_persona_name");
    EXPECT_EQ(Entry(maps[0], "persona_name"), "Ada");
    EXPECT_EQ(Entry(maps[0], "steamid"), "1001L");
    EXPECT_EQ(Entry(maps[1], "id"), std::to_string(int(second)));
    EXPECT_EQ(Entry(maps[1], "persona_name"), "Brook");

    // While the client still fetches, the id comes back and no map follows.
    steam->SetNamesFetching(true);
    // Ids keep rising even for a request that has no answer yet, so a later one cannot be mistaken
    // for it.
    EXPECT_GT(Steam_Friends_GetUserPersonaName(1003), second);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SteamServices, ScreenshotRequestsBetweenTwoReadsCountOnce)
{
    ScreenshotRequested_t request{};
    Queue(request);
    Queue(request);
    Step();
    // Reading the request also clears it: two reports give 1 once and then 0.
    EXPECT_EQ(Steam_Screenshots_IsScreenshotRequested(), 1);
    EXPECT_EQ(Steam_Screenshots_IsScreenshotRequested(), 0);
}

TEST_F(SteamServices, AScreenshotFileIsTakenFromTheSaveAreaFirst)
{
    area.Write("bundle/shot.png", "bundle");
    EXPECT_EQ(Steam_Screenshots_SendScreenshot("shot.png", 640, 360), 1);
    EXPECT_NE(Calls().find("AddScreenshotToLibrary(" + area.bundle + "/shot.png, (null), 640, 360) = 1"),
              std::string::npos)
        << Calls();
    // The bundle copy stays in place, so the changed path shows that the save area wins when both
    // hold the file.
    area.Write("save/corvane/shot.png", "saved");
    // The width is cut, not rounded: 640.9 reaches the client as 640. The answer 2 is what the
    // client returned for this second screenshot.
    EXPECT_EQ(Steam_Screenshots_SendScreenshot("shot.png", 640.9, 360), 2);
    EXPECT_NE(Calls().find("AddScreenshotToLibrary(" + area.SavePath("shot.png") + ", (null), 640, 360) = 2"),
              std::string::npos)
        << Calls();
    EXPECT_EQ(Steam_Screenshots_SendScreenshot("none.png", 1, 1), -1);
    EXPECT_EQ(Log(), "steam_send_screenshot: failed to find file none.png\n");
}

TEST_F(SteamServices, CloudFilesAreWrittenReadAndDeleted)
{
    // The given length decides how much is stored: 5 of the 11 characters, which leaves "hello".
    EXPECT_EQ(Steam_RemoteStorage_FileWrite("a.txt", "hello world", 5), 1);
    // The order counts: the old file is forgotten first, and the platforms are set once the write
    // has succeeded.
    EXPECT_EQ(Calls(), "FileForget(a.txt)\nFileWrite(a.txt, 5)\nSetSyncPlatforms(a.txt, ffffffff)\n");
    EXPECT_EQ(Steam_RemoteStorage_FileExists("a.txt"), 1);
    EXPECT_EQ(Steam_RemoteStorage_FilePersisted("a.txt"), 1);
    EXPECT_EQ(Steam_RemoteStorage_FileSize("a.txt"), 5);
    // The stored 5 bytes have no terminator, so the read adds one. The caller owns the buffer and
    // must give it back through MemoryManager.
    char* text = Steam_RemoteStorage_FileRead("a.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    MemoryManager::Free(text);
    EXPECT_EQ(Steam_RemoteStorage_GetQuotaTotal(), 1000000);
    EXPECT_EQ(Steam_RemoteStorage_GetQuotaFree(), 1000000 - 5);

    // A length beyond the text never makes the client read past it.
    steam->ClearCallLog();
    EXPECT_EQ(Steam_RemoteStorage_FileWrite("b.txt", "abc", 1000), 1);
    // The length 1000 is cut to 4, the three letters and their terminator.
    EXPECT_EQ(steam->CloudFileSize("b.txt"), 4);
    EXPECT_EQ(Steam_RemoteStorage_FileWrite("c.txt", "abc", -3), 0);  // refused: no sync
    EXPECT_EQ(Count(Calls(), "SetSyncPlatforms(c.txt"), 0);

    EXPECT_EQ(Steam_RemoteStorage_FileDelete("a.txt"), 1);
    EXPECT_EQ(Steam_RemoteStorage_FileDelete("a.txt"), 0);
    console.Clear();
    // A missing file and an empty one both read as null; only the missing one is logged, and that
    // is how the two are told apart here.
    EXPECT_EQ(Steam_RemoteStorage_FileRead("a.txt"), nullptr);
    EXPECT_EQ(Log(), "File read failed: file does not exist\n");
    console.Clear();
    steam->SetCloudFile("empty.txt", "", 0);
    EXPECT_EQ(Steam_RemoteStorage_FileRead("empty.txt"), nullptr);
    EXPECT_EQ(Log(), "");
}

TEST_F(SteamServices, ALocalFileGoesToTheCloudFromTheSaveAreaFirst)
{
    area.Write("bundle/progress.ini", "bundle copy");
    area.Write("save/corvane/progress.ini", "save copy");
    EXPECT_EQ(Steam_RemoteStorage_FileWriteFile("cloud.ini", "progress.ini"), 1);
    // The size already tells the copies apart: "save copy" has 9 bytes and "bundle copy" has 11.
    // It must hold before 9 bytes are read from the data below.
    ASSERT_EQ(steam->CloudFileSize("cloud.ini"), 9);
    EXPECT_EQ(std::string(static_cast<const char*>(steam->CloudFileData("cloud.ini")), 9), "save copy");

    area.Write("bundle/only.ini", "from bundle");
    EXPECT_EQ(Steam_RemoteStorage_FileWriteFile("b.ini", "only.ini"), 1);
    EXPECT_EQ(steam->CloudFileSize("b.ini"), 11);

    EXPECT_EQ(Steam_RemoteStorage_FileWriteFile("c.ini", "missing.ini"), 0);
    EXPECT_EQ(Log(), "Failed to find local file missing.ini\n");
}

TEST_F(SteamServices, AShareNeedsALoggedOnUserAndAWrittenFile)
{
    steam->SetLoggedOn(false);
    // The file does not exist yet either, but the log names the login, so that check comes first.
    EXPECT_EQ(Steam_RemoteStorage_FileShare("a.txt"), 0);
    steam->SetLoggedOn(true);
    EXPECT_EQ(Steam_RemoteStorage_FileShare("a.txt"), 0);
    EXPECT_EQ(Log(), "File share failed: must be logged on\n"
                     "File share failed: \"a.txt\" does not exist, must write first\n");

    steam->SetCloudFile("a.txt", "x", 1);
    console.Clear();
    EXPECT_EQ(Steam_RemoteStorage_FileShare("a.txt"), 1);
    // Taken right after the share, since the next call to the client would replace it.
    SteamCallHandle share = steam->LastCall();
    RemoteStorageFileShareResult_t ok{};
    ok.result = kSteamResultOK;
    Answer(share, ok);
    Step();
    EXPECT_EQ(Log(), "Uploading a.txt to cloud...\nFile share success\n");
    EXPECT_EQ(CSteamRequestHandler::LiveCount(), 0);  // the answered share is released

    // A share the client cannot start fails at once instead of never.
    console.Clear();
    steam->SetCallsFail(true);
    // The answer is 1 although the share fails: it says that the checks passed, and the outcome
    // appears in the log alone.
    EXPECT_EQ(Steam_RemoteStorage_FileShare("a.txt"), 1);
    EXPECT_EQ(Log(), "Uploading a.txt to cloud...\nFile share failed : IO Failure\n");
    EXPECT_EQ(CSteamRequestHandler::LiveCount(), 0);
}

// Adds the two files a publish refers to, because a publish refuses names that are not in the
// cloud yet. They go in after the base set-up, which provides the client.
class SteamPublish : public SteamServices {
protected:
    void SetUp() override
    {
        SteamServices::SetUp();
        steam->SetCloudFile("level.dat", "L", 1);
        steam->SetCloudFile("preview.png", "P", 1);
    }
    // Everything but the result code stays zero.
    static RemoteStorageFileShareResult_t Share(int32_t result)
    {
        RemoteStorageFileShareResult_t r{};
        r.result = result;
        return r;
    }
};

TEST_F(SteamPublish, WithoutAPreviewOneSharePrecedesThePublish)
{
    // An empty preview name means no preview, so one share is enough and its answer starts the
    // publish.
    EXPECT_EQ(Steam_RemoteStorage_PublishWorkshopFile("level.dat", "", "Title", "About"), 1);
    EXPECT_EQ(Count(Calls(), "FileShare("), 1);
    Answer(steam->LastCall(), Share(kSteamResultOK));
    Step();
    std::string calls = Calls();
    EXPECT_NE(calls.find("PublishWorkshopFile(level.dat, , 480, Title, About, 0, -1, 0)"), std::string::npos)
        << calls;
    EXPECT_TRUE(Steam_RemoteStorage_PublishInProgress());
    // One publish at a time: the second is turned away with 0 and makes no client call, so
    // LastCall below still names the first publish.
    EXPECT_EQ(Steam_RemoteStorage_PublishWorkshopFile("level.dat", "", "Again", ""), 0);

    RemoteStoragePublishFileResult_t published{};
    published.result = kSteamResultOK;
    Answer(steam->LastCall(), published);
    Step();
    EXPECT_FALSE(Steam_RemoteStorage_PublishInProgress());
    EXPECT_EQ(Log(), "workshop publish - uploading to cloud...\nFile share success\n"
                     "Workshop publish already in progress...\nworkshop publish success\n");
}

TEST_F(SteamPublish, AFailedPreviewShareMakesNoPublishAndFreesTheNext)
{
    EXPECT_EQ(Steam_RemoteStorage_PublishWorkshopFile("level.dat", "preview.png", "T", "D"), 1);
    // The file is shared before the preview, and call handles rise by one, so the file's handle is
    // the one before the last.
    SteamCallHandle fileShare = steam->LastCall() - 1, previewShare = steam->LastCall();
    // The answers arrive in reverse order, with the failure first. The publish must wait for both,
    // or the late answer would reach a publish that has already ended.
    Answer(previewShare, Share(15));
    Step();
    EXPECT_TRUE(Steam_RemoteStorage_PublishInProgress());  // the file's share is still out
    Answer(fileShare, Share(kSteamResultOK));
    Step();
    EXPECT_FALSE(Steam_RemoteStorage_PublishInProgress());
    EXPECT_EQ(Count(Calls(), "PublishWorkshopFile("), 0);
    EXPECT_NE(Log().find("File share failed with error: 15\n"), std::string::npos);

    // The failure has cleared the state, so a new publish is accepted.
    EXPECT_EQ(Steam_RemoteStorage_PublishWorkshopFile("level.dat", "", "T", "D"), 1);
}

TEST_F(SteamPublish, CallsTheClientCannotStartEndThePublish)
{
    // The shares.
    steam->SetCallsFail(true);
    EXPECT_EQ(Steam_RemoteStorage_PublishWorkshopFile("level.dat", "preview.png", "T", "D"), 1);
    EXPECT_FALSE(Steam_RemoteStorage_PublishInProgress());
    // One line for each of the two shares; both fail inside the call itself, so no step is needed.
    EXPECT_EQ(Count(Log(), "File share failed: IO Failure\n"), 2);
    EXPECT_EQ(CSteamRequestHandler::LiveCount(), 0);

    // The publish call itself.
    steam->SetCallsFail(false);
    EXPECT_EQ(Steam_RemoteStorage_PublishWorkshopFile("level.dat", "", "T", "D"), 1);
    SteamCallHandle share = steam->LastCall();
    // Switched on between the two stages: the share was started normally, and the publish that its
    // answer triggers during Step is the call that fails.
    steam->SetCallsFail(true);
    Answer(share, Share(kSteamResultOK));
    Step();
    EXPECT_NE(Log().find("Error publishing to workshop - error code 0\n"), std::string::npos);
    EXPECT_FALSE(Steam_RemoteStorage_PublishInProgress());
}

TEST_F(SteamPublish, MissingFilesAndALoggedOffUserAreRefused)
{
    EXPECT_EQ(Steam_RemoteStorage_PublishWorkshopFile("none.dat", "", "T", "D"), 0);
    EXPECT_EQ(Steam_RemoteStorage_PublishWorkshopFile("level.dat", "none.png", "T", "D"), 0);
    steam->SetLoggedOn(false);
    EXPECT_EQ(Steam_RemoteStorage_PublishWorkshopFile("level.dat", "", "T", "D"), 0);
    EXPECT_EQ(Log(), "Write file \"none.dat\" to remote storage first\n"
                     "Write file \"none.png\" to remote storage first\n"
                     "Workshop publish error - user must be logged on\n");
    // Each refusal comes before the first share, so nothing is left waiting for an answer.
    EXPECT_EQ(Count(Calls(), "FileShare("), 0);
}

// An operation whose interface the client does not have answers as its
// built-in does while Steam is off, except where it has its own answer.
TEST_F(SteamServices, EmptySlotsAnswerAsNotRunning)
{
    // The client started by the fixture is stopped first, because a start is ignored while Steam
    // is already up.
    Steam_ResetState();
    // Interfaces are fetched in order and the first missing one ends the fetching, so leaving out
    // number 2 empties every later slot too.
    RunnerTest::SteamStandIn noFriends(Place::BesideExecutable, "null=2");
    // A negative id starts Steam without writing the app id file.
    SteamAppId = -480;
    Steam_Init();
    ASSERT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(Steam_User_IsLoggedOn(), 1);  // slot 1 is there
    EXPECT_STREQ(Steam_Friends_GetPersonaName(), "Unknown");
    EXPECT_EQ(Steam_Friends_ActivateOverlay(5), 0);
    EXPECT_EQ(Steam_Friends_IsOverlayEnabled(), 0);  // Utils comes after Friends
    EXPECT_EQ(Steam_Friends_GetUserPersonaName(1), 0);
    EXPECT_EQ(Steam_GetAppId(), -1);
    EXPECT_EQ(Steam_RemoteStorage_FileExists("a"), -1);
    EXPECT_EQ(Steam_RemoteStorage_FileRead("a"), nullptr);
    EXPECT_EQ(Steam_Screenshots_SendScreenshot("a", 1, 1), -1);
    EXPECT_EQ(Steam_UserStats_SetAchievement("a"), -1);
    EXPECT_EQ(Steam_UserStats_ResetAllStats(), 0);
    EXPECT_EQ(Steam_UserStats_UploadScore("lb", 1, -1, false), -1);
    EXPECT_EQ(Steam_UGC_SubscribeItem(1), -1);
    EXPECT_EQ(Steam_UGC_CreateQueryAll(0, 0, 1), -1);
    Steam_Update();  // the deferred store does not touch the missing slot
    // Done while noFriends still exists: it is destroyed at the end of this body, before the
    // fixture's teardown runs.
    Steam_ResetState();
}

}  // namespace
