#pragma once
// What the runner expects of the Steam client library ("libsteam_api.so",
// opened at run time): its eleven entry points, the client object with its
// interface getters, the interface classes with the methods the Steam layer
// calls, the callback and call-result ids with their result structures, and
// the handler classes through which answers come back.
//
// Both sides are built from this one header: the runner (Files/Steam), which
// resolves the entry points by name and never links the library, and the
// test library of our own that stands in for the client (tests/steam_api).
//
// Answers arrive only inside SteamAPI_RunCallbacks, on the calling thread:
// a callback goes to every handler registered for its id, a call result to
// the one handler registered for its call handle.  Call handle 0 means that
// no call was started.

#include <cstddef>
#include <cstdint>

// --- Handles and ids ----------------------------------------------------------------

typedef int32_t HSteamUser;
typedef int32_t HSteamPipe;
// An asynchronous call of the client; 0: no call was started.
typedef uint64_t SteamCallHandle;
constexpr SteamCallHandle kSteamNoCall = 0;

// --- Handler classes --------------------------------------------------------------

class CCallbackBase;

// Registration of handler objects.  Each program that uses CCallback or
// CCallResult defines these four (the runner forwards them to the resolved
// entry points and skips a missing one).
void SteamHandler_RegisterCallback(CCallbackBase* handler, int callbackId);
void SteamHandler_UnregisterCallback(CCallbackBase* handler);
void SteamHandler_RegisterCallResult(CCallbackBase* handler, SteamCallHandle call);
void SteamHandler_UnregisterCallResult(CCallbackBase* handler, SteamCallHandle call);

// A receiver of answers: the library runs it with the answer's bytes.
class CCallbackBase {
public:
    // Bits of m_flags, kept by the library while the handler is registered.
    static constexpr uint8_t kRegistered = 1;

    CCallbackBase() = default;
    virtual ~CCallbackBase() = default;
    CCallbackBase(const CCallbackBase&) = delete;
    CCallbackBase& operator=(const CCallbackBase&) = delete;

    // A callback's answer.
    virtual void Run(void* param) = 0;
    // A call result's answer: the I/O-failure flag and the call it answers.
    virtual void Run(void* param, bool ioFailure, SteamCallHandle call) = 0;
    // Bytes of the result structure the handler expects.
    virtual int GetCallbackSizeBytes() = 0;

    uint8_t m_flags = 0;
    int m_callbackId = 0;
};

// The size slot for a result structure of `Size` bytes.
template <int Size>
class CCallbackImpl : public CCallbackBase {
public:
    int GetCallbackSizeBytes() override { return Size; }
};

// A callback member: registered on construction for Param's id, runs
// (target->*func)(param) for every answer of that id, unregistered on
// destruction (or earlier with Unregister).
template <class Target, class Param>
class CCallback : public CCallbackImpl<int(sizeof(Param))> {
public:
    typedef void (Target::*Func)(Param*);

    CCallback(Target* target, Func func) : m_target(target), m_func(func) { Register(); }
    ~CCallback() override { Unregister(); }

    void Register()
    {
        if (this->m_flags & CCallbackBase::kRegistered) return;
        this->m_callbackId = Param::kCallbackId;
        SteamHandler_RegisterCallback(this, Param::kCallbackId);
    }
    void Unregister()
    {
        if (this->m_flags & CCallbackBase::kRegistered) SteamHandler_UnregisterCallback(this);
    }
    bool IsRegistered() const { return (this->m_flags & CCallbackBase::kRegistered) != 0; }

    void Run(void* param) override { (m_target->*m_func)(static_cast<Param*>(param)); }
    void Run(void* param, bool, SteamCallHandle) override { (m_target->*m_func)(static_cast<Param*>(param)); }

private:
    Target* m_target;
    Func m_func;
};

