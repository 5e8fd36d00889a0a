// The smaller Steam services: the user, the app, friends (overlay and
// persona names), screenshots and cloud files with the two-stage workshop
// publish.

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Files/Code/Console.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam_Layer.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace {

void Log(const char* text) { gMainConsole->Output("%s", text); }

// Null gives null. Otherwise a MEM_ALLOC copy including the terminator is returned, owned by the
// caller and released with MEM_FREE, as FreeKeptTexts does.
char* CopyText(const char* text)
{
    if (!text) return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC(n, false));
    memcpy(copy, text, n);
    return copy;
}

}  // namespace

bool Steam_ResolveLocalFile(const char* name, char* path, int pathSize)
{
    // Emptied first, so a failed lookup leaves an empty path rather than stale text.
    path[0] = '\0';
    if (!name) return false;
    // The save area is checked before the bundle, so a saved file shadows a bundled one with the
    // same name.
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_MapToSaveArea(path, size_t(pathSize), name);
        return true;
    }
    if (LoadSave_BundleFileExists(name)) {
        LoadSave_MapToBundle(path, size_t(pathSize), name);
        return true;
    }
    return false;
}

// --- User and app -------------------------------------------------------------------

double Steam_User_IsLoggedOn()
{
    ISteamUser* user = Steam_User();
    // Three results: -1 with no user interface, else 1 or 0 for the logged-on state.
    if (!user) return -1;
    return user->BLoggedOn() ? 1 : 0;
}

int64_t Steam_User_GetSteamId()
{
    ISteamUser* user = Steam_User();
    // The 64-bit id as a signed number; -1 means there is no user interface.
    return user ? int64_t(user->GetSteamID()) : -1;
}

double Steam_User_GetAccountId()
{
    ISteamUser* user = Steam_User();
    // Keeps only the id's low 32 bits, which fit exactly in a double.
    return user ? double(uint32_t(user->GetSteamID())) : -1;
}

double Steam_GetAppId()
{
    uint32_t appId = 0;
    // -1 when the utils interface is missing. An app id of 0 from the client is returned as 0.
    return Steam_ClientAppId(&appId) ? double(appId) : -1;
}

const char* Steam_Apps_GetCurrentGameLanguage()
{
    ISteamApps* apps = Steam_Apps();
    // Null when there is no apps interface; otherwise the client's own text is returned, not a
    // copy.
    return apps ? apps->GetCurrentGameLanguage() : nullptr;
}

const char* Steam_Apps_GetAvailableGameLanguages()
{
    ISteamApps* apps = Steam_Apps();
    return apps ? apps->GetAvailableGameLanguages() : nullptr;
}

// --- Friends --------------------------------------------------------------------------

namespace {

class CSteamFriendsCallbacks {
public:
    // The callback member is built from this object and its handler, so overlay notifications for
    // this object reach OnGameOverlayActivated.
    CSteamFriendsCallbacks() : m_overlayCallback(this, &CSteamFriendsCallbacks::OnGameOverlayActivated) {}
    void OnGameOverlayActivated(GameOverlayActivated_t* param)
    {
        // Any non-zero value of active counts as shown; the flag keeps the last notification.
        m_overlayActive = param->active != 0;
        Log(m_overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }
    CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> m_overlayCallback;
    bool m_overlayActive = false;
};
CSteamFriendsCallbacks* g_friendsCallbacks = nullptr;

// Index to dialog name, for indices 0 to 5: 0 is "Friends" and 5 is "Achievements".
// Steam_Friends_ActivateOverlay bounds-checks against these six entries.
const char* const kOverlayDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup",
                                       "Achievements"};

}  // namespace

void Steam_Friends_Init() { g_friendsCallbacks = new CSteamFriendsCallbacks(); }

void Steam_Friends_Shutdown()
{
    if (!g_friendsCallbacks) return;
    // Unregistered before delete, so the client has no way left to call into the freed object.
    g_friendsCallbacks->m_overlayCallback.Unregister();
    delete g_friendsCallbacks;
    g_friendsCallbacks = nullptr;
}

double Steam_Friends_ActivateOverlay(int index)
{
    ISteamFriends* friends = Steam_Friends();
    // The index is checked before the array is read. Out of range, or no friends interface,
    // returns 0 without opening anything.
    if (index < 0 || index > 5 || !friends) return 0;
    friends->ActivateGameOverlay(kOverlayDialogs[index]);
    return 1;
}

