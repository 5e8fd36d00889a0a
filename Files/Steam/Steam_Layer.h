#pragma once
// The inside of the Steam layer: the interface table, the services that the
// steam_ built-ins call, and what the services share.
//
// Every operation below is called only while Steam runs.  An operation
// whose interface slot is empty (the client did not have that interface)
// answers as its built-in does when Steam is not running (-1, a null text,
// the 64-bit -1 or 0), unless it has an answer of its own for that case
// (named at the operation).  A missing entry point, client or interface is
// never called.

#include <cstdint>

#include "Files/Steam/Steam_Client.h"

class HTTP_REQ_CONTEXT;

// --- The interface table ------------------------------------------------------------

struct SteamInterfaceTable {
    ISteamUser* user;
    ISteamFriends* friends;
    ISteamUtils* utils;
    ISteamMatchmaking* matchmaking;
    ISteamUserStats* userStats;
    ISteamApps* apps;
    ISteamMatchmakingServers* matchmakingServers;
    ISteamNetworking* networking;
    ISteamRemoteStorage* remoteStorage;
    ISteamScreenshots* screenshots;
    ISteamHTTP* http;
    ISteamUnifiedMessages* unifiedMessages;
    ISteamController* controller;
    ISteamUGC* ugc;
    ISteamAppList* appList;
    ISteamMusic* music;
    ISteamMusicRemote* musicRemote;
    ISteamHTMLSurface* htmlSurface;
    ISteamInventory* inventory;
    ISteamVideo* video;
};
constexpr int kSteamInterfaceCount = 20;

// Null until start-up got as far as the client; then every slot the client
// answered, in request order up to the first it did not.
extern SteamInterfaceTable* SteamInterfaces;

// The slot of one interface, or null (no table or an empty slot).
inline ISteamUser* Steam_User() { return SteamInterfaces ? SteamInterfaces->user : nullptr; }
inline ISteamFriends* Steam_Friends() { return SteamInterfaces ? SteamInterfaces->friends : nullptr; }
inline ISteamUtils* Steam_Utils() { return SteamInterfaces ? SteamInterfaces->utils : nullptr; }
inline ISteamUserStats* Steam_UserStats() { return SteamInterfaces ? SteamInterfaces->userStats : nullptr; }
inline ISteamApps* Steam_Apps() { return SteamInterfaces ? SteamInterfaces->apps : nullptr; }
inline ISteamRemoteStorage* Steam_RemoteStorage()
{
    return SteamInterfaces ? SteamInterfaces->remoteStorage : nullptr;
}
inline ISteamScreenshots* Steam_Screenshots() { return SteamInterfaces ? SteamInterfaces->screenshots : nullptr; }
inline ISteamUGC* Steam_UGC() { return SteamInterfaces ? SteamInterfaces->ugc : nullptr; }

// --- Library ------------------------------------------------------------------------

// Opens the library (beside the executable, then in the game data file's
// folder when that is known) and resolves the entry points.
bool LoadSteamLib();
// The entry point of that name, or null (with a log line).
void* SteamLib_GetProc(const char* name);
void SteamLib_ResolveEntryPoints();
// Fills the table in request order; false when the client or an interface
// is missing (the slots from that one on stay empty).
bool Steam_GetInterfaces(SteamInterfaceTable* table);
// Prints a client warning as it is.
void Steam_WarningHook(int severity, const char* text);

// The app id the client reports (Utils slot); false when it cannot be asked.
bool Steam_ClientAppId(uint32_t* appId);

// --- Shared helpers ---------------------------------------------------------------

// Subtype of the Steam asynchronous event.
constexpr int kSteamAsyncEvent = 69;
// Queues a complete result map as the Steam asynchronous event.
void Steam_PostMap(int mapId);

// A handler object of one asynchronous request: it deletes itself after its
// answer.  Handlers still waiting when Steam stops are deleted by
// Steam_Shutdown (their registrations dropped).
class CSteamRequestHandler {
public:
    CSteamRequestHandler();
    virtual ~CSteamRequestHandler();
    CSteamRequestHandler(const CSteamRequestHandler&) = delete;
    CSteamRequestHandler& operator=(const CSteamRequestHandler&) = delete;
    static void DeleteAll();
    static int LiveCount();

private:
    CSteamRequestHandler* m_pPrev = nullptr;
    CSteamRequestHandler* m_pNext = nullptr;
};

