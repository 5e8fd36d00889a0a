// Statistics, achievements and leaderboards.
//
// The client names a leaderboard by a handle that only an asynchronous find
// returns, while scripts name leaderboards by text.  A table keeps the names
// with their handles; posts and gets for a name whose find has not answered
// wait in a queue (newest first) that is flushed when the find answers.

#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Base64.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/IO/IO_Async.h"
#include "Files/Steam/Steam_Layer.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace {

// Passes the text as a %s argument, so a percent sign inside it is printed as it is.
void Log(const char* text) { gMainConsole->Output("%s", text); }

// Leaderboard names are kept in 128-byte fields: a longer name keeps its
// first 127 bytes and a terminator, and names compare on those bytes.
constexpr size_t kNameSize = 128;
void NameCopy(char* out, const char* name)
{
    snprintf(out, kNameSize, "%s", name ? name : "");
}
// A null name compares as the empty string, and only the first 127 bytes count, the same bytes
// NameCopy keeps.
bool NameMatch(const char* stored, const char* name) { return strncmp(stored, name ? name : "", kNameSize - 1) == 0; }

// --- Statistics ---------------------------------------------------------------------

bool g_statsReady = false;
// Set when a change is accepted and by the reset calls; Steam_UserStats_Update stores and clears
// it, and g_statsReady above turns true only when the stats request answers OK.
bool g_storePending = false;

// Registered by Steam_UserStats_Init and unregistered by Steam_UserStats_Shutdown; none of these
// callbacks posts an event, so scripts only see the stats arriving through
// Steam_UserStats_StatsReady.
class UserStatCallbacks {
public:
    UserStatCallbacks()
        : m_stored(this, &UserStatCallbacks::OnUserStatsStored),
          m_achievementStored(this, &UserStatCallbacks::OnUserAchievementStored),
          m_received(this, &UserStatCallbacks::OnUserStatsReceived)
    {
    }

    // Answers are for this game only.
    static bool ForThisGame(uint64_t gameId)
    {
        uint32_t appId = 0;
        // The 64-bit game id matches only when it equals the app id widened, so a game id with any
        // high bits set is ignored.
        return Steam_ClientAppId(&appId) && gameId == uint64_t(appId);
    }
    void OnUserStatsReceived(UserStatsReceived_t* param)
    {
        if (!ForThisGame(param->gameId)) return;
        if (param->result == kSteamResultOK) {
            Log("Received stats and achievements from Steam\n");
            // Once set, the flag stays true until Shutdown or the next Init clears it.
            g_statsReady = true;
        } else {
            gMainConsole->Output("RequestStats - failed: %d\n", param->result);
        }
    }
    void OnUserStatsStored(UserStatsStored_t* param)
    {
        if (!ForThisGame(param->gameId)) return;
        // A kSteamResultInvalidParam answer is logged apart from other failures; in every case the
        // result is only logged.
        if (param->result == kSteamResultOK)
            Log("StoreStats - success\n");
        else if (param->result == kSteamResultInvalidParam)
            Log("StoreStats - some failed to validate\n");
        else
            Log("Error storing stats\n");
    }
    void OnUserAchievementStored(UserAchievementStored_t* param)
    {
        if (!ForThisGame(param->gameId)) return;
        Log("achievement store SUCCESS\n");
    }

    CCallback<UserStatCallbacks, UserStatsStored_t> m_stored;
    CCallback<UserStatCallbacks, UserAchievementStored_t> m_achievementStored;
    CCallback<UserStatCallbacks, UserStatsReceived_t> m_received;
};
// Created by Init, null again after Shutdown.
UserStatCallbacks* g_statCallbacks = nullptr;

// The statistics interface while the statistics have arrived; null (the
// operation answers 0) before, and `missing` set when there is no slot.
ISteamUserStats* ReadyStats(bool* missing)
{
    ISteamUserStats* stats = Steam_UserStats();
    *missing = stats == nullptr;
    return stats && g_statsReady ? stats : nullptr;
}

// A statistic change: 1 when the client took it (a store is then due).
double Changed(bool ok)
{
    if (ok) g_storePending = true;
    return ok ? 1 : 0;
}

// --- Leaderboards ---------------------------------------------------------------------