// A call result member: Set arms it for one call handle (a handle of 0 is
// not registered: IsActive then stays false); the answer runs
// (target->*func)(param, ioFailure) once.  Cancel (or destruction) drops a
// registration still left.
template <class Target, class Param>
class CCallResult : public CCallbackImpl<int(sizeof(Param))> {
public:
    typedef void (Target::*Func)(Param*, bool);

    CCallResult() { this->m_callbackId = Param::kCallbackId; }
    ~CCallResult() override { Cancel(); }

    void Set(SteamCallHandle call, Target* target, Func func)
    {
        Cancel();
        m_target = target;
        m_func = func;
        m_call = call;
        if (call != kSteamNoCall) SteamHandler_RegisterCallResult(this, call);
    }
    void Cancel()
    {
        if (m_call != kSteamNoCall) SteamHandler_UnregisterCallResult(this, m_call);
        m_call = kSteamNoCall;
    }
    bool IsActive() const { return m_call != kSteamNoCall; }
    SteamCallHandle Call() const { return m_call; }

    void Run(void* param) override { Run(param, false, m_call); }
    void Run(void* param, bool ioFailure, SteamCallHandle call) override
    {
        if (call != m_call || m_call == kSteamNoCall) return;
        m_call = kSteamNoCall;  // answered: the library has dropped the registration
        (m_target->*m_func)(static_cast<Param*>(param), ioFailure);
    }

private:
    SteamCallHandle m_call = kSteamNoCall;
    Target* m_target = nullptr;
    Func m_func = nullptr;
};

// --- Result codes and enumerations ------------------------------------------------

constexpr int32_t kSteamResultOK = 1;
constexpr int32_t kSteamResultInvalidParam = 8;  // "some failed to validate" for a stats store

constexpr int32_t kLeaderboardUploadKeepBest = 1;
constexpr int32_t kLeaderboardUploadForceUpdate = 2;
constexpr int32_t kLeaderboardDownloadGlobal = 0;
constexpr int32_t kLeaderboardDownloadAroundUser = 1;
constexpr int32_t kLeaderboardDownloadFriends = 2;

// Item state bits of ISteamUGC::GetItemState.
constexpr uint32_t kItemStateLegacy = 2;
constexpr uint32_t kItemStateInstalled = 4;
constexpr uint32_t kItemStateNeedsUpdate = 8;
constexpr uint32_t kItemStateDownloading = 16;
constexpr uint32_t kItemStateDownloadPending = 32;

// Every platform, for ISteamRemoteStorage::SetSyncPlatforms.
constexpr uint32_t kSteamAllPlatforms = 0xFFFFFFFFu;

// A list of texts handed to the client (tags).
struct SteamStringArray {
    const char** texts;
    int32_t count;
};

// --- Callback structures (answers to everyone registered for the id) -----------

struct GameOverlayActivated_t {
    static constexpr int kCallbackId = 331;
    uint8_t active;  // non-zero: the overlay opened
};
struct ScreenshotRequested_t {
    static constexpr int kCallbackId = 2302;
    uint8_t unused;
};
struct RemoteStoragePublishedFileSubscribed_t {
    static constexpr int kCallbackId = 1321;
    uint64_t publishedFileId;
    uint32_t appId;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
    static constexpr int kCallbackId = 1322;
    uint64_t publishedFileId;
    uint32_t appId;
};
struct ItemInstalled_t {
    static constexpr int kCallbackId = 3405;
    uint32_t appId;
    uint64_t publishedFileId;
};
struct UserStatsReceived_t {
    static constexpr int kCallbackId = 1101;
    uint64_t gameId;
    int32_t result;
    uint64_t steamIdUser;
};
struct UserStatsStored_t {
    static constexpr int kCallbackId = 1102;
    uint64_t gameId;
    int32_t result;
};
struct UserAchievementStored_t {
    static constexpr int kCallbackId = 1103;
    uint64_t gameId;
    uint8_t groupAchievement;
    char achievementName[128];
    uint32_t currentProgress;
    uint32_t maxProgress;
};

// --- Call-result structures (the answer of one call) -----------------------------

