// A small Steam client library of our own for tests: the eleven entry
// points, a client with the interfaces the runner uses, a registry of
// callbacks and call results with a call-handle counter, and the test
// control of SteamStandIn_Control.h.  Answers are delivered only inside
// SteamAPI_RunCallbacks, as the real client delivers them.
//
// Built twice more with an entry point left out (STANDIN_WITHOUT_INITSAFE,
// STANDIN_WITHOUT_CLIENT) for the runner's missing-entry-point paths.

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "SteamStandIn_Control.h"

// Marks each entry point as extern "C" with default visibility, so the runner can look the symbols
// up by their plain, unmangled names even when the library is built with hidden visibility.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// --- State ------------------------------------------------------------------------

std::string g_log;
// Handles given out by NewCall count up from one; kSteamNoCall is returned only while calls are
// set to fail, and in that case the counter does not advance.
SteamCallHandle g_nextCall = 1;
// The last handle NewCall returned, kSteamNoCall included. SteamStandIn_LastCall reads it back so
// a test can complete the call the runner has just started.
SteamCallHandle g_lastCall = 0;
bool g_callsFail = false;

// Read by both SteamAPI_Init and SteamAPI_InitSafe; the initsafe start setting can set it at load
// time.
bool g_initSafe = true;
bool g_clientAvailable = true;
int g_missingInterface = 0;  // request order 1..20, 0 none

bool g_loggedOn = true;
uint64_t g_steamId = 0x0110000100BC614Eull;
uint32_t g_appId = 480;
bool g_overlayEnabled = true;
std::string g_personaName = "Stand-in Player";
// Names answered by GetFriendPersonaName; an id with no entry answers an empty string.
std::map<uint64_t, std::string> g_friendNames;
bool g_namesFetching = false;
SteamWarningHook g_warningHook = nullptr;

// The return value of StoreStats, independent of g_statsAccepted.
bool g_storeResult = true;
// When false, every stats and achievement setter leaves the maps unchanged and returns false;
// ResetAllStats and the getters ignore it.
bool g_statsAccepted = true;
std::map<std::string, int32_t> g_statInts;
std::map<std::string, float> g_statFloats;
std::map<std::string, bool> g_achievements;

// A leaderboard row together with its detail values, kept beside the row because the row carries
// only their count in detailsCount.
struct Entry {
    LeaderboardEntry_t entry;
    std::vector<int32_t> details;
};
// A leaderboard exists only once a test defines it; an unknown handle reads as an empty name in
// the log.
std::map<uint64_t, std::string> g_leaderboardNames;
std::map<uint64_t, std::vector<Entry>> g_leaderboardEntries;
// Keyed by the call handle DownloadLeaderboardEntries returns, which the runner then passes as the
// entries handle to GetDownloadedLeaderboardEntry.
std::map<uint64_t, std::vector<Entry>> g_downloads;  // by entries handle
uint64_t g_nextLeaderboard = 0x1000;

// Cloud files by name, with contents as byte vectors; a zero-length file is an empty vector that
// still exists.
std::map<std::string, std::vector<uint8_t>> g_cloud;
bool g_cloudForApp = true, g_cloudForAccount = true;
// Quota in bytes; GetQuota reports the space left as this value minus the sum of all stored file
// sizes.
int32_t g_quota = 1000000;
uint32_t g_nextScreenshot = 1;

// A Workshop item as the test describes it. state is a bit set, and GetItemInstallInfo requires
// its kItemStateInstalled bit.
struct Item {
    uint32_t state;
    std::string folder;
    uint64_t size;
    bool subscribed;
    bool hasDownloadInfo;
    uint64_t downloaded, total;
};
// Entries created by map indexing start value-initialized, so an item first touched by
// SteamStandIn_SetDownloadInfo has state 0 and an empty folder.
std::map<uint64_t, Item> g_items;
// Ids in the order SteamStandIn_AddItem added them; GetSubscribedItems reports them in this order.
std::vector<uint64_t> g_subscribed;
// GetItemUpdateProgress answers these values for every update handle.
int g_updateStatus = 0;
uint64_t g_updateProcessed = 0, g_updateTotal = 0;
// Update handles and query handles each count up on their own from these starting values, and
// neither is reused.
uint64_t g_nextUpdate = 0x500;
uint64_t g_nextQuery = 0x900;
// Query results keyed by result index alone. The query handle is not part of the key, so every
// query sees the same results.
std::map<uint32_t, SteamUGCDetails_t> g_queryResults;