struct LeaderboardInfo {
    uint64_t handle;
    char name[kNameSize];
    // True once a find answered found; the handle means something only then.
    bool found;
    // Set by CreateLeaderboard so that a second create for the same name does not start another
    // find while one is outstanding.
    bool createRequested;
};

// One post or get waiting for its name's find; PushRequest puts it at the head of g_queue, and
// FreeRequest frees it together with its details.
struct LeaderboardRequest {
    char name[kNameSize];
    bool isPost;
    int32_t requestType;
    int32_t score;
    int32_t rangeStart;
    int32_t rangeEnd;
    // Downloads: the id of the asynchronous request that carries the result
    // (looked up when needed, so a request freed meanwhile is never touched).
    int32_t pendingId;
    LeaderboardRequest* next;
    // The id UploadScore returned to the script, echoed as post_id in the upload event.
    int32_t postId;
    // A copy owned by the request; details and detailsCount are set only for a post that has
    // detail ints.
    int32_t* details;
    int32_t detailsCount;
    bool force;  // posts: force-update rather than keep-best
};

// The table grows 64 entries at a time: 64, then 128, then 192.
constexpr int kTableStep = 64;
LeaderboardInfo* g_table = nullptr;
int g_tableCount = 0;
int g_tableCapacity = 0;
LeaderboardRequest* g_queue = nullptr;
// Post ids run 1, 2, 3 and so on, and go back to 1 at Shutdown.
int32_t g_nextPostId = 1;

LeaderboardInfo* FindEntry(const char* name)
{
    for (int i = 0; i < g_tableCount; ++i)
        if (NameMatch(g_table[i].name, name)) return &g_table[i];
    return nullptr;
}

LeaderboardInfo* AppendEntry(const char* name)
{
    // Growing the table reallocates it, so a LeaderboardInfo pointer taken before an append may no
    // longer point into the table.
    if (g_tableCount >= g_tableCapacity) {
        g_tableCapacity += kTableStep;
        g_table = static_cast<LeaderboardInfo*>(
            MEM_REALLOC(g_table, size_t(g_tableCapacity) * sizeof(LeaderboardInfo)));
    }
    LeaderboardInfo* e = &g_table[g_tableCount++];
    // Cleared so that handle, found and createRequested start at 0 and false.
    memset(e, 0, sizeof *e);
    NameCopy(e->name, name);
    return e;
}

void RemoveEntry(LeaderboardInfo* e)
{
    // The last entry is moved into the gap, so order is not kept; for example removing entry 1 of
    // 3 copies entry 2 into slot 1. The table must not be empty.
    LeaderboardInfo* last = &g_table[g_tableCount - 1];
    if (e != last) *e = *last;
    --g_tableCount;
}

void FreeRequest(LeaderboardRequest* r)
{
    MEM_FREE(r->details);
    MEM_FREE(r);
}

HTTP_REQ_CONTEXT* FindPendingRequest(int id)
{
    // The request is looked up by id each time instead of being held as a pointer, so a request
    // already gone from AsyncRequestList gives null.
    for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
        if (c->m_id == id) return c;
    return nullptr;
}

LeaderboardDownloadBlock* BlockOf(HTTP_REQ_CONTEXT* c)
{
    // A context with no buffer, or one smaller than a block, gives null, so the block is never
    // read past its buffer.
    if (!c->m_pBuffer || c->m_bufferSize < int(sizeof(LeaderboardDownloadBlock))) return nullptr;
    return reinterpret_cast<LeaderboardDownloadBlock*>(c->m_pBuffer);
}

// A download that ends without entries: its request completes as failed.
void FailDownload(int requestId)
{
    if (HTTP_REQ_CONTEXT* c = FindPendingRequest(requestId)) {
        // Status -1 is what Steam_UserStats_DownloadResultToMap turns into a leaderboard_download
        // event with status -1.
        c->m_state = ASYNC_STATE_COMPLETE;
        c->m_httpStatus = -1;
    }
}

// These free functions do the work once each handler has kept what it needs from itself.
void OnLeaderboardFindResult(const char* name, LeaderboardFindResult_t* result, bool ioFailure, bool* keepHandler);
void OnScoresDownloaded(LeaderboardScoresDownloaded_t* result, bool ioFailure, int requestId);
void OnScoreUploaded(LeaderboardScoreUploaded_t* result, bool ioFailure, int32_t postId);

