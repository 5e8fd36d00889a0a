// The workshop: installed folders on the file whitelist, item events,
// request answers as maps, state queries into maps, and item queries.

#include "steam_test_support.h"

namespace {

using SteamTest::Count;
using SteamTest::Entry;

// Passes when any whitelisted prefix covers the path, so adding the folder "/w/one" lets
// "/w/one/level.txt" through while an unrelated path stays out.
bool Whitelisted(const std::string& path) { return FileWhitelist_HasPrefix(g_FileWhitelist, path.c_str()); }

// Starts the library in SetUp, so each test begins with the workshop service running and the fake
// client in `steam` ready to take items, events and answers.
class SteamWorkshop : public SteamTest::SteamFixture {
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        Start();
    }
    // Builds successful item details with the given id and title, an owner id whose low 32 bits
    // are 7, a score of 0.5 and 3 up-votes, leaving every other field zero; the query and
    // item-details tests check their map entries against these values.
    SteamUGCDetails_t Details(uint64_t id, const char* title)
    {
        SteamUGCDetails_t d{};
        d.publishedFileId = id;
        d.result = kSteamResultOK;
        // snprintf is bounded by the title buffer and always terminates it, so an overlong title
        // is cut instead of overrunning the struct.
        snprintf(d.title, sizeof d.title, "%s", title);
        // The low 32 bits of this owner id are 7, which the item maps are expected to report as
        // "account_id_owner".
        d.steamIdOwner = 0x0110000100000007ull;
        d.score = 0.5f;
        d.votesUp = 3;
        return d;
    }
};

TEST_F(SteamWorkshop, InstalledSubscribedItemsAreWhitelistedAtStart)
{
    // The items are there once the library is loaded: the workshop service
    // is started again to see them.
    steam->AddItem(1, kItemStateInstalled, "/w/one", 10, true);
    // Item 2 is legacy, so its path names a file, and the folder put on the whitelist is that
    // file's directory, "/w/two", not the path itself.
    steam->AddItem(2, kItemStateInstalled | kItemStateLegacy, "/w/two/item.bin", 10, true);
    // Item 3 still counts toward the three subscribed items in the log, but without the installed
    // flag its folder is never whitelisted.
    steam->AddItem(3, 0, "/w/three", 10, true);  // subscribed, not installed
    Steam_UGC_Shutdown();
    Steam_UGC_Init();
    EXPECT_TRUE(Whitelisted("/w/one/level.txt"));
    EXPECT_TRUE(Whitelisted("/w/two/other.txt"));  // a legacy item's file names its folder
    EXPECT_FALSE(Whitelisted("/w/three/x"));
    // The count comes first and only installed items follow, in the order they were added; the
    // search for this exact text checks both the order and that "/w/three" is absent from that
    // run.
    EXPECT_NE(Log().find("Found 3 subscribed items\nAdding Workshop Item to whitelist: /w/one\n"
                         "Adding Workshop Item to whitelist: /w/two\n"),
              std::string::npos)
        << Log();
}

TEST_F(SteamWorkshop, ItemEventsOfOtherAppsPostNothing)
{
    // Each event is built from a file id and an app id; only events for app 480, the fixture's
    // game, should produce maps, and the unsubscribe event is for 480 as well.
    RemoteStoragePublishedFileSubscribed_t mine{77, 480}, theirs{78, 999};
    RemoteStoragePublishedFileUnsubscribed_t gone{79, 480};
    // The foreign event is queued first, so finding id 77 in maps[0] shows that event was dropped
    // rather than merely posted later.
    Queue(theirs);
    Queue(mine);
    Queue(gone);
    Step();
    std::vector<int> maps = TakeEvents();
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(Entry(maps[0], "event_type"), "ugc_item_subscribed");
    // Published file ids are 64-bit and show up in the map with an "L" suffix.
    EXPECT_EQ(Entry(maps[0], "published_file_id"), "77L");
    EXPECT_EQ(Entry(maps[1], "event_type"), "ugc_item_unsubscribed");
    EXPECT_EQ(Entry(maps[1], "published_file_id"), "79L");
    // The foreign event leaves no log line either.
    EXPECT_EQ(Log(), "Steam UGC - an item was subscribed (77)\nSteam UGC - an item was unsubscribed (79)\n");
}