// A queued broadcast answer, delivered at the next SteamAPI_RunCallbacks to every handler
// registered for its id.
struct PendingCallback {
    int id;
    std::vector<uint8_t> bytes;
};
// A queued answer to one call handle, delivered to the single handler waiting on that handle, with
// ioFailure passed through to Run.
struct PendingCall {
    SteamCallHandle call;
    std::vector<uint8_t> bytes;
    bool ioFailure;
};
// Registrations in the order they were made, which is also the order in which handlers of one
// callback id run; the same handler may appear more than once.
std::vector<std::pair<CCallbackBase*, int>> g_callbacks;
// One handler per call handle; registering a second handler for the same handle replaces the
// first.
std::map<SteamCallHandle, CCallbackBase*> g_callResults;
// The test control fills both queues, and only SteamAPI_RunCallbacks empties them.
std::deque<PendingCallback> g_pendingCallbacks;
std::deque<PendingCall> g_pendingCalls;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer, so a line longer than 4095 characters is cut short; each call
// appends one newline-terminated line to the log.
void Log(const char* format, ...)
{
    char line[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    g_log += line;
    g_log += '\n';
}

// Stands in for null strings both in the log and as map keys, so a null name is stored and found
// under the key "(null)".
const char* Text(const char* s) { return s ? s : "(null)"; }

SteamCallHandle NewCall()
{
    // Example: while calls succeed, the first three calls get 1, 2 and 3. If calls are then set to
    // fail, the next call gets kSteamNoCall, and the first call after recovery gets 4.
    g_lastCall = g_callsFail ? kSteamNoCall : g_nextCall++;
    return g_lastCall;
}

// Reads STEAM_STANDIN_START as key=value items separated by semicolons. For example,
// "initsafe=0;null=3" makes both init entry points fail and leaves out the third interface
// requested, the utils. The keys are initsafe, client, null, loggedon and appid; unknown keys,
// empty items and items without '=' are ignored, and a value that is not a number reads as 0.
void ReadStartSettings()
{
    const char* settings = getenv("STEAM_STANDIN_START");
    if (!settings) return;
    std::string all = settings;
    size_t start = 0;
    // The loop runs once past the last semicolon, so the final item is read even without a
    // trailing separator; an empty setting yields one empty item and then stops.
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string item = all.substr(start, end - start);
        size_t eq = item.find('=');
        if (eq != std::string::npos) {
            std::string key = item.substr(0, eq);
            long value = strtol(item.c_str() + eq + 1, nullptr, 10);
            if (key == "initsafe") g_initSafe = value != 0;
            if (key == "client") g_clientAvailable = value != 0;
            if (key == "null") g_missingInterface = int(value);
            if (key == "loggedon") g_loggedOn = value != 0;
            if (key == "appid") g_appId = uint32_t(value);
        }
        start = end + 1;
    }
}
// Runs when the library is loaded, before the runner can call any entry point, so the start
// settings already hold for SteamAPI_Init and SteamClient.
__attribute__((constructor)) void OnLoad() { ReadStartSettings(); }

// --- Interfaces -------------------------------------------------------------------

class User : public ISteamUser {
public:
    // Logged so tests can see that the runner checked the logon state; the answer comes from
    // SteamStandIn_SetLoggedOn or from the loggedon start setting.
    bool BLoggedOn() override
    {
        Log("BLoggedOn()");
        return g_loggedOn;
    }
    uint64_t GetSteamID() override { return g_steamId; }
};

class Friends : public ISteamFriends {
public:
    // The pointer points into the stored string, so it stays valid until the persona name is set
    // again.
    const char* GetPersonaName() override { return g_personaName.c_str(); }
    const char* GetFriendPersonaName(uint64_t steamId) override
    {
        auto it = g_friendNames.find(steamId);
        return it == g_friendNames.end() ? "" : it->second.c_str();
    }
    // The overlay calls only log their arguments; nothing is shown and nothing is queued.
    void ActivateGameOverlay(const char* dialog) override { Log("ActivateGameOverlay(%s)", Text(dialog)); }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t steamId) override
    {
        Log("ActivateGameOverlayToUser(%s, %" PRIu64 ")", Text(dialog), steamId);
    }
    void ActivateGameOverlayToWebPage(const char* url) override { Log("ActivateGameOverlayToWebPage(%s)", Text(url)); }
    void ActivateGameOverlayToStore(uint32_t appId, int32_t flag) override
    {
        Log("ActivateGameOverlayToStore(%u, %d)", appId, flag);
    }
    // Logs the request and returns the flag set by SteamStandIn_SetNamesFetching. No callback is
    // queued, so a test that expects an answer must queue one itself.
    bool RequestUserInformation(uint64_t steamId, bool nameOnly) override
    {
        Log("RequestUserInformation(%" PRIu64 ", %d)", steamId, nameOnly ? 1 : 0);
        return g_namesFetching;
    }
};

class Utils : public ISteamUtils {
public:
    uint32_t GetAppID() override { return g_appId; }
    bool IsOverlayEnabled() override { return g_overlayEnabled; }
};

class Apps : public ISteamApps {
public:
    // Fixed answers; the test control has no setter for the languages.
    const char* GetCurrentGameLanguage() override { return "english"; }
    const char* GetAvailableGameLanguages() override { return "english,german,french"; }
};