// Arms a call result for the call, or, when the client started nothing
// (call handle 0), runs the handler at once with `failed` as an I/O failure,
// so that the request ends instead of waiting for an answer that never
// comes.  The handler may delete its object: the caller must not use it
// afterwards.
template <class Target, class Param>
void Steam_ArmOrFail(CCallResult<Target, Param>& result, SteamCallHandle call, Target* target,
                     void (Target::*handler)(Param*, bool), Param failed = Param{})
{
    if (call == kSteamNoCall) {
        (target->*handler)(&failed, true);
        return;
    }
    result.Set(call, target, handler);
}

// A number of a script truncated to a signed 32-bit integer (NaN and values
// out of range give 0), and its low 32 bits as an unsigned one.
inline int32_t Steam_WholeInt(double v) { return v == v && v > -2147483649.0 && v < 2147483648.0 ? int32_t(v) : 0; }
inline uint32_t Steam_WholeUint(double v)
{
    return v == v && v > -9.2e18 && v < 9.2e18 ? uint32_t(int64_t(v)) : 0;
}

// A path of a game file: the save area's when the file exists there, else
// the bundle's when it exists there; false when neither.
bool Steam_ResolveLocalFile(const char* name, char* path, int pathSize);

// --- User, app and friends --------------------------------------------------------------

double Steam_User_IsLoggedOn();
int64_t Steam_User_GetSteamId();
double Steam_User_GetAccountId();
double Steam_GetAppId();
const char* Steam_Apps_GetCurrentGameLanguage();
const char* Steam_Apps_GetAvailableGameLanguages();

// Index 0 to 5 of "Friends", "Community", "Players", "Settings",
// "OfficialGameGroup", "Achievements"; anything else, or no Friends slot, 0.
double Steam_Friends_ActivateOverlay(int index);
double Steam_Friends_ActivateOverlayBrowser(const char* url);
double Steam_Friends_ActivateOverlayUser(const char* dialog, int64_t steamId);
double Steam_Friends_ActivateOverlayStore(double appId);
double Steam_Friends_IsOverlayEnabled();    // no Utils slot: 0
double Steam_Friends_IsOverlayActivated();  // no callbacks object: 0
const char* Steam_Friends_GetPersonaName();  // no Friends slot: "Unknown"
// The request id; the name comes as a "user_persona_name" map when it is at
// hand.
double Steam_Friends_GetUserPersonaName(int64_t steamId);

void Steam_Friends_Init();
void Steam_Friends_Shutdown();

// --- Screenshots ----------------------------------------------------------------------

double Steam_Screenshots_IsScreenshotRequested();
double Steam_Screenshots_SendScreenshot(const char* name, double width, double height);
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();

// --- Cloud files and workshop publishing ------------------------------------------------

double Steam_RemoteStorage_IsCloudEnabledForApp();
double Steam_RemoteStorage_IsCloudEnabledForAccount();
double Steam_RemoteStorage_FilePersisted(const char* name);
double Steam_RemoteStorage_GetQuotaTotal();
double Steam_RemoteStorage_GetQuotaFree();
double Steam_RemoteStorage_FileWrite(const char* name, const char* data, double length);
double Steam_RemoteStorage_FileWriteFile(const char* name, const char* localName);
// A new memory-manager block holding the file and a NUL, or null.
char* Steam_RemoteStorage_FileRead(const char* name);
double Steam_RemoteStorage_FileDelete(const char* name);
double Steam_RemoteStorage_FileExists(const char* name);
double Steam_RemoteStorage_FileSize(const char* name);
double Steam_RemoteStorage_FileShare(const char* name);
double Steam_RemoteStorage_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                               const char* description);
bool Steam_RemoteStorage_PublishInProgress();
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();

// --- Statistics, achievements and leaderboards ------------------------------------------

double Steam_UserStats_SetAchievement(const char* name);
double Steam_UserStats_GetAchievement(const char* name);
double Steam_UserStats_ClearAchievement(const char* name);
double Steam_UserStats_SetStatInt(const char* name, double value);
double Steam_UserStats_SetStatFloat(const char* name, double value);
double Steam_UserStats_SetStatAvgRate(const char* name, double count, double duration);
double Steam_UserStats_GetStatInt(const char* name);
double Steam_UserStats_GetStatFloat(const char* name);
double Steam_UserStats_GetStatAvgRate(const char* name);
double Steam_UserStats_ResetAllStats();
double Steam_UserStats_ResetAllStatsAchievements();
double Steam_UserStats_StatsReady();