TEST_F(SteamWorkshop, AnInstalledItemIsWhitelistedOnce)
{
    // An id wider than 32 bits checks that the log prints the full value in hex, 123456789abc,
    // rather than a truncated one.
    uint64_t big = 0x123456789ABCull;
    steam->AddItem(big, kItemStateInstalled, "/w/big", 5, false);
    ItemInstalled_t installed{480, big};
    Queue(installed);
    // The same install event twice: both post a map, but the folder is added to the whitelist only
    // once, as the log below shows.
    Queue(installed);
    Step();
    EXPECT_EQ(TakeEvents().size(), 2u);
    EXPECT_TRUE(Whitelisted("/w/big/a"));
    // The id printed whole; the second install adds nothing.
    EXPECT_EQ(Log(), "SteamUGC - an item was installed (123456789abc)\nAdding Workshop Item to whitelist: /w/big\n"
                     "SteamUGC - an item was installed (123456789abc)\n");
}

TEST_F(SteamWorkshop, ADownloadGoesToTheSaveAreaAndKeepsItsName)
{
    // A 1100-byte name, longer than the 1023 bytes the answer's destination entry keeps.
    std::string name(1100, 'd');
    double id = Steam_UGC_Download(555, name.c_str());
    // The client is asked to download into the save directory joined directly with the name as
    // given.
    EXPECT_NE(Calls().find("UGCDownloadToLocation(555, " + std::string(GetSaveDirectory()) + name + ", 0)"),
              std::string::npos);
    RemoteStorageDownloadUGCResult_t r{};
    r.result = kSteamResultOK;
    r.fileHandle = 555;
    snprintf(r.fileName, sizeof r.fileName, "orig.bin");
    // Answer hands `r` to the fake as the result of the last call started; the following Step runs
    // the callbacks that post the map.
    Answer(steam->LastCall(), r);
    Step();
    int map = TakeEvent();
    // The map's id equals the value Download returned, cast to int, which is how a caller matches
    // an answer to its request.
    EXPECT_EQ(Entry(map, "id"), std::to_string(int(id)));
    EXPECT_EQ(Entry(map, "event_type"), "ugc_download");
    EXPECT_EQ(Entry(map, "result"), "1");
    EXPECT_EQ(Entry(map, "original_filename"), "orig.bin");
    // The destination name is cut to 1023 bytes, so the 1100-byte request name comes back
    // shortened.
    EXPECT_EQ(Entry(map, "dest_filename"), std::string(1023, 'd'));
    EXPECT_EQ(Entry(map, "ugc_handle"), "555L");
}