// One find per name; it can start again on an I/O failure, so unlike the other handlers it decides
// its own deletion from the keep flag.
class CLeaderboardFindHandler : public CSteamRequestHandler {
public:
    CLeaderboardFindHandler(const char* name, bool create, int32_t sortMethod, int32_t displayType)
        : m_create(create), m_sortMethod(sortMethod), m_displayType(displayType)
    {
        NameCopy(m_name, name);
    }
    // Starts the find (again); last use of the object.  A find that cannot
    // be started ends as one that found nothing.
    void Start()
    {
        ISteamUserStats* stats = Steam_UserStats();
        SteamCallHandle call = kSteamNoCall;
        if (stats)
            call = m_create ? stats->FindOrCreateLeaderboard(m_name, m_sortMethod, m_displayType)
                            : stats->FindLeaderboard(m_name);
        if (call == kSteamNoCall) {
            // The zeroed result has found false, so the name's queued requests are dropped, its
            // entry is removed and this handler is deleted, all before Start returns.
            LeaderboardFindResult_t none{};
            OnLeaderboardFindResult(&none, false);
            return;
        }
        m_result.Set(call, this, &CLeaderboardFindHandler::OnLeaderboardFindResult);
    }
    void OnLeaderboardFindResult(LeaderboardFindResult_t* result, bool ioFailure)
    {
        bool keep = false;
        ::OnLeaderboardFindResult(m_name, result, ioFailure, &keep);
        // The same handler and its create settings are used again for the retry, as long as finds
        // keep failing on I/O.
        if (keep)
            Start();
        else
            delete this;
    }

private:
    char m_name[kNameSize];
    CCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> m_result;
    bool m_create;
    int32_t m_sortMethod;
    int32_t m_displayType;
};

class CLeaderboardUploadHandler : public CSteamRequestHandler {
public:
    explicit CLeaderboardUploadHandler(int32_t postId) : m_postId(postId) {}
    // Last use of the object; an upload that cannot be started is answered
    // at once as failed.
    void Arm(SteamCallHandle call, uint64_t leaderboard, int32_t score)
    {
        // The fallback result carries the board and the score, so the failure event can still name
        // the board and report the score.
        LeaderboardScoreUploaded_t failed{};
        failed.leaderboard = leaderboard;
        failed.score = score;
        Steam_ArmOrFail(m_result, call, this, &CLeaderboardUploadHandler::OnScoreUploaded, failed);
    }
    void OnScoreUploaded(LeaderboardScoreUploaded_t* result, bool ioFailure)
    {
        // The post id is copied before delete this because the handler's fields are gone after it;
        // the event is posted afterwards.
        int32_t postId = m_postId;
        delete this;
        ::OnScoreUploaded(result, ioFailure, postId);
    }

private:
    int32_t m_postId;
    CCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> m_result;
};

class CLeaderboardDownloadHandler : public CSteamRequestHandler {
public:
    explicit CLeaderboardDownloadHandler(int32_t requestId) : m_requestId(requestId) {}
    // Last use of the object; a download that cannot be started completes
    // at once as failed.
    void Arm(SteamCallHandle call)
    {
        Steam_ArmOrFail(m_result, call, this, &CLeaderboardDownloadHandler::OnScoresDownloaded);
    }
    void OnScoresDownloaded(LeaderboardScoresDownloaded_t* result, bool ioFailure)
    {
        // The request id is copied before delete this, and the block is filled afterwards.
        int32_t id = m_requestId;
        delete this;
        ::OnScoresDownloaded(result, ioFailure, id);
    }

private:
    int32_t m_requestId;
    CCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> m_result;
};

void StartUpload(ISteamUserStats* stats, uint64_t handle, int32_t method, int32_t score, const int32_t* details,
                 int32_t count, int32_t postId)
{
    // The details pointer is passed only when there is at least one detail int.
    SteamCallHandle call = stats->UploadLeaderboardScore(handle, method, score, count > 0 ? details : nullptr, count);
    (new CLeaderboardUploadHandler(postId))->Arm(call, handle, score);
}