class UserStats : public ISteamUserStats {
public:
    // Always reports success and queues nothing; a test delivers the stats answer with
    // SteamStandIn_QueueCallback.
    bool RequestCurrentStats() override
    {
        Log("RequestCurrentStats()");
        return true;
    }
    bool StoreStats() override
    {
        Log("StoreStats()");
        return g_storeResult;
    }
    bool SetAchievement(const char* name) override
    {
        Log("SetAchievement(%s)", Text(name));
        if (g_statsAccepted) g_achievements[Text(name)] = true;
        return g_statsAccepted;
    }
    // achieved is false for names never set and for cleared ones. The return value reflects only
    // g_statsAccepted, not whether the name is known.
    bool GetAchievement(const char* name, bool* achieved) override
    {
        auto it = g_achievements.find(Text(name));
        *achieved = it != g_achievements.end() && it->second;
        return g_statsAccepted;
    }
    bool ClearAchievement(const char* name) override
    {
        Log("ClearAchievement(%s)", Text(name));
        if (g_statsAccepted) g_achievements[Text(name)] = false;
        return g_statsAccepted;
    }
    bool SetStat(const char* name, int32_t value) override
    {
        Log("SetStat(%s, int %d)", Text(name), value);
        if (g_statsAccepted) g_statInts[Text(name)] = value;
        return g_statsAccepted;
    }
    bool SetStat(const char* name, float value) override
    {
        Log("SetStat(%s, float %g)", Text(name), double(value));
        if (g_statsAccepted) g_statFloats[Text(name)] = value;
        return g_statsAccepted;
    }
    // Unlike the setters, the reads ignore g_statsAccepted and fail only for names never stored
    // with this type. Ints and floats live in separate maps, so a name set as a float is not found
    // as an int.
    bool GetStat(const char* name, int32_t* value) override
    {
        auto it = g_statInts.find(Text(name));
        if (it == g_statInts.end()) return false;
        *value = it->second;
        return true;
    }
    bool GetStat(const char* name, float* value) override
    {
        auto it = g_statFloats.find(Text(name));
        if (it == g_statFloats.end()) return false;
        *value = it->second;
        return true;
    }
    bool UpdateAvgRateStat(const char* name, float count, double length) override
    {
        Log("UpdateAvgRateStat(%s, %g, %g)", Text(name), double(count), length);
        // Stores count divided by length as a float; for example, count 30 over length 60 stores
        // 0.5. A length of zero or less stores nothing but still returns g_statsAccepted.
        if (g_statsAccepted && length > 0) g_statFloats[Text(name)] = float(count / length);
        return g_statsAccepted;
    }
    // Clears the stats whatever g_statsAccepted holds; achievements are kept unless
    // achievementsToo is set.
    bool ResetAllStats(bool achievementsToo) override
    {
        Log("ResetAllStats(%d)", achievementsToo ? 1 : 0);
        g_statInts.clear();
        g_statFloats.clear();
        if (achievementsToo) g_achievements.clear();
        return true;
    }
    SteamCallHandle FindLeaderboard(const char* name) override
    {
        // A lookup only hands out a call handle. The found board arrives when the test completes
        // that call, normally with a handle from SteamStandIn_DefineLeaderboard.
        SteamCallHandle call = NewCall();
        Log("FindLeaderboard(%s) = %" PRIu64, Text(name), call);
        return call;
    }
    SteamCallHandle FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override
    {
        SteamCallHandle call = NewCall();
        Log("FindOrCreateLeaderboard(%s, %d, %d) = %" PRIu64, Text(name), sort, display, call);
        return call;
    }
    const char* GetLeaderboardName(uint64_t leaderboard) override
    {
        auto it = g_leaderboardNames.find(leaderboard);
        return it == g_leaderboardNames.end() ? "" : it->second.c_str();
    }
    SteamCallHandle UploadLeaderboardScore(uint64_t leaderboard, int32_t method, int32_t score,
                                           const int32_t* details, int32_t count) override
    {
        // Logs each detail as eight hex digits, separated by spaces: details {1, -1} log as
        // "00000001 ffffffff". A null details pointer logs an empty list but still logs the count
        // as given. The buffer fits a space, eight digits and the terminator.
        std::string values;
        for (int32_t i = 0; details && i < count; ++i) {
            char v[16];
            snprintf(v, sizeof v, "%s%08x", i ? " " : "", uint32_t(details[i]));
            values += v;
        }
        SteamCallHandle call = NewCall();
        Log("UploadLeaderboardScore(%s, method %d, score %d, details %d [%s]) = %" PRIu64,
            GetLeaderboardName(leaderboard), method, score, count, values.c_str(), call);
        return call;
    }
    SteamCallHandle DownloadLeaderboardEntries(uint64_t leaderboard, int32_t type, int32_t start,
                                               int32_t end) override
    {
        SteamCallHandle call = NewCall();
        Log("DownloadLeaderboardEntries(%s, type %d, %d, %d) = %" PRIu64, GetLeaderboardName(leaderboard), type,
            start, end, call);
        // The matching rows are copied at request time, so rows added to the board later do not
        // appear in this download. Only the global type filters by rank, inclusive at both ends:
        // ranks 1, 5 and 10 with start 2 and end 10 keep 5 and 10. Other types take every row. A
        // failed call files its rows under kSteamNoCall.
        std::vector<Entry>& out = g_downloads[call];
        for (const Entry& e : g_leaderboardEntries[leaderboard])
            if (type != kLeaderboardDownloadGlobal || (e.entry.globalRank >= start && e.entry.globalRank <= end))
                out.push_back(e);
        return call;
    }
    bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry_t* entry,
                                       int32_t* details, int32_t detailsMax) override
    {
        auto it = g_downloads.find(entries);
        // Fails for an unknown entries handle and for an index outside the downloaded rows. It
        // copies at most detailsMax values and never more than the row holds, leaving the rest of
        // the caller's array as it was.
        if (it == g_downloads.end() || index < 0 || size_t(index) >= it->second.size()) return false;
        const Entry& e = it->second[size_t(index)];
        *entry = e.entry;
        for (int32_t i = 0; details && i < detailsMax && size_t(i) < e.details.size(); ++i) details[i] = e.details[size_t(i)];
        return true;
    }
};