double Steam_Friends_ActivateOverlayBrowser(const char* url)
{
    ISteamFriends* friends = Steam_Friends();
    if (!friends) return 0;
    friends->ActivateGameOverlayToWebPage(url ? url : "");
    return 1;
}

double Steam_Friends_ActivateOverlayUser(const char* dialog, int64_t steamId)
{
    ISteamFriends* friends = Steam_Friends();
    if (!friends) return 0;
    // A null dialog name becomes "", and the signed id is passed on as its unsigned 64-bit
    // pattern.
    friends->ActivateGameOverlayToUser(dialog ? dialog : "", uint64_t(steamId));
    return 1;
}

double Steam_Friends_ActivateOverlayStore(double appId)
{
    ISteamFriends* friends = Steam_Friends();
    if (!friends) return 0;
    // The number truncated to an integer, its low 32 bits.
    friends->ActivateGameOverlayToStore(Steam_WholeUint(appId), 0);
    return 1;
}

double Steam_Friends_IsOverlayEnabled()
{
    ISteamUtils* utils = Steam_Utils();
    if (!utils) return 0;
    return utils->IsOverlayEnabled() ? 1 : 0;
}

// 0 before Steam_Friends_Init and after Steam_Friends_Shutdown; otherwise the state from the last
// overlay notification.
double Steam_Friends_IsOverlayActivated() { return g_friendsCallbacks && g_friendsCallbacks->m_overlayActive ? 1 : 0; }

const char* Steam_Friends_GetPersonaName()
{
    ISteamFriends* friends = Steam_Friends();
    // "Unknown" stands in for the name when there is no friends interface.
    return friends ? friends->GetPersonaName() : "Unknown";
}

double Steam_Friends_GetUserPersonaName(int64_t steamId)
{
    ISteamFriends* friends = Steam_Friends();
    if (!friends) return 0;
    // The id is taken before the request, so it is returned in both cases. When the name is
    // already known, the event posted below carries the same id.
    int id = AsyncRequest_TakeId();
    // With true, only the name is requested. A true result means the name is not known yet, so no
    // map is posted here.
    if (friends->RequestUserInformation(uint64_t(steamId), true)) return id;  // still fetching
    int map = DsMap_Create();
    DsMap_AddReal(map, "id", id);
    DsMap_AddString(map, "event_type", "user_persona_name");
    DsMap_AddString(map, "persona_name", friends->GetFriendPersonaName(uint64_t(steamId)));
    DsMap_AddInt64(map, "steamid", steamId);
    Steam_PostMap(map);
    return id;
}

// --- Screenshots ----------------------------------------------------------------------

namespace {

class ScreenshotCallbacks {
public:
    ScreenshotCallbacks() : m_requestCallback(this, &ScreenshotCallbacks::OnScreenshotRequested) {}
    // Only records that a request came in; the game reads and clears the flag by polling.
    void OnScreenshotRequested(ScreenshotRequested_t*) { m_requested = true; }
    CCallback<ScreenshotCallbacks, ScreenshotRequested_t> m_requestCallback;
    bool m_requested = false;
};
ScreenshotCallbacks* g_screenshotCallbacks = nullptr;

}  // namespace