void StartDownload(ISteamUserStats* stats, uint64_t handle, int32_t type, int32_t start, int32_t end,
                   int32_t requestId)
{
    SteamCallHandle call = stats->DownloadLeaderboardEntries(handle, type, start, end);
    (new CLeaderboardDownloadHandler(requestId))->Arm(call);
}

void LeaderboardQueue_Send(LeaderboardRequest* r, uint64_t handle)
{
    ISteamUserStats* stats = Steam_UserStats();
    // With no interface nothing is sent; the caller frees the request either way.
    if (!stats) return;
    const char* name = stats->GetLeaderboardName(handle);
    if (!name) name = "";
    if (r->isPost) {
        gMainConsole->Output("Sending queued LB post: %s, %d \n", name, r->score);
        // A queued post keeps the force flag of its upload call.
        int32_t method = r->force ? kLeaderboardUploadForceUpdate : kLeaderboardUploadKeepBest;
        StartUpload(stats, handle, method, r->score, r->details, r->detailsCount, r->postId);
    } else {
        gMainConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, r->pendingId, r->requestType,
                             r->rangeStart, r->rangeEnd);
        StartDownload(stats, handle, r->requestType, r->rangeStart, r->rangeEnd, r->pendingId);
    }
}

void LeaderboardQueue_SendReady()
{
    LeaderboardRequest** link = &g_queue;
    // The walk goes through a pointer to each link, so a request is unlinked without tracking the
    // one before it; requests whose name is still being searched stay where they are.
    while (LeaderboardRequest* r = *link) {
        LeaderboardInfo* e = FindEntry(r->name);
        if (!e || !e->found) {
            link = &r->next;
            continue;
        }
        *link = r->next;  // unlinked before sending: an answer may queue anew
        LeaderboardQueue_Send(r, e->handle);
        FreeRequest(r);
    }
}

void LeaderboardQueue_Drop(const char* name)
{
    LeaderboardRequest** link = &g_queue;
    while (LeaderboardRequest* r = *link) {
        if (!NameMatch(r->name, name)) {
            link = &r->next;
            continue;
        }
        *link = r->next;
        // A dropped get fails its async request, so the script still receives a
        // leaderboard_download event with status -1; a dropped post is freed with no event.
        if (!r->isPost) FailDownload(r->pendingId);
        FreeRequest(r);
    }
}

void OnLeaderboardFindResult(const char* name, LeaderboardFindResult_t* result, bool ioFailure, bool* keepHandler)
{
    *keepHandler = false;
    // The entry is looked up by name again, because the table may have moved or changed since the
    // find started.
    LeaderboardInfo* e = FindEntry(name);
    if (!e) {
        gMainConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", name);
        return;
    }
    if (ioFailure) {
        gMainConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", name);
        *keepHandler = true;
        return;
    }
    if (result->found) {
        gMainConsole->Output("found leaderboard: %s\n", name);
        e->handle = result->leaderboard;
        e->found = true;
        // Every request queued for the name is sent as soon as its handle is known.
        LeaderboardQueue_SendReady();
        return;
    }
    gMainConsole->Output("Failed to find leaderboard \"%s\"\n", name);
    // The queue is dropped and the entry removed, so a later request for this name starts a fresh
    // find; this happens both for a plain find and for a create.
    LeaderboardQueue_Drop(name);
    RemoveEntry(e);
}

// Where a name stands: found (the handle is set), searching, or absent.
enum class LookupState { Found, Searching, Absent };
LookupState Lookup(const char* name, uint64_t* handle)
{
    LeaderboardInfo* e = FindEntry(name);
    if (!e) return LookupState::Absent;
    if (!e->found) return LookupState::Searching;
    *handle = e->handle;
    return LookupState::Found;
}

// Appends the entry and starts its find.
void StartFind(const char* name)
{
    // The entry is appended before Start, because Start can answer at once and the answer needs to
    // find the entry.
    AppendEntry(name);
    (new CLeaderboardFindHandler(name, false, 0, 0))->Start();
}

LeaderboardRequest* PushRequest(const char* name, bool isPost)
{
    auto* r = static_cast<LeaderboardRequest*>(MEM_ALLOC(sizeof(LeaderboardRequest), true));
    NameCopy(r->name, name);
    r->isPost = isPost;
    // Pushed at the head of the queue.
    r->next = g_queue;
    g_queue = r;
    return r;
}