struct RemoteStorageFileShareResult_t {
    static constexpr int kCallbackId = 1307;
    int32_t result;
    uint64_t fileHandle;
    char fileName[260];
};
struct RemoteStoragePublishFileResult_t {
    static constexpr int kCallbackId = 1309;
    int32_t result;
    uint64_t publishedFileId;
    uint8_t legalAgreementRequired;
};
struct RemoteStorageSubscribePublishedFileResult_t {
    static constexpr int kCallbackId = 1313;
    int32_t result;
    uint64_t publishedFileId;
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
    static constexpr int kCallbackId = 1315;
    int32_t result;
    uint64_t publishedFileId;
};
struct RemoteStorageDownloadUGCResult_t {
    static constexpr int kCallbackId = 1317;
    int32_t result;
    uint64_t fileHandle;
    uint32_t appId;
    int32_t sizeInBytes;
    char fileName[260];
    uint64_t steamIdOwner;
};
struct LeaderboardFindResult_t {
    static constexpr int kCallbackId = 1104;
    uint64_t leaderboard;
    uint8_t found;
};
struct LeaderboardScoresDownloaded_t {
    static constexpr int kCallbackId = 1105;
    uint64_t leaderboard;
    uint64_t entries;  // handle for GetDownloadedLeaderboardEntry
    int32_t entryCount;
};
struct LeaderboardScoreUploaded_t {
    static constexpr int kCallbackId = 1106;
    uint8_t success;
    uint64_t leaderboard;
    int32_t score;
    uint8_t scoreChanged;
    int32_t globalRankNew;
    int32_t globalRankPrevious;
};

// One workshop item as the client describes it.
struct SteamUGCDetails_t {
    uint64_t publishedFileId;
    int32_t result;
    int32_t fileType;
    uint32_t creatorAppId;
    uint32_t consumerAppId;
    char title[129];
    char description[8000];
    uint64_t steamIdOwner;
    uint32_t timeCreated;
    uint32_t timeUpdated;
    uint32_t timeAddedToUserList;
    int32_t visibility;
    uint8_t banned;
    uint8_t acceptedForUse;
    uint8_t tagsTruncated;
    char tags[1025];
    uint64_t fileHandle;
    uint64_t previewFileHandle;
    char fileName[260];
    int32_t fileSize;
    int32_t previewFileSize;
    char url[256];
    uint32_t votesUp;
    uint32_t votesDown;
    float score;
    uint32_t numChildren;
};

struct SteamUGCQueryCompleted_t {
    static constexpr int kCallbackId = 3401;
    uint64_t queryHandle;
    int32_t result;
    uint32_t numResultsReturned;
    uint32_t totalMatchingResults;
    uint8_t cachedData;
};
struct SteamUGCRequestUGCDetailsResult_t {
    static constexpr int kCallbackId = 3402;
    SteamUGCDetails_t details;
    uint8_t cachedData;
};
struct CreateItemResult_t {
    static constexpr int kCallbackId = 3403;
    int32_t result;
    uint64_t publishedFileId;
    uint8_t legalAgreementRequired;
};
struct SubmitItemUpdateResult_t {
    static constexpr int kCallbackId = 3404;
    int32_t result;
    uint8_t legalAgreementRequired;
};

// One downloaded leaderboard entry.  Packed to 4-byte alignment (28 bytes):
// the runner's download block holds 100 of them back to back.
#pragma pack(push, 4)
struct LeaderboardEntry_t {
    uint64_t steamIdUser;
    int32_t globalRank;
    int32_t score;
    int32_t detailsCount;
    uint64_t ugcHandle;
};
#pragma pack(pop)
static_assert(sizeof(LeaderboardEntry_t) == 28, "a leaderboard entry is 28 bytes");

// --- Interfaces -------------------------------------------------------------------

class ISteamUser {
public:
    virtual bool BLoggedOn() = 0;
    virtual uint64_t GetSteamID() = 0;
};