double Steam_UserStats_CreateLeaderboard(const char* name, double sortMethod, double displayType);
// The post id, or -1 when not logged on.
double Steam_UserStats_UploadScore(const char* name, double score, int bufferIndex, bool force);
// The request id, or -1 when not logged on.
double Steam_UserStats_DownloadScores(const char* name, double rangeStart, double rangeEnd);
double Steam_UserStats_DownloadScoresAroundUser(const char* name, double rangeStart, double rangeEnd);
double Steam_UserStats_DownloadFriendsScores(const char* name);
// The result callback of a download's pending request: the
// "leaderboard_download" map and subtype 69.
int Steam_UserStats_DownloadResultToMap(HTTP_REQ_CONTEXT* context, void* userData, int* mapId);

void Steam_UserStats_Init();
void Steam_UserStats_Update();
void Steam_UserStats_Shutdown();

// The download buffer of a leaderboard request: 28940 bytes, 4-byte packed.
constexpr int kLeaderboardMaxEntries = 100;
constexpr int kLeaderboardMaxDetails = 64;
#pragma pack(push, 4)
struct LeaderboardDownloadDetails {
    int32_t count;
    int32_t values[kLeaderboardMaxDetails];
};
struct LeaderboardDownloadBlock {
    uint64_t handle;
    char name[128];
    int32_t count;
    LeaderboardEntry_t entries[kLeaderboardMaxEntries];
    LeaderboardDownloadDetails details[kLeaderboardMaxEntries];
};
#pragma pack(pop)
static_assert(sizeof(LeaderboardDownloadBlock) == 28940, "the download block is 28940 bytes");

// --- Workshop -------------------------------------------------------------------------

double Steam_UGC_Download(int64_t ugcHandle, const char* destination);
double Steam_UGC_CreateItem(double consumerAppId, double fileType);
int64_t Steam_UGC_StartItemUpdate(double appId, int64_t publishedFileId);
double Steam_UGC_SetItemTitle(int64_t update, const char* title);
double Steam_UGC_SetItemDescription(int64_t update, const char* description);
double Steam_UGC_SetItemVisibility(int64_t update, double visibility);
double Steam_UGC_SetItemTags(int64_t update, const char** tags, int count);
double Steam_UGC_SetItemContent(int64_t update, const char* folder);
double Steam_UGC_SetItemPreview(int64_t update, const char* file);
double Steam_UGC_SubmitItemUpdate(int64_t update, const char* changeNote);
double Steam_UGC_GetItemUpdateProgress(int64_t update, int mapId);
double Steam_UGC_SubscribeItem(int64_t publishedFileId);
double Steam_UGC_UnsubscribeItem(int64_t publishedFileId);
double Steam_UGC_GetNumSubscribedItems();
double Steam_UGC_GetSubscribedItems(int listId);
double Steam_UGC_GetItemInstallInfo(int64_t publishedFileId, int mapId);
double Steam_UGC_GetItemUpdateInfo(int64_t publishedFileId, int mapId);
double Steam_UGC_RequestItemDetails(int64_t publishedFileId, double maxAgeSeconds);
int64_t Steam_UGC_CreateQueryUser(double listType, double matchingType, double sortOrder, double page);
int64_t Steam_UGC_CreateQueryUserEx(double listType, double matchingType, double sortOrder, double page,
                                    double accountId, double creatorAppId, double consumerAppId);
int64_t Steam_UGC_CreateQueryAll(double queryType, double matchingType, double page);
int64_t Steam_UGC_CreateQueryAllEx(double queryType, double matchingType, double page, double creatorAppId,
                                   double consumerAppId);
double Steam_UGC_QuerySetCloudFilenameFilter(int64_t query, const char* name);
double Steam_UGC_QuerySetMatchAnyTag(int64_t query, double flag);
double Steam_UGC_QuerySetSearchText(int64_t query, const char* text);
double Steam_UGC_QuerySetRankedByTrendDays(int64_t query, double days);
double Steam_UGC_QueryAddRequiredTag(int64_t query, const char* tag);
double Steam_UGC_QueryAddExcludedTag(int64_t query, const char* tag);
double Steam_UGC_QuerySetReturnLongDescription(int64_t query, double flag);
double Steam_UGC_QuerySetReturnTotalOnly(int64_t query, double flag);
double Steam_UGC_QuerySetAllowCachedResponse(int64_t query, double maxAgeSeconds);
double Steam_UGC_SendQuery(int64_t query);

// Adds the 27 item keys of one item to a map.
void Steam_UGC_AddItemDetails(int mapId, const SteamUGCDetails_t* details);
// Puts an installed item's folder on the file whitelist (its directory for
// a legacy item) unless a prefix entry already covers it.
void Steam_UGC_WhitelistInstalledItem(uint64_t publishedFileId);

void Steam_UGC_Init();
void Steam_UGC_Shutdown();