void OnScoresDownloaded(LeaderboardScoresDownloaded_t* result, bool ioFailure, int requestId)
{
    HTTP_REQ_CONTEXT* c = FindPendingRequest(requestId);
    if (!c) {
        Log("ERROR: failed to identify context for leaderboard download result\n");
        return;
    }
    // The request is marked complete with status 1 before the checks, so every path below
    // completes it, with -1 when it fails.
    c->m_state = ASYNC_STATE_COMPLETE;
    c->m_httpStatus = 1;
    LeaderboardDownloadBlock* block = BlockOf(c);
    if (ioFailure || !block) {
        c->m_httpStatus = -1;
        Log("Download leaderboard scores: IO Failure\n");
        return;
    }
    // The entry count is clamped to the range 0 to kLeaderboardMaxEntries, so a larger answer
    // fills only as many entries as the block holds.
    int count = result->entryCount < 0 ? 0 : result->entryCount;
    if (count > kLeaderboardMaxEntries) count = kLeaderboardMaxEntries;
    block->count = count;
    block->handle = result->leaderboard;
    ISteamUserStats* stats = Steam_UserStats();
    const char* name = stats ? stats->GetLeaderboardName(result->leaderboard) : nullptr;
    NameCopy(block->name, name);
    gMainConsole->Output("got scores for lb:%s %d entries\n", block->name, count);
    for (int i = 0; i < count; ++i) {
        LeaderboardEntry_t* entry = &block->entries[i];
        // Each entry is cleared before the read, so with no stats interface it stays zeroed.
        memset(entry, 0, sizeof *entry);
        LeaderboardDownloadDetails* details = &block->details[i];
        if (stats)
            stats->GetDownloadedLeaderboardEntry(result->entries, i, entry, details->values,
                                                 kLeaderboardMaxDetails);
        int n = entry->detailsCount;
        // The detail count is clamped the same way; for example a count above
        // kLeaderboardMaxDetails becomes kLeaderboardMaxDetails and a negative one becomes 0.
        details->count = n < 0 ? 0 : (n > kLeaderboardMaxDetails ? kLeaderboardMaxDetails : n);
    }
}

void OnScoreUploaded(LeaderboardScoreUploaded_t* result, bool ioFailure, int32_t postId)
{
    ISteamUserStats* stats = Steam_UserStats();
    const char* name = stats ? stats->GetLeaderboardName(result->leaderboard) : nullptr;
    if (!name) name = "";
    // success is 1 only when there was no I/O failure and the client reports success; updated can
    // be 1 only then. The event is posted on every path.
    int success = 0, updated = 0;
    if (ioFailure) {
        gMainConsole->Output("IO Error uploading score %d to \"%s\"\n", result->score, name);
    } else if (result->success) {
        updated = result->scoreChanged ? 1 : 0;
        gMainConsole->Output(updated ? "uploaded score %d to lb %s - score was updated\n"
                                     : "uploaded score %d to lb %s - score was not updated\n",
                             result->score, name);
        success = 1;
    } else {
        gMainConsole->Output("Failed to upload score %d to \"%s\"\n", result->score, name);
    }
    int map = DsMap_Create();
    DsMap_AddString(map, "event_type", "leaderboard_upload");
    DsMap_AddString(map, "lb_name", name);
    DsMap_AddReal(map, "success", success);
    DsMap_AddReal(map, "updated", updated);
    DsMap_AddReal(map, "post_id", postId);
    DsMap_AddReal(map, "score", result->score);
    Steam_PostMap(map);
}

double Download(const char* name, int32_t type, int32_t start, int32_t end)
{
    ISteamUserStats* stats = Steam_UserStats();
    ISteamUser* user = Steam_User();
    // -1 with no interface or when not logged on; otherwise the context's id is returned, and its
    // result-to-map function builds the event from the filled block.
    if (!stats || !user) return -1;
    if (!user->BLoggedOn()) {
        Log("Download scores failed: must be logged on\n");
        return -1;
    }
    auto* c = new HTTP_REQ_CONTEXT(nullptr, int(sizeof(LeaderboardDownloadBlock)),
                                   Steam_UserStats_DownloadResultToMap, nullptr, nullptr, false);
    int id = c->m_id;
    uint64_t handle = 0;
    LookupState state = Lookup(name, &handle);
    // With the handle known the download starts now; otherwise the get is queued and a find is
    // started only when none is running for the name.
    if (state == LookupState::Found) {
        StartDownload(stats, handle, type, start, end, id);
        return id;
    }
    LeaderboardRequest* r = PushRequest(name, false);
    r->requestType = type;
    r->rangeStart = start;
    r->rangeEnd = end;
    r->pendingId = id;
    if (state == LookupState::Absent) StartFind(name);
    return id;
}