class RemoteStorage : public ISteamRemoteStorage {
public:
    bool IsCloudEnabledForApp() override { return g_cloudForApp; }
    bool IsCloudEnabledForAccount() override { return g_cloudForAccount; }
    bool FilePersisted(const char* name) override { return g_cloud.count(Text(name)) != 0; }
    bool GetQuota(int32_t* total, int32_t* available) override
    {
        // The sum is taken in 64 bits before narrowing. Example: a quota of 1000000 with files of
        // 300 and 700 bytes reports 999000 available.
        int64_t used = 0;
        for (auto& f : g_cloud) used += int64_t(f.second.size());
        *total = g_quota;
        *available = int32_t(g_quota - used);
        return true;
    }
    // Only logs; the file stays in g_cloud and still counts as persisted.
    bool FileForget(const char* name) override
    {
        Log("FileForget(%s)", Text(name));
        return true;
    }
    bool FileWrite(const char* name, const void* data, int32_t length) override
    {
        Log("FileWrite(%s, %d)", Text(name), length);
        // Rejects a null name, a negative length, and a positive length with null data. A zero
        // length with null data stores an empty file, and writing an existing name replaces its
        // contents.
        if (!name || length < 0 || (length > 0 && !data)) return false;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        g_cloud[name].assign(bytes, bytes + length);
        return true;
    }
    bool SetSyncPlatforms(const char* name, uint32_t platforms) override
    {
        Log("SetSyncPlatforms(%s, %08x)", Text(name), platforms);
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t capacity) override
    {
        Log("FileRead(%s, %d)", Text(name), capacity);
        auto it = g_cloud.find(Text(name));
        // Returns the number of bytes copied, the smaller of the file size and capacity. For
        // example, a 10-byte file read with capacity 4 gives its first 4 bytes and returns 4. A
        // missing file or a non-positive capacity returns 0 and copies nothing.
        if (it == g_cloud.end() || capacity <= 0) return 0;
        size_t n = it->second.size() < size_t(capacity) ? it->second.size() : size_t(capacity);
        memcpy(data, it->second.data(), n);
        return int32_t(n);
    }
    bool FileDelete(const char* name) override
    {
        Log("FileDelete(%s)", Text(name));
        return g_cloud.erase(Text(name)) != 0;
    }
    bool FileExists(const char* name) override { return g_cloud.count(Text(name)) != 0; }
    // A missing file reports 0, the same as an empty file; SteamStandIn_CloudFileSize tells the
    // two apart.
    int32_t GetFileSize(const char* name) override
    {
        auto it = g_cloud.find(Text(name));
        return it == g_cloud.end() ? 0 : int32_t(it->second.size());
    }
    // The share, publish and download calls only log and hand out a call handle; they change no
    // file state and queue no answer. For PublishWorkshopFile, the tag count logs as -1 when tags
    // is null.
    SteamCallHandle FileShare(const char* name) override
    {
        SteamCallHandle call = NewCall();
        Log("FileShare(%s) = %" PRIu64, Text(name), call);
        return call;
    }
    SteamCallHandle PublishWorkshopFile(const char* file, const char* preview, uint32_t appId, const char* title,
                                        const char* description, int32_t visibility, const SteamStringArray* tags,
                                        int32_t fileType) override
    {
        SteamCallHandle call = NewCall();
        Log("PublishWorkshopFile(%s, %s, %u, %s, %s, %d, %d, %d) = %" PRIu64, Text(file), Text(preview), appId,
            Text(title), Text(description), visibility, tags ? tags->count : -1, fileType, call);
        return call;
    }
    SteamCallHandle UGCDownloadToLocation(uint64_t ugcHandle, const char* location, uint32_t priority) override
    {
        SteamCallHandle call = NewCall();
        Log("UGCDownloadToLocation(%" PRIu64 ", %s, %u) = %" PRIu64, ugcHandle, Text(location), priority, call);
        return call;
    }
};

class Screenshots : public ISteamScreenshots {
public:
    uint32_t AddScreenshotToLibrary(const char* path, const char* thumbnail, int32_t width, int32_t height) override
    {
        // Screenshot handles count up from 1 for the lifetime of the library and are never reused;
        // nothing is stored.
        uint32_t handle = g_nextScreenshot++;
        Log("AddScreenshotToLibrary(%s, %s, %d, %d) = %u", Text(path), Text(thumbnail), width, height, handle);
        return handle;
    }
    void HookScreenshots(bool hook) override { Log("HookScreenshots(%d)", hook ? 1 : 0); }
};