class ISteamFriends {
public:
    virtual const char* GetPersonaName() = 0;
    virtual const char* GetFriendPersonaName(uint64_t steamId) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t steamId) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(uint32_t appId, int32_t flag) = 0;
    // True while the client is still fetching; false: the name is at hand.
    virtual bool RequestUserInformation(uint64_t steamId, bool nameOnly) = 0;
};

class ISteamUtils {
public:
    virtual uint32_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;
};

class ISteamApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() = 0;
};

class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool StoreStats() = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;

    virtual SteamCallHandle FindLeaderboard(const char* name) = 0;
    virtual SteamCallHandle FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    virtual const char* GetLeaderboardName(uint64_t leaderboard) = 0;
    virtual SteamCallHandle UploadLeaderboardScore(uint64_t leaderboard, int32_t method, int32_t score,
                                                   const int32_t* details, int32_t detailsCount) = 0;
    virtual SteamCallHandle DownloadLeaderboardEntries(uint64_t leaderboard, int32_t requestType, int32_t rangeStart,
                                                       int32_t rangeEnd) = 0;
    virtual bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry_t* entry,
                                               int32_t* details, int32_t detailsMax) = 0;
};

class ISteamRemoteStorage {
public:
    virtual bool IsCloudEnabledForApp() = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileWrite(const char* name, const void* data, int32_t length) = 0;
    virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
    virtual int32_t FileRead(const char* name, void* data, int32_t capacity) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual SteamCallHandle FileShare(const char* name) = 0;
    virtual SteamCallHandle PublishWorkshopFile(const char* file, const char* preview, uint32_t appId,
                                                const char* title, const char* description, int32_t visibility,
                                                const SteamStringArray* tags, int32_t fileType) = 0;
    virtual SteamCallHandle UGCDownloadToLocation(uint64_t ugcHandle, const char* location, uint32_t priority) = 0;
};

class ISteamScreenshots {
public:
    virtual uint32_t AddScreenshotToLibrary(const char* path, const char* thumbnail, int32_t width,
                                            int32_t height) = 0;
    virtual void HookScreenshots(bool hook) = 0;
};