// Appends one entry of the entries text.
void AppendEntryText(std::string* text, const char* persona, const LeaderboardEntry_t& entry,
                     const LeaderboardDownloadDetails& details)
{
    std::string name;
    // A quote or backslash in the persona name gets a backslash in front; for example a"b becomes
    // a\"b, and other characters are copied as they are.
    for (const char* p = persona ? persona : ""; *p; ++p) {
        if (*p == '"' || *p == '\\') name += '\\';
        name += *p;
    }
    char head[64];
    *text += "{ \"name\":\"";
    *text += name;
    snprintf(head, sizeof head, "\" , \"score\":%d , \"rank\":%d", entry.score, entry.globalRank);
    *text += head;
    if (details.count > 0) {
        // Sized for the base64 text of all detail bytes; for example 256 bytes give 4 * 86 = 344
        // characters plus the terminator.
        char data[4 * ((kLeaderboardMaxDetails * 4 + 2) / 3) + 1];
        // count * 4 bytes are encoded, the full size of the stored ints.
        Base64Encode(details.values, details.count * 4, data);
        *text += ", \"data\":\"";
        *text += data;
        *text += "\"";
    }
    *text += " }";
}

}  // namespace

// --- Statistics operations ------------------------------------------------------------------

void Steam_UserStats_Init()
{
    g_statCallbacks = new UserStatCallbacks();
    // The table starts with room for 64 entries, and both state flags start false.
    g_tableCapacity = kTableStep;
    g_table = static_cast<LeaderboardInfo*>(MEM_ALLOC(size_t(g_tableCapacity) * sizeof(LeaderboardInfo), true));
    g_tableCount = 0;
    g_statsReady = false;
    g_storePending = false;
    // One request: when its answer fails the statistics never become ready.
    if (ISteamUserStats* stats = Steam_UserStats()) stats->RequestCurrentStats();
}

void Steam_UserStats_Update()
{
    ISteamUserStats* stats = Steam_UserStats();
    // Called each step; a store is tried only when a change is waiting and the stats have arrived.
    if (!g_storePending || !g_statsReady || !stats) return;
    Log("StoreStats called\n");
    g_storePending = !stats->StoreStats();  // a refused store is retried next step
}

void Steam_UserStats_Shutdown()
{
    if (g_statCallbacks) {
        g_statCallbacks->m_received.Unregister();
        g_statCallbacks->m_achievementStored.Unregister();
        g_statCallbacks->m_stored.Unregister();
        delete g_statCallbacks;
        g_statCallbacks = nullptr;
    }
    MEM_FREE(g_table);
    g_table = nullptr;
    g_tableCount = g_tableCapacity = 0;
    // Queued requests are freed without posting anything.
    while (LeaderboardRequest* r = g_queue) {
        g_queue = r->next;
        FreeRequest(r);
    }
    g_statsReady = false;
    g_storePending = false;
    g_nextPostId = 1;
}

// Declares stats: returns -1 when there is no stats interface, 0 while the stats have not arrived,
// and otherwise carries on with stats ready.
#define STATS_OR_ANSWER(stats)                 \
    bool missing_ = false;                     \
    ISteamUserStats* stats = ReadyStats(&missing_); \
    if (missing_) return -1;                   \
    if (!stats) return 0;

double Steam_UserStats_SetAchievement(const char* name)
{
    STATS_OR_ANSWER(stats)
    return Changed(stats->SetAchievement(name ? name : ""));
}

double Steam_UserStats_GetAchievement(const char* name)
{
    STATS_OR_ANSWER(stats)
    bool achieved = false;
    // 1 only when the read succeeds and the achievement is set.
    return stats->GetAchievement(name ? name : "", &achieved) && achieved ? 1 : 0;
}