class UGC : public ISteamUGC {
public:
    SteamCallHandle CreateItem(uint32_t appId, int32_t fileType) override
    {
        // Like every UGC method that returns a call handle, creating an item only logs; the test
        // answers it with SteamStandIn_CompleteCall.
        SteamCallHandle call = NewCall();
        Log("CreateItem(%u, %d) = %" PRIu64, appId, fileType, call);
        return call;
    }
    uint64_t StartItemUpdate(uint32_t appId, uint64_t item) override
    {
        // Update handles are independent of the item id and of call handles; the setters below
        // accept any handle and only log.
        uint64_t update = g_nextUpdate++;
        Log("StartItemUpdate(%u, %" PRIu64 ") = %" PRIu64, appId, item, update);
        return update;
    }
    bool SetItemTitle(uint64_t update, const char* title) override
    {
        Log("SetItemTitle(%" PRIu64 ", %s)", update, Text(title));
        return true;
    }
    bool SetItemDescription(uint64_t update, const char* text) override
    {
        Log("SetItemDescription(%" PRIu64 ", %s)", update, Text(text));
        return true;
    }
    bool SetItemVisibility(uint64_t update, int32_t visibility) override
    {
        Log("SetItemVisibility(%" PRIu64 ", %d)", update, visibility);
        return true;
    }
    bool SetItemTags(uint64_t update, const SteamStringArray* tags) override
    {
        // Joins the tags with commas and writes null entries as "(null)": {"a", "b"} logs "[a,b]",
        // and a null array logs "[]".
        std::string all;
        for (int32_t i = 0; tags && i < tags->count; ++i) {
            if (i) all += ",";
            all += Text(tags->texts[i]);
        }
        Log("SetItemTags(%" PRIu64 ", [%s])", update, all.c_str());
        return true;
    }
    bool SetItemContent(uint64_t update, const char* folder) override
    {
        Log("SetItemContent(%" PRIu64 ", %s)", update, Text(folder));
        return true;
    }
    bool SetItemPreview(uint64_t update, const char* file) override
    {
        Log("SetItemPreview(%" PRIu64 ", %s)", update, Text(file));
        return true;
    }
    SteamCallHandle SubmitItemUpdate(uint64_t update, const char* note) override
    {
        SteamCallHandle call = NewCall();
        Log("SubmitItemUpdate(%" PRIu64 ", %s) = %" PRIu64, update, Text(note), call);
        return call;
    }
    // Ignores the update handle, so every update reports the status and byte counts set by
    // SteamStandIn_SetUpdateProgress.
    int32_t GetItemUpdateProgress(uint64_t, uint64_t* processed, uint64_t* total) override
    {
        *processed = g_updateProcessed;
        *total = g_updateTotal;
        return g_updateStatus;
    }
    SteamCallHandle SubscribeItem(uint64_t item) override
    {
        // Subscribing and unsubscribing change neither g_subscribed nor item state; the test
        // models the outcome itself with SteamStandIn_AddItem.
        SteamCallHandle call = NewCall();
        Log("SubscribeItem(%" PRIu64 ") = %" PRIu64, item, call);
        return call;
    }
    SteamCallHandle UnsubscribeItem(uint64_t item) override
    {
        SteamCallHandle call = NewCall();
        Log("UnsubscribeItem(%" PRIu64 ") = %" PRIu64, item, call);
        return call;
    }
    uint32_t GetNumSubscribedItems() override { return uint32_t(g_subscribed.size()); }
    uint32_t GetSubscribedItems(uint64_t* ids, uint32_t capacity) override
    {
        // Copies at most capacity ids, in subscription order, and returns how many were written; a
        // capacity of zero writes nothing.
        uint32_t n = 0;
        for (; n < capacity && n < g_subscribed.size(); ++n) ids[n] = g_subscribed[n];
        return n;
    }
    uint32_t GetItemState(uint64_t item) override
    {
        auto it = g_items.find(item);
        return it == g_items.end() ? 0 : it->second.state;
    }
    bool GetItemInstallInfo(uint64_t item, uint64_t* size, char* folder, uint32_t folderSize,
                            uint32_t* stamp) override
    {
        auto it = g_items.find(item);
        // Only installed items answer. The folder is copied cut to folderSize - 1 characters plus
        // a terminator, a folderSize of zero leaves the buffer untouched, and the stamp is a fixed
        // value.
        if (it == g_items.end() || !(it->second.state & kItemStateInstalled)) return false;
        *size = it->second.size;
        *stamp = 1500000000u;
        if (folderSize > 0) snprintf(folder, folderSize, "%s", it->second.folder.c_str());
        return true;
    }
    bool GetItemDownloadInfo(uint64_t item, uint64_t* downloaded, uint64_t* total) override
    {
        auto it = g_items.find(item);
        // Answers only items given download info through SteamStandIn_SetDownloadInfo.
        if (it == g_items.end() || !it->second.hasDownloadInfo) return false;
        *downloaded = it->second.downloaded;
        *total = it->second.total;
        return true;
    }
    SteamCallHandle RequestUGCDetails(uint64_t item, uint32_t maxAge) override
    {
        SteamCallHandle call = NewCall();
        Log("RequestUGCDetails(%" PRIu64 ", %u) = %" PRIu64, item, maxAge, call);
        return call;
    }
    uint64_t CreateQueryUserUGCRequest(uint32_t account, int32_t listType, int32_t matching, int32_t sort,
                                       uint32_t creator, uint32_t consumer, uint32_t page) override
    {
        // Query handles count up independently of call handles; the filter setters below accept
        // any handle, only log, and always succeed.
        uint64_t query = g_nextQuery++;
        Log("CreateQueryUserUGCRequest(%u, %d, %d, %d, %u, %u, %u) = %" PRIu64, account, listType, matching, sort,
            creator, consumer, page, query);
        return query;
    }
    uint64_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matching, uint32_t creator, uint32_t consumer,
                                      uint32_t page) override
    {
        uint64_t query = g_nextQuery++;
        Log("CreateQueryAllUGCRequest(%d, %d, %u, %u, %u) = %" PRIu64, queryType, matching, creator, consumer, page,
            query);
        return query;
    }
    bool SetCloudFileNameFilter(uint64_t q, const char* name) override
    {
        Log("SetCloudFileNameFilter(%" PRIu64 ", %s)", q, Text(name));
        return true;
    }
    bool SetMatchAnyTag(uint64_t q, bool on) override
    {
        Log("SetMatchAnyTag(%" PRIu64 ", %d)", q, on ? 1 : 0);
        return true;
    }
    bool SetSearchText(uint64_t q, const char* text) override
    {
        Log("SetSearchText(%" PRIu64 ", %s)", q, Text(text));
        return true;
    }
    bool SetRankedByTrendDays(uint64_t q, uint32_t days) override
    {
        Log("SetRankedByTrendDays(%" PRIu64 ", %u)", q, days);
        return true;
    }
    bool AddRequiredTag(uint64_t q, const char* tag) override
    {
        Log("AddRequiredTag(%" PRIu64 ", %s)", q, Text(tag));
        return true;
    }
    bool AddExcludedTag(uint64_t q, const char* tag) override
    {
        Log("AddExcludedTag(%" PRIu64 ", %s)", q, Text(tag));
        return true;
    }
    bool SetReturnLongDescription(uint64_t q, bool on) override
    {
        Log("SetReturnLongDescription(%" PRIu64 ", %d)", q, on ? 1 : 0);
        return true;
    }
    bool SetReturnTotalOnly(uint64_t q, bool on) override
    {
        Log("SetReturnTotalOnly(%" PRIu64 ", %d)", q, on ? 1 : 0);
        return true;
    }
    bool SetAllowCachedResponse(uint64_t q, uint32_t maxAge) override
    {
        Log("SetAllowCachedResponse(%" PRIu64 ", %u)", q, maxAge);
        return true;
    }
    SteamCallHandle SendQueryUGCRequest(uint64_t q) override
    {
        // Sending only hands out a call handle; the result rows come from
        // SteamStandIn_SetQueryResult and are read by index.
        SteamCallHandle call = NewCall();
        Log("SendQueryUGCRequest(%" PRIu64 ") = %" PRIu64, q, call);
        return call;
    }
    bool GetQueryUGCResult(uint64_t, uint32_t index, SteamUGCDetails_t* details) override
    {
        // The query handle is ignored; an index with no stored result fails.
        auto it = g_queryResults.find(index);
        if (it == g_queryResults.end()) return false;
        *details = it->second;
        return true;
    }
    bool ReleaseQueryUGCRequest(uint64_t q) override
    {
        // Only logs; the stored results stay, so a later query reads the same rows.
        Log("ReleaseQueryUGCRequest(%" PRIu64 ")", q);
        return true;
    }
};