class ISteamUGC {
public:
    virtual SteamCallHandle CreateItem(uint32_t consumerAppId, int32_t fileType) = 0;
    virtual uint64_t StartItemUpdate(uint32_t appId, uint64_t publishedFileId) = 0;
    virtual bool SetItemTitle(uint64_t update, const char* title) = 0;
    virtual bool SetItemDescription(uint64_t update, const char* description) = 0;
    virtual bool SetItemVisibility(uint64_t update, int32_t visibility) = 0;
    virtual bool SetItemTags(uint64_t update, const SteamStringArray* tags) = 0;
    virtual bool SetItemContent(uint64_t update, const char* folder) = 0;
    virtual bool SetItemPreview(uint64_t update, const char* file) = 0;
    virtual SteamCallHandle SubmitItemUpdate(uint64_t update, const char* changeNote) = 0;
    // The status code (0 to 5); the two counts in bytes.
    virtual int32_t GetItemUpdateProgress(uint64_t update, uint64_t* processed, uint64_t* total) = 0;
    virtual SteamCallHandle SubscribeItem(uint64_t publishedFileId) = 0;
    virtual SteamCallHandle UnsubscribeItem(uint64_t publishedFileId) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    virtual uint32_t GetSubscribedItems(uint64_t* ids, uint32_t capacity) = 0;
    virtual uint32_t GetItemState(uint64_t publishedFileId) = 0;
    virtual bool GetItemInstallInfo(uint64_t publishedFileId, uint64_t* sizeOnDisk, char* folder,
                                    uint32_t folderSize, uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(uint64_t publishedFileId, uint64_t* downloaded, uint64_t* total) = 0;
    virtual SteamCallHandle RequestUGCDetails(uint64_t publishedFileId, uint32_t maxAgeSeconds) = 0;

    virtual uint64_t CreateQueryUserUGCRequest(uint32_t accountId, int32_t listType, int32_t matchingType,
                                               int32_t sortOrder, uint32_t creatorAppId, uint32_t consumerAppId,
                                               uint32_t page) = 0;
    virtual uint64_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matchingType, uint32_t creatorAppId,
                                              uint32_t consumerAppId, uint32_t page) = 0;
    virtual bool SetCloudFileNameFilter(uint64_t query, const char* name) = 0;
    virtual bool SetMatchAnyTag(uint64_t query, bool matchAny) = 0;
    virtual bool SetSearchText(uint64_t query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(uint64_t query, uint32_t days) = 0;
    virtual bool AddRequiredTag(uint64_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(uint64_t query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(uint64_t query, bool on) = 0;
    virtual bool SetReturnTotalOnly(uint64_t query, bool on) = 0;
    virtual bool SetAllowCachedResponse(uint64_t query, uint32_t maxAgeSeconds) = 0;
    virtual SteamCallHandle SendQueryUGCRequest(uint64_t query) = 0;
    virtual bool GetQueryUGCResult(uint64_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
    virtual bool ReleaseQueryUGCRequest(uint64_t query) = 0;
};

// Interfaces the runner fetches and never calls.
class ISteamMatchmaking;
class ISteamMatchmakingServers;
class ISteamNetworking;
class ISteamHTTP;
class ISteamUnifiedMessages;
class ISteamController;
class ISteamAppList;
class ISteamMusic;
class ISteamMusicRemote;
class ISteamHTMLSurface;
class ISteamInventory;
class ISteamVideo;

// Receives the client's warnings: a severity and a text.
typedef void (*SteamWarningHook)(int severity, const char* text);

// The client object: one getter per interface (null when the client does
// not have that version) and the warning hook.
class ISteamClient {
public:
    virtual ISteamUser* GetISteamUser(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamFriends* GetISteamFriends(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUtils* GetISteamUtils(HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMatchmaking* GetISteamMatchmaking(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMatchmakingServers* GetISteamMatchmakingServers(HSteamUser user, HSteamPipe pipe,
                                                                  const char* version) = 0;
    virtual ISteamUserStats* GetISteamUserStats(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamApps* GetISteamApps(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamNetworking* GetISteamNetworking(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamScreenshots* GetISteamScreenshots(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamHTTP* GetISteamHTTP(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUnifiedMessages* GetISteamUnifiedMessages(HSteamUser user, HSteamPipe pipe,
                                                            const char* version) = 0;
    virtual ISteamController* GetISteamController(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUGC* GetISteamUGC(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamAppList* GetISteamAppList(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMusic* GetISteamMusic(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMusicRemote* GetISteamMusicRemote(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamHTMLSurface* GetISteamHTMLSurface(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamInventory* GetISteamInventory(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamVideo* GetISteamVideo(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void SetWarningMessageHook(SteamWarningHook hook) = 0;
};

// --- Entry points -------------------------------------------------------------------
// Exported by the library under these names; the runner looks them up with
// dlsym and calls them through pointers of these types.

typedef bool (*SteamAPI_Init_Fn)();
typedef bool (*SteamAPI_InitSafe_Fn)();
typedef ISteamClient* (*SteamClient_Fn)();
typedef void (*SteamAPI_RunCallbacks_Fn)();
typedef void (*SteamAPI_Shutdown_Fn)();
typedef HSteamUser (*SteamAPI_GetHSteamUser_Fn)();
typedef HSteamPipe (*SteamAPI_GetHSteamPipe_Fn)();
typedef void (*SteamAPI_RegisterCallback_Fn)(CCallbackBase* handler, int callbackId);
typedef void (*SteamAPI_UnregisterCallback_Fn)(CCallbackBase* handler);
typedef void (*SteamAPI_RegisterCallResult_Fn)(CCallbackBase* handler, SteamCallHandle call);
typedef void (*SteamAPI_UnregisterCallResult_Fn)(CCallbackBase* handler, SteamCallHandle call);