double Steam_UserStats_ClearAchievement(const char* name)
{
    STATS_OR_ANSWER(stats)
    return Changed(stats->ClearAchievement(name ? name : ""));
}

double Steam_UserStats_SetStatInt(const char* name, double value)
{
    STATS_OR_ANSWER(stats)
    return Changed(stats->SetStat(name ? name : "", Steam_WholeInt(value)));
}

double Steam_UserStats_SetStatFloat(const char* name, double value)
{
    STATS_OR_ANSWER(stats)
    return Changed(stats->SetStat(name ? name : "", float(value)));
}

double Steam_UserStats_SetStatAvgRate(const char* name, double count, double duration)
{
    STATS_OR_ANSWER(stats)
    return Changed(stats->UpdateAvgRateStat(name ? name : "", float(count), duration));
}

double Steam_UserStats_GetStatInt(const char* name)
{
    STATS_OR_ANSWER(stats)
    int32_t value = 0;
    // A failed read gives 0, the same as a stat stored as 0.
    return stats->GetStat(name ? name : "", &value) ? value : 0;
}

double Steam_UserStats_GetStatFloat(const char* name)
{
    STATS_OR_ANSWER(stats)
    float value = 0;
    return stats->GetStat(name ? name : "", &value) ? value : 0;
}

// An average-rate stat is read as a float stat.
double Steam_UserStats_GetStatAvgRate(const char* name) { return Steam_UserStats_GetStatFloat(name); }

double Steam_UserStats_ResetAllStats()
{
    bool missing = false;
    ISteamUserStats* stats = ReadyStats(&missing);
    // Unlike the macro, this never returns -1: a missing interface and stats that have not arrived
    // both give 0.
    if (!stats) return 0;
    // false resets only the stats; Steam_UserStats_ResetAllStatsAchievements passes true to clear
    // the achievements too.
    stats->ResetAllStats(false);
    g_storePending = true;
    return 1;
}

double Steam_UserStats_ResetAllStatsAchievements()
{
    bool missing = false;
    ISteamUserStats* stats = ReadyStats(&missing);
    if (!stats) return 0;
    stats->ResetAllStats(true);
    g_storePending = true;
    return 1;
}

double Steam_UserStats_StatsReady() { return g_statsReady ? 1 : 0; }

#undef STATS_OR_ANSWER

// --- Leaderboard operations ----------------------------------------------------------------

double Steam_UserStats_CreateLeaderboard(const char* name, double sortMethod, double displayType)
{
    ISteamUserStats* stats = Steam_UserStats();
    ISteamUser* user = Steam_User();
    if (!stats || !user) return -1;
    if (!user->BLoggedOn()) {
        Log("Create leaderboard failed: must be logged on\n");
        // Here not being logged on gives 0, while upload and download give -1.
        return 0;
    }
    LeaderboardInfo* e = FindEntry(name);
    // A board that is already found, or has a create outstanding, returns 1 without a new request;
    // an entry searched only by a plain find gets a create find started next to it.
    if (e && (e->found || e->createRequested)) return 1;
    if (!e) e = AppendEntry(name);
    e->createRequested = true;
    (new CLeaderboardFindHandler(name, true, Steam_WholeInt(sortMethod), Steam_WholeInt(displayType)))->Start();
    return 1;
}