// One object per implemented interface, handed out on every request, so all calls share the same
// global state.
User g_user;
Friends g_friends;
Utils g_utils;
Apps g_apps;
UserStats g_userStats;
RemoteStorage g_remoteStorage;
Screenshots g_screenshots;
UGC g_ugc;
char g_unusedInterface;  // stands for the interfaces the runner never calls

// Answers an interface when its version is the expected one and it is not
// the one left out.
template <class T>
T* Offer(int order, const char* version, const char* expected, T* object)
{
    // Every request is logged, accepted or not, so tests can check which versions the runner asked
    // for and in what order. The left-out check comes first, so a left-out interface answers null
    // even with the right version. A g_missingInterface of 0 matches no order, since orders start
    // at 1.
    Log("GetInterface(%d, %s)", order, Text(version));
    if (order == g_missingInterface) return nullptr;
    if (!version || strcmp(version, expected) != 0) return nullptr;
    return object;
}
template <class T>
T* Unused()
{
    // Returns a non-null pointer that only tells the runner the interface exists; it points at a
    // single char rather than at an object of T.
    return reinterpret_cast<T*>(&g_unusedInterface);
}

class Client : public ISteamClient {
public:
    ISteamUser* GetISteamUser(HSteamUser, HSteamPipe, const char* v) override
    {
        // Every getter ignores the user and pipe arguments. Only the order number and the version
        // string decide the answer, and the version must match exactly, letter case included.
        return Offer(1, v, "SteamUser018", &g_user);
    }
    ISteamFriends* GetISteamFriends(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(2, v, "SteamFriends015", &g_friends);
    }
    ISteamUtils* GetISteamUtils(HSteamPipe, const char* v) override { return Offer(3, v, "SteamUtils007", &g_utils); }
    ISteamMatchmaking* GetISteamMatchmaking(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(4, v, "SteamMatchMaking009", Unused<ISteamMatchmaking>());
    }
    ISteamMatchmakingServers* GetISteamMatchmakingServers(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(5, v, "SteamMatchMakingServers002", Unused<ISteamMatchmakingServers>());
    }
    ISteamUserStats* GetISteamUserStats(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(6, v, "STEAMUSERSTATS_INTERFACE_VERSION011", &g_userStats);
    }
    ISteamApps* GetISteamApps(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(7, v, "STEAMAPPS_INTERFACE_VERSION007", &g_apps);
    }
    ISteamNetworking* GetISteamNetworking(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(8, v, "SteamNetworking005", Unused<ISteamNetworking>());
    }
    ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(9, v, "STEAMREMOTESTORAGE_INTERFACE_VERSION013", &g_remoteStorage);
    }
    ISteamScreenshots* GetISteamScreenshots(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(10, v, "STEAMSCREENSHOTS_INTERFACE_VERSION002", &g_screenshots);
    }
    ISteamHTTP* GetISteamHTTP(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(11, v, "STEAMHTTP_INTERFACE_VERSION002", Unused<ISteamHTTP>());
    }
    ISteamUnifiedMessages* GetISteamUnifiedMessages(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(12, v, "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", Unused<ISteamUnifiedMessages>());
    }
    ISteamController* GetISteamController(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(13, v, "SteamController003", Unused<ISteamController>());
    }
    ISteamUGC* GetISteamUGC(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(14, v, "STEAMUGC_INTERFACE_VERSION007", &g_ugc);
    }
    ISteamAppList* GetISteamAppList(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(15, v, "STEAMAPPLIST_INTERFACE_VERSION001", Unused<ISteamAppList>());
    }
    ISteamMusic* GetISteamMusic(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(16, v, "STEAMMUSIC_INTERFACE_VERSION001", Unused<ISteamMusic>());
    }
    ISteamMusicRemote* GetISteamMusicRemote(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(17, v, "STEAMMUSICREMOTE_INTERFACE_VERSION001", Unused<ISteamMusicRemote>());
    }
    ISteamHTMLSurface* GetISteamHTMLSurface(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(18, v, "STEAMHTMLSURFACE_INTERFACE_VERSION_003", Unused<ISteamHTMLSurface>());
    }
    ISteamInventory* GetISteamInventory(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(19, v, "STEAMINVENTORY_INTERFACE_V001", Unused<ISteamInventory>());
    }
    ISteamVideo* GetISteamVideo(HSteamUser, HSteamPipe, const char* v) override
    {
        return Offer(20, v, "STEAMVIDEO_INTERFACE_V001", Unused<ISteamVideo>());
    }
    void SetWarningMessageHook(SteamWarningHook hook) override
    {
        // The stored hook is called only from SteamStandIn_Warn; passing null removes it.
        Log("SetWarningMessageHook()");
        g_warningHook = hook;
    }
};
// SteamClient returns this object as the one client for the whole process.
Client g_client;

// The answer's bytes sized for the handler (zero-filled past the data).
std::vector<uint8_t> Sized(CCallbackBase* handler, const std::vector<uint8_t>& bytes)
{
    // Example: a handler of 16 bytes given a 12-byte answer gets those 12 bytes followed by four
    // zeros, and a 20-byte answer is cut to its first 16; either mismatch is logged. The buffer
    // has at least one byte, so Run always receives a non-null pointer.
    int size = handler->GetCallbackSizeBytes();
    if (size != int(bytes.size())) Log("size mismatch: handler %d, answer %d", size, int(bytes.size()));
    std::vector<uint8_t> out(size_t(size > 0 ? size : 1), 0);
    memcpy(out.data(), bytes.data(), bytes.size() < out.size() ? bytes.size() : out.size());
    return out;
}

}  // namespace

// --- Entry points -----------------------------------------------------------------

STANDIN_EXPORT bool SteamAPI_Init()
{
    // Both init entry points answer the same flag, and neither resets any state.
    Log("SteamAPI_Init()");
    return g_initSafe;
}