void Steam_Screenshots_Init()
{
    g_screenshotCallbacks = new ScreenshotCallbacks();
    // HookScreenshots(true) makes the client report screenshot requests to the game instead of
    // taking them itself.
    if (ISteamScreenshots* screenshots = Steam_Screenshots()) screenshots->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown()
{
    if (!g_screenshotCallbacks) return;
    g_screenshotCallbacks->m_requestCallback.Unregister();
    delete g_screenshotCallbacks;
    g_screenshotCallbacks = nullptr;
}

double Steam_Screenshots_IsScreenshotRequested()
{
    // One-shot: the flag is cleared on read, so several requests between two polls are reported
    // once.
    if (!g_screenshotCallbacks || !g_screenshotCallbacks->m_requested) return 0;
    g_screenshotCallbacks->m_requested = false;
    return 1;
}

double Steam_Screenshots_SendScreenshot(const char* name, double width, double height)
{
    ISteamScreenshots* screenshots = Steam_Screenshots();
    if (!screenshots) return -1;
    char path[1024];
    if (!Steam_ResolveLocalFile(name, path, sizeof path)) {
        gMainConsole->Output("steam_send_screenshot: failed to find file %s\n", name ? name : "");
        return -1;
    }
    // Returns the client's screenshot handle as a number; -1 is used here for a missing interface
    // or a missing file.
    return screenshots->AddScreenshotToLibrary(path, nullptr, Steam_WholeInt(width), Steam_WholeInt(height));
}

// --- Cloud files ------------------------------------------------------------------------

namespace {

struct PublishState {
    bool inProgress = false;
    // Share answers still outstanding: 1 for the main file, 2 when a preview file is also shared.
    int pendingShares = 0;
    // Set when any share answer fails; the publish call is then never made.
    bool failed = false;
    // Owned copies of the publish arguments, kept until every share has answered, then passed to
    // PublishWorkshopFile.
    char* file = nullptr;
    char* preview = nullptr;
    char* title = nullptr;
    char* description = nullptr;
};
PublishState g_publish;

void FreeKeptTexts()
{
    // Each kept text is freed and nulled, so running this twice never frees the same block twice.
    for (char** text : {&g_publish.file, &g_publish.preview, &g_publish.title, &g_publish.description}) {
        MEM_FREE(*text);
        *text = nullptr;
    }
}

class RemoteStorageCallbacks {
public:
    void OnPublishFileResult(RemoteStoragePublishFileResult_t* result, bool ioFailure)
    {
        // On an I/O failure the result struct is not read, and error code 0 is printed instead.
        if (ioFailure || result->result != kSteamResultOK)
            gMainConsole->Output("Error publishing to workshop - error code %d\n", ioFailure ? 0 : result->result);
        else
            Log("workshop publish success\n");
        // Cleared on success and on failure alike, so a new publish may start after either.
        g_publish.inProgress = false;
    }
    // The publish call itself; a call that cannot be started fails at once.
    void Arm(SteamCallHandle call)
    {
        Steam_ArmOrFail(m_publishResult, call, this, &RemoteStorageCallbacks::OnPublishFileResult);
    }
    CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> m_publishResult;
};
RemoteStorageCallbacks* g_remoteStorageCallbacks = nullptr;

void OnPublishShareResult(RemoteStorageFileShareResult_t* result, bool ioFailure)
{
    if (ioFailure) {
        Log("File share failed: IO Failure\n");
        g_publish.failed = true;
    } else if (result->result != kSteamResultOK) {
        gMainConsole->Output("File share failed with error: %d\n", result->result);
        g_publish.failed = true;
    } else {
        Log("File share success\n");
    }
    // Post-decrement test. With two shares, the first answer sees 2 and returns, and the second
    // sees 1 and carries on. A lone share sees 1 and carries on.
    if (g_publish.pendingShares-- > 1) return;  // the other share is still out
    if (g_publish.failed) {
        g_publish.inProgress = false;
        return;
    }
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    uint32_t appId = 0;
    // After Steam_RemoteStorage_Shutdown the callbacks object is gone, so the publish ends here
    // without being started.
    if (!storage || !g_remoteStorageCallbacks) {
        g_publish.inProgress = false;
        return;
    }
    // The app id stays 0 when the client's app id is not available.
    Steam_ClientAppId(&appId);
    SteamCallHandle call = storage->PublishWorkshopFile(g_publish.file, g_publish.preview, appId, g_publish.title,
                                                        g_publish.description, 0, nullptr, 0);
    g_remoteStorageCallbacks->Arm(call);
}

// One file share; for a publish it deletes itself after its answer, and so
// does a plain share (nothing else owns it).
class CFileShareResultHandler : public CSteamRequestHandler {
public:
    // m_forPublish decides in Arm which answer handler runs.
    explicit CFileShareResultHandler(bool forPublish) : m_forPublish(forPublish) {}

    void OnFileShared(RemoteStorageFileShareResult_t* result, bool ioFailure)
    {
        if (ioFailure)
            Log("File share failed : IO Failure\n");
        else if (result->result == kSteamResultOK)
            Log("File share success\n");
        else
            gMainConsole->Output("File share failed with error: %d\n", result->result);
        // Last statement: the object frees itself, so nothing after this line may touch members.
        delete this;
    }
    void OnPublishFileShared(RemoteStorageFileShareResult_t* result, bool ioFailure)
    {
        // The shared publish state is global, so this object can be deleted right after it is
        // updated.
        OnPublishShareResult(result, ioFailure);
        delete this;
    }
    // Last use of the object: a share that cannot be started is answered at
    // once as failed.
    void Arm(SteamCallHandle call)
    {
        Steam_ArmOrFail(m_result, call, this,
                        m_forPublish ? &CFileShareResultHandler::OnPublishFileShared
                                     : &CFileShareResultHandler::OnFileShared);
    }

private:
    CCallResult<CFileShareResultHandler, RemoteStorageFileShareResult_t> m_result;
    bool m_forPublish;
};

}  // namespace

void Steam_RemoteStorage_Init()
{
    // The callbacks object must exist before a publish can finish: OnPublishShareResult gives up
    // without it.
    g_remoteStorageCallbacks = new RemoteStorageCallbacks();
    g_publish.inProgress = false;
}

void Steam_RemoteStorage_Shutdown()
{
    if (g_remoteStorageCallbacks) {
        // The pending publish call result is cancelled before the delete, so its answer cannot
        // reach freed memory.
        g_remoteStorageCallbacks->m_publishResult.Cancel();
        delete g_remoteStorageCallbacks;
        g_remoteStorageCallbacks = nullptr;
    }
    FreeKeptTexts();
    // Share handlers still waiting are removed later by CSteamRequestHandler::DeleteAll in
    // Steam_Shutdown. If one still answers, it finds the zeroed state and no callbacks object, and
    // makes no publish call.
    g_publish = PublishState{};
}

bool Steam_RemoteStorage_PublishInProgress() { return g_publish.inProgress; }

double Steam_RemoteStorage_IsCloudEnabledForApp()
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return storage ? (storage->IsCloudEnabledForApp() ? 1 : 0) : -1;
}