double Steam_UserStats_UploadScore(const char* name, double score, int bufferIndex, bool force)
{
    ISteamUserStats* stats = Steam_UserStats();
    ISteamUser* user = Steam_User();
    if (!stats || !user) return -1;
    if (!user->BLoggedOn()) {
        Log("Upload score failed: must be logged on\n");
        return -1;
    }
    int32_t details[kLeaderboardMaxDetails] = {};
    int32_t detailsCount = 0;
    if (bufferIndex >= 0) {
        IBuffer* buffer = Buffer_Get(bufferIndex);
        if (!buffer) {
            gMainConsole->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        } else {
            // The bytes uploaded are those up to the buffer's position, no more than its size, cut
            // to the size of details.
            int32_t n = buffer->m_Position;
            if (n > buffer->m_Size) n = buffer->m_Size;
            if (n > int32_t(sizeof details)) {
                gMainConsole->Output(
                    "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n",
                    n);
                n = int32_t(sizeof details);
            }
            if (n > 0 && buffer->m_pData) {
                memcpy(details, buffer->m_pData, size_t(n));
                // The byte count is rounded up to whole ints; for example 10 bytes give 3 ints,
                // the last one ending in two zero bytes from the initialised array.
                detailsCount = (n + 3) / 4;
            }
        }
    }
    int32_t whole = Steam_WholeInt(score);
    int32_t postId = g_nextPostId++;
    uint64_t handle = 0;
    LookupState state = Lookup(name, &handle);
    if (state == LookupState::Found) {
        StartUpload(stats, handle, force ? kLeaderboardUploadForceUpdate : kLeaderboardUploadKeepBest, whole, details,
                    detailsCount, postId);
        // Returns the post id that the later leaderboard_upload event will carry as post_id.
        return postId;
    }
    LeaderboardRequest* r = PushRequest(name, true);
    r->score = whole;
    r->postId = postId;
    r->force = force;
    if (detailsCount > 0) {
        // The details are copied because the local array ends with this call while the request
        // waits in the queue.
        r->details = static_cast<int32_t*>(MEM_ALLOC(size_t(detailsCount) * 4, false));
        memcpy(r->details, details, size_t(detailsCount) * 4);
        r->detailsCount = detailsCount;
    }
    // The find starts after the request is queued, so that a find that
    // cannot be started drops it as one that found nothing does.
    if (state == LookupState::Absent) StartFind(name);
    return postId;
}

double Steam_UserStats_DownloadScores(const char* name, double rangeStart, double rangeEnd)
{
    return Download(name, kLeaderboardDownloadGlobal, Steam_WholeInt(rangeStart), Steam_WholeInt(rangeEnd));
}

double Steam_UserStats_DownloadScoresAroundUser(const char* name, double rangeStart, double rangeEnd)
{
    return Download(name, kLeaderboardDownloadAroundUser, Steam_WholeInt(rangeStart), Steam_WholeInt(rangeEnd));
}

double Steam_UserStats_DownloadFriendsScores(const char* name)
{
    // A friends download uses 0 for both ends of the range.
    return Download(name, kLeaderboardDownloadFriends, 0, 0);
}

int Steam_UserStats_DownloadResultToMap(HTTP_REQ_CONTEXT* context, void*, int* mapId)
{
    int map = DsMap_Create();
    *mapId = map;
    DsMap_AddString(map, "event_type", "leaderboard_download");
    DsMap_AddReal(map, "id", context->m_id);
    LeaderboardDownloadBlock* block = BlockOf(context);
    // A failed map stores the number 0, not text, for lb_name and entries.
    if (context->m_httpStatus < 0 || !block) {
        DsMap_AddReal(map, "status", -1);
        DsMap_AddReal(map, "lb_name", 0);
        DsMap_AddReal(map, "num_entries", 0);
        DsMap_AddReal(map, "entries", 0);
        return kSteamAsyncEvent;
    }
    // The count is clamped again and the name given a terminator, so the block is never read past
    // its arrays.
    int count = block->count < 0 ? 0 : (block->count > kLeaderboardMaxEntries ? kLeaderboardMaxEntries : block->count);
    block->name[kNameSize - 1] = '\0';
    ISteamFriends* friends = Steam_Friends();
    // Builds text of the form {"entries": [ { "name":..., "score":..., "rank":..., "data":... },
    // ... ]}, where data appears only for entries that have details.
    std::string text = "{\n\"entries\": [\n";
    for (int i = 0; i < count; ++i) {
        const LeaderboardEntry_t& entry = block->entries[i];
        // With no friends interface every name is the empty string.
        const char* persona = friends ? friends->GetFriendPersonaName(entry.steamIdUser) : "";
        AppendEntryText(&text, persona, entry, block->details[i]);
        // A comma follows every entry except the last.
        text += i + 1 < count ? ",\n" : "\n";
    }
    text += "]}";
    DsMap_AddReal(map, "status", 0);
    DsMap_AddString(map, "lb_name", block->name);
    DsMap_AddReal(map, "num_entries", count);
    DsMap_AddString(map, "entries", text.c_str());
    return kSteamAsyncEvent;
}