TEST_F(SteamWorkshop, RequestAnswersBecomeMapsWithTheirIds)
{
    double create = Steam_UGC_CreateItem(480, 0);
    // Each call handle is captured right after its request, because LastCall changes as soon as
    // the next request is started.
    SteamCallHandle createCall = steam->LastCall();
    double subscribe = Steam_UGC_SubscribeItem(42);
    SteamCallHandle subscribeCall = steam->LastCall();
    double submit = Steam_UGC_SubmitItemUpdate(9, "note");
    SteamCallHandle submitCall = steam->LastCall();
    // Request ids are handed out consecutively, so the subscribe that follows the create gets
    // create + 1.
    EXPECT_EQ(subscribe, create + 1);

    CreateItemResult_t created{};
    created.result = kSteamResultOK;
    created.publishedFileId = 4242;
    created.legalAgreementRequired = 1;
    Answer(createCall, created);
    RemoteStorageSubscribePublishedFileResult_t subscribed{};
    subscribed.result = 2;
    subscribed.publishedFileId = 42;
    // The third argument delivers the answer as an I/O failure, which overrides the result carried
    // in the struct.
    Answer(subscribeCall, subscribed, true);
    SubmitItemUpdateResult_t submitted{};
    submitted.result = kSteamResultOK;
    submitted.legalAgreementRequired = 1;
    Answer(submitCall, submitted, true);
    Step();
    std::vector<int> maps = TakeEvents();
    // Maps arrive in the order the answers were delivered, not the order of the results inside
    // them.
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(Entry(maps[0], "id"), std::to_string(int(create)));
    EXPECT_EQ(Entry(maps[0], "event_type"), "ugc_create_item");
    EXPECT_EQ(Entry(maps[0], "result"), "1");
    EXPECT_EQ(Entry(maps[0], "legal_agreement_required"), "1");
    EXPECT_EQ(Entry(maps[0], "published_file_id"), "4242L");
    EXPECT_EQ(Entry(maps[1], "id"), std::to_string(int(subscribe)));
    EXPECT_EQ(Entry(maps[1], "event_type"), "ugc_subscribe_item");
    EXPECT_EQ(Entry(maps[1], "result"), "0");  // an I/O failure
    EXPECT_EQ(Entry(maps[2], "id"), std::to_string(int(submit)));
    EXPECT_EQ(Entry(maps[2], "event_type"), "ugc_update_item");
    // Submit carried result OK, but its answer was flagged as an I/O failure, so the map reports
    // 0.
    EXPECT_EQ(Entry(maps[2], "result"), "0");
    EXPECT_EQ(Entry(maps[2], "legal_agreement_required"), "1");  // copied even on failure
    // Every request handler is released once its answer has been turned into a map.
    EXPECT_EQ(CSteamRequestHandler::LiveCount(), 0);
}

TEST_F(SteamWorkshop, ARequestTheClientCannotStartIsAnsweredAtOnce)
{
    // With calls failing, the client returns no call handle, so each request is answered
    // immediately, with no Step needed.
    steam->SetCallsFail(true);
    double id = Steam_UGC_UnsubscribeItem(42);
    double query = Steam_UGC_SendQuery(0x901);
    std::vector<int> maps = TakeEvents();
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(Entry(maps[0], "id"), std::to_string(int(id)));
    EXPECT_EQ(Entry(maps[0], "event_type"), "ugc_unsubscribe_item");
    EXPECT_EQ(Entry(maps[0], "result"), "0");
    EXPECT_EQ(Entry(maps[1], "id"), std::to_string(int(query)));
    EXPECT_EQ(Entry(maps[1], "result"), "0");
    // 0x901 is 2305 in decimal; even a send that never started reports its query handle and
    // releases the query.
    EXPECT_EQ(Entry(maps[1], "ugc_query_handle"), "2305L");
    EXPECT_NE(Calls().find("ReleaseQueryUGCRequest(2305)"), std::string::npos);
    EXPECT_EQ(CSteamRequestHandler::LiveCount(), 0);
}