double Steam_RemoteStorage_IsCloudEnabledForAccount()
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return storage ? (storage->IsCloudEnabledForAccount() ? 1 : 0) : -1;
}

double Steam_RemoteStorage_FilePersisted(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return storage ? (storage->FilePersisted(name ? name : "") ? 1 : 0) : -1;
}

double Steam_RemoteStorage_GetQuotaTotal()
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (!storage) return -1;
    int32_t total = 0, available = 0;
    // Both values start at 0, so what the client leaves unwritten reads as 0. -1 is kept for a
    // missing interface.
    storage->GetQuota(&total, &available);
    return total;
}

double Steam_RemoteStorage_GetQuotaFree()
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (!storage) return -1;
    int32_t total = 0, available = 0;
    storage->GetQuota(&total, &available);
    return available;
}

namespace {
// FileForget, then FileWrite; a successful write is synced to every platform.
double WriteCloudFile(ISteamRemoteStorage* storage, const char* name, const void* data, int32_t length)
{
    // Any earlier cloud copy is forgotten before the write. A failed FileWrite returns 0 without
    // setting sync platforms.
    storage->FileForget(name);
    if (!storage->FileWrite(name, data, length)) return 0;
    storage->SetSyncPlatforms(name, kSteamAllPlatforms);
    return 1;
}
}  // namespace

double Steam_RemoteStorage_FileWrite(const char* name, const char* data, double length)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (!storage) return -1;
    int32_t n = Steam_WholeInt(length);
    // The client reads `n` bytes of the text: never more than the text holds.
    const char* text = data ? data : "";
    // available counts the terminator. Example: data "abc" with length 10 gives available 4, so 4
    // bytes are written; length 2 writes "ab". Zero or negative n is passed on unchanged.
    size_t available = strlen(text) + 1;
    if (n > 0 && size_t(n) > available) n = int32_t(available);
    return WriteCloudFile(storage, name ? name : "", text, n);
}

double Steam_RemoteStorage_FileWriteFile(const char* name, const char* localName)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (!storage) return -1;
    char path[1024];
    if (!Steam_ResolveLocalFile(localName, path, sizeof path)) {
        gMainConsole->Output("Failed to find local file %s\n", localName ? localName : "");
        return 0;
    }
    FILE* f = fopen(path, "rb");
    if (!f) {
        gMainConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return 0;
    }
    // Size is measured by seeking to the end. An ftell failure or a size above 0x7FFFFFFE makes
    // size 0.
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    if (size < 0 || size > 0x7FFFFFFE) size = 0;
    // One extra byte holds the terminator; only the got bytes actually read are written, so a
    // short read writes less.
    char* block = static_cast<char*>(MEM_ALLOC(size_t(size) + 1, false));
    size_t got = fread(block, 1, size_t(size), f);
    block[got] = '\0';
    fclose(f);
    double result = WriteCloudFile(storage, name ? name : "", block, int32_t(got));
    MEM_FREE(block);
    return result;
}