#ifndef STANDIN_WITHOUT_INITSAFE
STANDIN_EXPORT bool SteamAPI_InitSafe()
{
    Log("SteamAPI_InitSafe()");
    return g_initSafe;
}
#endif

#ifndef STANDIN_WITHOUT_CLIENT
// Answers null only when the client start setting is 0.
STANDIN_EXPORT ISteamClient* SteamClient() { return g_clientAvailable ? &g_client : nullptr; }
#endif

STANDIN_EXPORT void SteamAPI_RunCallbacks()
{
    // Callbacks are delivered before call results, each in queue order. Swapping each queue out
    // first means answers queued by a handler while it runs wait for the next
    // SteamAPI_RunCallbacks.
    std::deque<PendingCallback> callbacks;
    callbacks.swap(g_pendingCallbacks);
    for (const PendingCallback& cb : callbacks) {
        // The handler list is copied before any handler runs, so a handler registered during this
        // delivery is not called for it.
        std::vector<CCallbackBase*> targets;
        for (auto& r : g_callbacks)
            if (r.second == cb.id) targets.push_back(r.first);
        for (CCallbackBase* target : targets) {
            bool stillRegistered = false;  // an earlier handler may have dropped it
            for (auto& r : g_callbacks) stillRegistered |= r.first == target;
            if (!stillRegistered) continue;
            std::vector<uint8_t> bytes = Sized(target, cb.bytes);
            target->Run(bytes.data());
        }
    }
    std::deque<PendingCall> calls;
    calls.swap(g_pendingCalls);
    for (const PendingCall& c : calls) {
        auto it = g_callResults.find(c.call);
        // An answer whose handle has no handler is logged and dropped, not kept for a later
        // registration.
        if (it == g_callResults.end()) {
            Log("answer to call %" PRIu64 " has no handler", c.call);
            continue;
        }
        CCallbackBase* target = it->second;
        // The entry is removed before Run, so a later answer to the same handle finds no handler,
        // and the handler may register for a new call from inside Run.
        g_callResults.erase(it);
        std::vector<uint8_t> bytes = Sized(target, c.bytes);
        target->Run(bytes.data(), c.ioFailure, c.call);
    }
}

// Clears the registered flag of each handler so it sees itself unregistered, then forgets all
// handlers and call results. Queued answers are kept, so a call answer delivered later is logged
// as having no handler.
STANDIN_EXPORT void SteamAPI_Shutdown()
{
    Log("SteamAPI_Shutdown()");
    for (auto& r : g_callbacks) r.first->m_flags &= uint8_t(~CCallbackBase::kRegistered);
    g_callbacks.clear();
    g_callResults.clear();
}

// Both handles are fixed values, and the client getters ignore them.
STANDIN_EXPORT HSteamUser SteamAPI_GetHSteamUser() { return 1; }
STANDIN_EXPORT HSteamPipe SteamAPI_GetHSteamPipe() { return 1; }

STANDIN_EXPORT void SteamAPI_RegisterCallback(CCallbackBase* handler, int callbackId)
{
    Log("RegisterCallback(%d)", callbackId);
    // Sets the flag and id on the handler before recording it. The same handler registered twice
    // is recorded twice and runs twice for each answer.
    handler->m_flags |= CCallbackBase::kRegistered;
    handler->m_callbackId = callbackId;
    g_callbacks.emplace_back(handler, callbackId);
}

STANDIN_EXPORT void SteamAPI_UnregisterCallback(CCallbackBase* handler)
{
    Log("UnregisterCallback(%d)", handler->m_callbackId);
    // Removes only the first record of the handler; a handler that was never registered just has
    // its flag cleared. The log shows the id stored in the handler.
    handler->m_flags &= uint8_t(~CCallbackBase::kRegistered);
    for (size_t i = 0; i < g_callbacks.size(); ++i)
        if (g_callbacks[i].first == handler) {
            g_callbacks.erase(g_callbacks.begin() + long(i));
            break;
        }
}

STANDIN_EXPORT void SteamAPI_RegisterCallResult(CCallbackBase* handler, SteamCallHandle call)
{
    // Overwrites any handler already waiting on this handle.
    g_callResults[call] = handler;
}

STANDIN_EXPORT void SteamAPI_UnregisterCallResult(CCallbackBase* handler, SteamCallHandle call)
{
    auto it = g_callResults.find(call);
    // Removes the entry only when this handler is the one waiting, so an unregister for an earlier
    // handler cannot drop a newer one on the same handle.
    if (it != g_callResults.end() && it->second == handler) g_callResults.erase(it);
}

// --- Test control -----------------------------------------------------------------

STANDIN_EXPORT const char* SteamStandIn_CallLog() { return g_log.c_str(); }
STANDIN_EXPORT void SteamStandIn_ClearCallLog() { g_log.clear(); }
STANDIN_EXPORT SteamCallHandle SteamStandIn_LastCall() { return g_lastCall; }
// While set, every method that returns a call handle gives kSteamNoCall and the counter stands
// still.
STANDIN_EXPORT void SteamStandIn_SetCallsFail(bool fail) { g_callsFail = fail; }

STANDIN_EXPORT void SteamStandIn_QueueCallback(int callbackId, const void* data, int size)
{
    // Copies the answer now, so the test's buffer need not outlive this call. The next
    // SteamAPI_RunCallbacks delivers it to the handlers registered at that time.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    g_pendingCallbacks.push_back({callbackId, std::vector<uint8_t>(bytes, bytes + size)});
}

STANDIN_EXPORT void SteamStandIn_CompleteCall(SteamCallHandle call, const void* data, int size, bool ioFailure)
{
    // The handle is not checked here; an answer to a handle nobody waits on is dropped with a log
    // line when it is delivered.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    g_pendingCalls.push_back({call, std::vector<uint8_t>(bytes, bytes + size), ioFailure});
}