TEST_F(SteamWorkshop, QueryResultsAreListedAndTheQueryReleased)
{
    int64_t query = Steam_UGC_CreateQueryAll(0, 0, 1);
    // The handle returned is the one the fake logged for the create call; the 480 in that call is
    // the fixture's app id, filled in by the library.
    EXPECT_NE(Calls().find("CreateQueryAllUGCRequest(0, 0, 0, 480, 1) = " + std::to_string(query)),
              std::string::npos);
    // Answered with result 1 and no items: no list.
    double empty = Steam_UGC_SendQuery(query);
    SteamUGCQueryCompleted_t none{};
    none.queryHandle = uint64_t(query);
    none.result = kSteamResultOK;
    Answer(steam->LastCall(), none);
    Step();
    int map = TakeEvent();
    EXPECT_EQ(Entry(map, "id"), std::to_string(int(empty)));
    EXPECT_EQ(Entry(map, "num_results"), "0");
    // With no results, no list is created, and Entry reports "<absent>" for a missing key.
    EXPECT_EQ(Entry(map, "results_list"), "<absent>");
    // The query is released exactly once, after its answer has been handled.
    EXPECT_EQ(Count(Calls(), "ReleaseQueryUGCRequest(" + std::to_string(query) + ")"), 1);

    // Three results of which the client refuses one.
    SteamUGCDetails_t first = Details(11, "First"), third = Details(13, "Third");
    // Only slots 0 and 2 get details, so the fake refuses slot 1, and the list should end up with
    // two items.
    steam->SetQueryResult(0, &first);
    steam->SetQueryResult(2, &third);
    Steam_UGC_SendQuery(query);
    SteamUGCQueryCompleted_t three{};
    three.queryHandle = uint64_t(query);
    three.result = kSteamResultOK;
    three.numResultsReturned = 3;
    three.totalMatchingResults = 30;
    three.cachedData = 1;
    Answer(steam->LastCall(), three);
    Step();
    map = TakeEvent();
    EXPECT_EQ(Entry(map, "total_matching"), "30");
    EXPECT_EQ(Entry(map, "cached_data"), "1");
    CDS_Map* m = DsMap_Get(map);
    // "results_list" stores a list id as a number, and that list in turn holds the ids of the item
    // maps.
    CDS_MapNode* node = m ? m->FindText("results_list") : nullptr;
    ASSERT_NE(node, nullptr);
    CDS_List* list = DsList_Get(int(node->m_value.val));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 2);
    // Index 1 holds the third result because the refused one is skipped rather than left as a gap.
    int item = int(list->GetItem(1)->val);
    EXPECT_EQ(Entry(item, "title"), "Third");
    EXPECT_EQ(Entry(item, "published_file_id"), "13L");
    EXPECT_EQ(Entry(item, "score"), "0.5");
    EXPECT_EQ(Entry(item, "votes_up"), "3");
    // "account_id_owner" is the low 32 bits of "steam_id_owner", 7 for the owner set by Details.
    EXPECT_EQ(Entry(item, "account_id_owner"), "7");
    EXPECT_EQ(Entry(item, "steam_id_owner"), std::to_string(0x0110000100000007ull) + "L");
    // Each item map carries 27 keys, a count the details test below relies on too.
    EXPECT_EQ(DsMap_Get(item)->Size(), 27);
    // The second send releases the query again, for two releases in total.
    EXPECT_EQ(Count(Calls(), "ReleaseQueryUGCRequest("), 2);
}

TEST_F(SteamWorkshop, ItemDetailsCarryTheItemKeysOnlyOnSuccess)
{
    Steam_UGC_RequestItemDetails(11, 60);
    SteamUGCRequestUGCDetailsResult_t ok{};
    // The details come from Details, so their result is OK, and the item keys are merged into the
    // event map.
    ok.details = Details(11, "Eleven");
    Answer(steam->LastCall(), ok);
    Step();
    int map = TakeEvent();
    EXPECT_EQ(Entry(map, "event_type"), "ugc_item_details");
    EXPECT_EQ(Entry(map, "title"), "Eleven");
    EXPECT_EQ(DsMap_Get(map)->Size(), 4 + 27 - 1);  // "result" is one of both

    Steam_UGC_RequestItemDetails(12, 60);
    SteamUGCRequestUGCDetailsResult_t refused{};
    // A details result other than OK, here 9, leaves only the four base keys in the map.
    refused.details.result = 9;
    Answer(steam->LastCall(), refused);
    Step();
    map = TakeEvent();
    EXPECT_EQ(Entry(map, "result"), "9");
    EXPECT_EQ(DsMap_Get(map)->Size(), 4);
}