// Null for a missing interface, a null name, a missing file, an empty or oversized file, or a
// short read. Otherwise a terminated MEM_ALLOC block that the caller owns.
char* Steam_RemoteStorage_FileRead(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (!storage || !name) return nullptr;
    if (!storage->FileExists(name)) {
        Log("File read failed: file does not exist\n");
        return nullptr;
    }
    int32_t size = storage->GetFileSize(name);
    if (size <= 0 || size > 0x7FFFFFFE) return nullptr;
    char* block = static_cast<char*>(MEM_ALLOC(size_t(size) + 1, false));
    if (storage->FileRead(name, block, size) != size) {
        MEM_FREE(block);
        return nullptr;
    }
    // The terminator lies past the data; a zero byte inside the file still cuts the text short for
    // string users.
    block[size] = '\0';
    return block;
}

double Steam_RemoteStorage_FileDelete(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return storage ? (storage->FileDelete(name ? name : "") ? 1 : 0) : -1;
}

double Steam_RemoteStorage_FileExists(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return storage ? (storage->FileExists(name ? name : "") ? 1 : 0) : -1;
}

double Steam_RemoteStorage_FileSize(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    // The client's size is returned as is; -1 means there is no interface.
    return storage ? storage->GetFileSize(name ? name : "") : -1;
}

double Steam_RemoteStorage_FileShare(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    ISteamUser* user = Steam_User();
    // -1 when an interface is missing, 0 for a refused share, 1 once the share has been started.
    if (!storage || !user) return -1;
    const char* file = name ? name : "";
    if (!user->BLoggedOn()) {
        Log("File share failed: must be logged on\n");
        return 0;
    }
    if (!storage->FileExists(file)) {
        gMainConsole->Output("File share failed: \"%s\" does not exist, must write first\n", file);
        return 0;
    }
    gMainConsole->Output("Uploading %s to cloud...\n", file);
    SteamCallHandle call = storage->FileShare(file);
    (new CFileShareResultHandler(false))->Arm(call);
    return 1;
}

double Steam_RemoteStorage_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                               const char* description)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    ISteamUser* user = Steam_User();
    if (!storage || !user) return -1;
    file = file ? file : "";
    preview = preview ? preview : "";
    // Only one publish at a time: the state below is global and is reused by the final publish
    // step.
    if (g_publish.inProgress) {
        Log("Workshop publish already in progress...\n");
        return 0;
    }
    for (const char* name : {file, preview}) {
        // An empty preview is optional and skipped; the main file must always exist.
        if (name == preview && !preview[0]) continue;
        if (!storage->FileExists(name)) {
            gMainConsole->Output("Write file \"%s\" to remote storage first\n", name);
            return 0;
        }
    }
    if (!user->BLoggedOn()) {
        Log("Workshop publish error - user must be logged on\n");
        return 0;
    }
    Log("workshop publish - uploading to cloud...\n");
    SteamCallHandle fileCall = storage->FileShare(file);
    auto* fileShare = new CFileShareResultHandler(true);
    // Counted before any share is armed, so the first answer already sees the full count.
    g_publish.pendingShares = 1;
    SteamCallHandle previewCall = kSteamNoCall;
    CFileShareResultHandler* previewShare = nullptr;
    if (preview[0]) {
        previewCall = storage->FileShare(preview);
        previewShare = new CFileShareResultHandler(true);
        g_publish.pendingShares = 2;
    }
    g_publish.inProgress = true;
    g_publish.failed = false;
    // Texts from an earlier publish are released before the new copies are kept.
    FreeKeptTexts();
    g_publish.file = CopyText(file);
    g_publish.preview = CopyText(preview);
    g_publish.title = CopyText(title ? title : "");
    g_publish.description = CopyText(description ? description : "");
    // Armed once the state is complete: a share that cannot be started is
    // answered as failed right away and must find the publish set up.
    fileShare->Arm(fileCall);
    if (previewShare) previewShare->Arm(previewCall);
    // 1 means the shares have started; the final outcome is only logged, and inProgress is cleared
    // when it arrives.
    return 1;
}