STANDIN_EXPORT int SteamStandIn_RegisteredCallbacks(int callbackId)
{
    // Counts records, so a handler registered twice counts twice.
    int n = 0;
    for (auto& r : g_callbacks) n += r.second == callbackId;
    return n;
}

STANDIN_EXPORT int SteamStandIn_RegisteredCallResults() { return int(g_callResults.size()); }

STANDIN_EXPORT void SteamStandIn_Warn(int severity, const char* text)
{
    // Does nothing until the runner has set a hook; the text is passed on as given.
    if (g_warningHook) g_warningHook(severity, text);
}

STANDIN_EXPORT void SteamStandIn_SetLoggedOn(bool on) { g_loggedOn = on; }
STANDIN_EXPORT void SteamStandIn_SetSteamId(uint64_t steamId) { g_steamId = steamId; }
STANDIN_EXPORT void SteamStandIn_SetAppId(uint32_t appId) { g_appId = appId; }
STANDIN_EXPORT void SteamStandIn_SetOverlayEnabled(bool on) { g_overlayEnabled = on; }
STANDIN_EXPORT void SteamStandIn_SetPersonaName(const char* name) { g_personaName = Text(name); }
STANDIN_EXPORT void SteamStandIn_SetFriendName(uint64_t steamId, const char* name) { g_friendNames[steamId] = Text(name); }
STANDIN_EXPORT void SteamStandIn_SetNamesFetching(bool fetching) { g_namesFetching = fetching; }

STANDIN_EXPORT void SteamStandIn_SetStoreResult(bool ok) { g_storeResult = ok; }
STANDIN_EXPORT void SteamStandIn_SetStatsAccepted(bool ok) { g_statsAccepted = ok; }
STANDIN_EXPORT int SteamStandIn_StatInt(const char* name)
{
    // A missing stat reads as 0, the same as a stored 0; the interface's GetStat tells the two
    // apart.
    auto it = g_statInts.find(Text(name));
    return it == g_statInts.end() ? 0 : it->second;
}
STANDIN_EXPORT float SteamStandIn_StatFloat(const char* name)
{
    auto it = g_statFloats.find(Text(name));
    return it == g_statFloats.end() ? 0.0f : it->second;
}
STANDIN_EXPORT bool SteamStandIn_Achieved(const char* name)
{
    auto it = g_achievements.find(Text(name));
    return it != g_achievements.end() && it->second;
}

STANDIN_EXPORT uint64_t SteamStandIn_DefineLeaderboard(const char* name)
{
    // Handles count up from their starting value. Defining the same name twice makes two boards
    // with separate rows.
    uint64_t handle = g_nextLeaderboard++;
    g_leaderboardNames[handle] = Text(name);
    return handle;
}

STANDIN_EXPORT void SteamStandIn_AddLeaderboardEntry(uint64_t leaderboard, uint64_t steamId, int rank, int score,
                                                     const int32_t* details, int count)
{
    // detailsCount records count as given, while the values are stored only when details is
    // non-null and count is positive. Rows keep insertion order, which is the order downloads
    // return them in.
    Entry e{};
    e.entry.steamIdUser = steamId;
    e.entry.globalRank = rank;
    e.entry.score = score;
    e.entry.detailsCount = count;
    if (details && count > 0) e.details.assign(details, details + count);
    g_leaderboardEntries[leaderboard].push_back(e);
}

STANDIN_EXPORT int SteamStandIn_DownloadedCount(uint64_t entries)
{
    // Counts the rows a download kept after rank filtering; an unknown handle gives 0.
    auto it = g_downloads.find(entries);
    return it == g_downloads.end() ? 0 : int(it->second.size());
}

STANDIN_EXPORT void SteamStandIn_SetCloudFile(const char* name, const void* data, int size)
{
    // Replaces the file's contents without logging, so test setup stays out of the call log; size
    // must not be negative.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    g_cloud[Text(name)].assign(bytes, bytes + size);
}

STANDIN_EXPORT int SteamStandIn_CloudFileSize(const char* name)
{
    // Answers -1 for a missing file so tests can tell it apart from an empty one.
    auto it = g_cloud.find(Text(name));
    return it == g_cloud.end() ? -1 : int(it->second.size());
}

STANDIN_EXPORT const void* SteamStandIn_CloudFileData(const char* name)
{
    // The pointer stays valid only until that file is written, deleted or replaced.
    auto it = g_cloud.find(Text(name));
    return it == g_cloud.end() ? nullptr : it->second.data();
}

STANDIN_EXPORT void SteamStandIn_SetCloudEnabled(bool forApp, bool forAccount)
{
    g_cloudForApp = forApp;
    g_cloudForAccount = forAccount;
}

STANDIN_EXPORT void SteamStandIn_AddItem(uint64_t id, uint32_t state, const char* folder, uint64_t size,
                                         bool subscribed)
{
    // Overwrites the item's fields but keeps its download info. With subscribed set, each call
    // appends the id to the subscription list, even when the id is already there.
    Item& item = g_items[id];
    item.state = state;
    item.folder = Text(folder);
    item.size = size;
    item.subscribed = subscribed;
    if (subscribed) g_subscribed.push_back(id);
}

STANDIN_EXPORT void SteamStandIn_SetDownloadInfo(uint64_t id, uint64_t downloaded, uint64_t total)
{
    // Creates the item when it is unknown, with state 0, so it answers download info but not
    // install info.
    Item& item = g_items[id];
    item.hasDownloadInfo = true;
    item.downloaded = downloaded;
    item.total = total;
}

STANDIN_EXPORT void SteamStandIn_SetUpdateProgress(int status, uint64_t processed, uint64_t total)
{
    g_updateStatus = status;
    g_updateProcessed = processed;
    g_updateTotal = total;
}

STANDIN_EXPORT void SteamStandIn_SetQueryResult(uint32_t index, const SteamUGCDetails_t* details)
{
    // Copies the details now; a later call with the same index replaces them.
    g_queryResults[index] = *details;
}