TEST_F(SteamWorkshop, StateQueriesFillTheirMaps)
{
    // Item 5 is installed, needs an update and takes 1234 bytes on disk; the final true marks it
    // subscribed.
    steam->AddItem(5, kItemStateInstalled | kItemStateNeedsUpdate, "/w/five", 1234, true);
    // The fake reports 10 of 20 bytes downloaded for item 5.
    steam->SetDownloadInfo(5, 10, 20);
    int map = DsMap_Create();
    // A stale key proves the query clears the map before filling it.
    DsMap_AddReal(map, "stale", 1);
    EXPECT_EQ(Steam_UGC_GetItemInstallInfo(5, map), 1);
    EXPECT_EQ(Entry(map, "stale"), "<absent>");
    EXPECT_EQ(Entry(map, "size_on_disk"), "1234");
    EXPECT_EQ(Entry(map, "legacy_item"), "0");
    EXPECT_EQ(Entry(map, "folder"), "/w/five");
    EXPECT_EQ(Steam_UGC_GetItemUpdateInfo(5, map), 1);
    EXPECT_EQ(Entry(map, "needs_update"), "1");
    EXPECT_EQ(Entry(map, "is_downloading"), "0");
    EXPECT_EQ(Entry(map, "bytes_downloaded"), "10");
    EXPECT_EQ(Entry(map, "bytes_total"), "20");
    EXPECT_EQ(Entry(map, "is_installed"), "1");
    // Item 6 is unknown: the call returns 0, and since the map was cleared first it is left empty.
    EXPECT_EQ(Steam_UGC_GetItemUpdateInfo(6, map), 0);
    EXPECT_EQ(DsMap_Get(map)->Size(), 0);

    // Without a map the install query still whitelists the folder.
    steam->AddItem(7, kItemStateInstalled, "/w/seven", 1, false);
    // A map id of -1 means no map, and the install query still succeeds and whitelists the folder.
    EXPECT_EQ(Steam_UGC_GetItemInstallInfo(7, -1), 1);
    EXPECT_TRUE(Whitelisted("/w/seven/x"));
    // Item 8 was never added, so the install query fails.
    EXPECT_EQ(Steam_UGC_GetItemInstallInfo(8, -1), 0);

    int list = DsList_Create();
    // A valid list fills and returns 1, while -1 is not a list and returns 0.
    EXPECT_EQ(Steam_UGC_GetSubscribedItems(list), 1);
    EXPECT_EQ(Steam_UGC_GetSubscribedItems(-1), 0);
    // Item 7 was added with false as its last argument, so only item 5 counts as subscribed.
    EXPECT_EQ(Steam_UGC_GetNumSubscribedItems(), 1);

    struct {
        int status;
        const char* name;
    } statuses[] = {{0, "Invalid"}, {3, "UploadingContent"}, {5, "CommittingChanges"}, {7, "unknown"}, {-1, "unknown"}};
    for (auto s : statuses) {
        steam->SetUpdateProgress(s.status, 5, 9);
        EXPECT_EQ(Steam_UGC_GetItemUpdateProgress(1, map), 1);
        EXPECT_EQ(Entry(map, "status_string"), s.name);
        // bytes_total is refilled from the fake on every pass, whatever the status.
        EXPECT_EQ(Entry(map, "bytes_total"), "9");
    }
}

TEST_F(SteamWorkshop, ContentIsAFolderAndThePreviewAFile)
{
    // The content folder is looked up in the save area and the preview file in the bundle, as the
    // logged paths show.
    area.Write("save/corvane/content/level.txt", "x");
    area.Write("bundle/preview.png", "p");
    EXPECT_EQ(Steam_UGC_SetItemContent(3, "content"), 1);
    EXPECT_EQ(Steam_UGC_SetItemPreview(3, "preview.png"), 1);
    EXPECT_EQ(Steam_UGC_SetItemContent(3, "preview.png"), 0);  // a file is not a folder
    EXPECT_EQ(Steam_UGC_SetItemPreview(3, "missing.png"), 0);
    // Each success logs the full path it found and the client's result, while each failure logs
    // only the name that was asked for.
    EXPECT_EQ(Log(), "Found content directory: " + area.SavePath("content") +
                         "\nSetItemContent result=1\n"
                         "found preview file: " + area.bundle + "/preview.png\nSetItemPreview result=1\n"
                         "ERROR:failed to find content directory preview.png\n"
                         "ERROR:failed to find preview file missing.png\n");
}

}  // namespace
