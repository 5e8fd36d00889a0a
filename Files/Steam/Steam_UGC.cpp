// The workshop: installed items' folders on the file whitelist, item
// subscription events, downloads, item creation and updates, state queries
// into ds_maps, item details and item queries.  Every asynchronous answer
// becomes a Steam asynchronous event map carrying the request id that the
// starting operation returned.

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/File_Helpers.h"
#include "Files/Code/Console.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam_Layer.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {

// Passes the text as a %s argument, so a percent sign inside it is printed as it is instead of
// being read as a format.
void Log(const char* text) { gMainConsole->Output("%s", text); }

// Reads a script number as a boolean: only a value that Steam_WholeInt turns into 0 is false.
bool Flag(double v) { return Steam_WholeInt(v) != 0; }

// A fixed-size text field of the client, read up to its first NUL.
template <size_t N>
std::string Field(const char (&text)[N])
{
    // strnlen stops at N, so a field filled to its last byte with no NUL still gives N characters
    // and never reads past the array; for example a char[4] holding "abcd" gives "abcd".
    return std::string(text, strnlen(text, N));
}

bool ForThisApp(uint32_t appId)
{
    // An event passes only when the client's own app id can be read and equals appId; if it cannot
    // be read, every event is turned away.
    uint32_t ours = 0;
    return Steam_ClientAppId(&ours) && ours == appId;
}

// Puts a folder on the whitelist as a prefix entry unless one covers it.
void WhitelistFolder(const char* folder, uint32_t state)
{
    char* directory = nullptr;
    // The directory copy is owned here and freed at the end; directory stays null for a non-legacy
    // item, and when extraction gives null the empty string is checked and added instead.
    if (state & kItemStateLegacy) {
        directory = File_ExtractDir(folder);  // a legacy item names a file
        folder = directory ? directory : "";
    }
    // Checking for a covering prefix first means that installing or querying the same item again
    // adds no second entry.
    if (!FileWhitelist_HasPrefix(g_FileWhitelist, folder)) {
        gMainConsole->Output("Adding Workshop Item to whitelist: %s\n", folder);
        FileWhitelist_Add(&g_FileWhitelist, folder, true);
    }
    MEM_FREE(directory);
}

// These events carry no request id, so unlike request answers the map holds only the event type
// and the item id, converted to int64_t.
void PostItemEvent(const char* eventType, uint64_t publishedFileId)
{
    int map = DsMap_Create();
    DsMap_AddString(map, "event_type", eventType);
    DsMap_AddInt64(map, "published_file_id", int64_t(publishedFileId));
    Steam_PostMap(map);
}

// Holds the three client callback registrations, each bound to this object in the constructor; the
// object must stay at one address from Steam_UGC_Init until Steam_UGC_Shutdown unregisters them
// and deletes it.
class CUGCCallbacks {
public:
    CUGCCallbacks()
        : m_subscribed(this, &CUGCCallbacks::OnItemSubscribed),
          m_unsubscribed(this, &CUGCCallbacks::OnItemUnsubscribed),
          m_installed(this, &CUGCCallbacks::OnItemInstalled)
    {
    }
    void OnItemSubscribed(RemoteStoragePublishedFileSubscribed_t* param)
    {
        if (!ForThisApp(param->appId)) return;
        gMainConsole->Output("Steam UGC - an item was subscribed (%" PRIu64 ")\n", param->publishedFileId);
        PostItemEvent("ugc_item_subscribed", param->publishedFileId);
    }
    void OnItemUnsubscribed(RemoteStoragePublishedFileUnsubscribed_t* param)
    {
        if (!ForThisApp(param->appId)) return;
        gMainConsole->Output("Steam UGC - an item was unsubscribed (%" PRIu64 ")\n", param->publishedFileId);
        PostItemEvent("ugc_item_unsubscribed", param->publishedFileId);
    }
    void OnItemInstalled(ItemInstalled_t* param)
    {
        if (!ForThisApp(param->appId)) return;
        gMainConsole->Output("SteamUGC - an item was installed (%" PRIx64 ")\n", param->publishedFileId);
        // The folder is whitelisted before the event is posted, so a script that reacts to
        // ugc_item_installed can already read the item's files.
        Steam_UGC_WhitelistInstalledItem(param->publishedFileId);
        PostItemEvent("ugc_item_installed", param->publishedFileId);
    }

    CCallback<CUGCCallbacks, RemoteStoragePublishedFileSubscribed_t> m_subscribed;
    CCallback<CUGCCallbacks, RemoteStoragePublishedFileUnsubscribed_t> m_unsubscribed;
    CCallback<CUGCCallbacks, ItemInstalled_t> m_installed;
};
// Created by Steam_UGC_Init and set back to null by Steam_UGC_Shutdown.
CUGCCallbacks* g_ugcCallbacks = nullptr;

// The map every request answer starts with.
int RequestMap(int requestId, const char* eventType, int32_t result, bool ioFailure)
{
    int map = DsMap_Create();
    DsMap_AddReal(map, "id", requestId);
    DsMap_AddString(map, "event_type", eventType);
    // On an I/O failure the param's result code is ignored and 0 is stored; otherwise the client's
    // code is passed on as it is, for example kSteamResultOK.
    DsMap_AddReal(map, "result", ioFailure ? 0 : result);
    return map;
}

// One request and its answer.  Answer(param, ioFailure) builds and posts the
// map; the object deletes itself after it.  A call handle of 0 (the client
// started nothing) is answered at once as an I/O failure, so the script
// still gets its map (with "result" 0) instead of waiting for ever.
template <class Derived, class Param>
class CUGCRequestHandler : public CSteamRequestHandler {
public:
    explicit CUGCRequestHandler(int requestId) : m_requestId(requestId) {}
    // Last use of the object.
    void Arm(SteamCallHandle call) { Steam_ArmOrFail(m_result, call, this, &CUGCRequestHandler::OnResult); }
    void OnResult(Param* param, bool ioFailure)
    {
        // The handler deletes itself right after Answer, so nothing may use the pointer that was
        // passed to Arm once the answer has come.
        static_cast<Derived*>(this)->Answer(param, ioFailure);
        delete this;
    }

protected:
    // The id the starting operation returned to the script; RequestMap copies it into the answer's
    // "id" so the script can match each answer to its request.
    int m_requestId;

private:
    // Holds the pending call registration; it is destroyed together with the handler by delete
    // this.
    CCallResult<CUGCRequestHandler, Param> m_result;
};

class CUGCDownloadResultHandler : public CUGCRequestHandler<CUGCDownloadResultHandler, RemoteStorageDownloadUGCResult_t> {
public:
    CUGCDownloadResultHandler(int requestId, const char* destination) : CUGCRequestHandler(requestId)
    {
        // The name is copied so that the answer does not depend on the caller's string staying
        // alive; a null destination is stored as the empty string.
        snprintf(m_destination, sizeof m_destination, "%s", destination ? destination : "");
    }
    void Answer(RemoteStorageDownloadUGCResult_t* r, bool ioFailure)
    {
        // The result fields are read even on an I/O failure; dest_filename echoes the name the
        // script gave, not the full path with the save directory in front that the download was
        // sent to.
        int map = RequestMap(m_requestId, "ugc_download", r->result, ioFailure);
        DsMap_AddString(map, "original_filename", Field(r->fileName).c_str());
        DsMap_AddString(map, "dest_filename", m_destination);
        DsMap_AddInt64(map, "ugc_handle", int64_t(r->fileHandle));
        Steam_PostMap(map);
    }

private:
    char m_destination[1024];  // at most 1023 characters kept
};

class CCreateItemResultHandler : public CUGCRequestHandler<CCreateItemResultHandler, CreateItemResult_t> {
public:
    using CUGCRequestHandler::CUGCRequestHandler;
    void Answer(CreateItemResult_t* r, bool ioFailure)
    {
        int map = RequestMap(m_requestId, "ugc_create_item", r->result, ioFailure);
        // Booleans go into the map as the reals 1 and 0, the same way as in every other answer
        // here.
        DsMap_AddReal(map, "legal_agreement_required", r->legalAgreementRequired ? 1 : 0);
        DsMap_AddInt64(map, "published_file_id", int64_t(r->publishedFileId));
        Steam_PostMap(map);
    }
};

class CSubmitItemUpdateResultHandler
    : public CUGCRequestHandler<CSubmitItemUpdateResultHandler, SubmitItemUpdateResult_t> {
public:
    using CUGCRequestHandler::CUGCRequestHandler;
    void Answer(SubmitItemUpdateResult_t* r, bool ioFailure)
    {
        int map = RequestMap(m_requestId, "ugc_update_item", r->result, ioFailure);
        DsMap_AddReal(map, "legal_agreement_required", r->legalAgreementRequired ? 1 : 0);
        Steam_PostMap(map);
    }
};

class CSubscribeItemResultHandler
    : public CUGCRequestHandler<CSubscribeItemResultHandler, RemoteStorageSubscribePublishedFileResult_t> {
public:
    using CUGCRequestHandler::CUGCRequestHandler;
    void Answer(RemoteStorageSubscribePublishedFileResult_t* r, bool ioFailure)
    {
        int map = RequestMap(m_requestId, "ugc_subscribe_item", r->result, ioFailure);
        DsMap_AddInt64(map, "published_file_id", int64_t(r->publishedFileId));
        Steam_PostMap(map);
    }
};

class CUnsubscribeItemResultHandler
    : public CUGCRequestHandler<CUnsubscribeItemResultHandler, RemoteStorageUnsubscribePublishedFileResult_t> {
public:
    using CUGCRequestHandler::CUGCRequestHandler;
    void Answer(RemoteStorageUnsubscribePublishedFileResult_t* r, bool ioFailure)
    {
        int map = RequestMap(m_requestId, "ugc_unsubscribe_item", r->result, ioFailure);
        DsMap_AddInt64(map, "published_file_id", int64_t(r->publishedFileId));
        Steam_PostMap(map);
    }
};

class CRequestUGCDetailsResultHandler
    : public CUGCRequestHandler<CRequestUGCDetailsResultHandler, SteamUGCRequestUGCDetailsResult_t> {
public:
    using CUGCRequestHandler::CUGCRequestHandler;
    void Answer(SteamUGCRequestUGCDetailsResult_t* r, bool ioFailure)
    {
        // The answer's result is the details' own result; the full detail fields are added only on
        // success, so a failed answer holds just id, event_type, result and cached_data.
        int map = RequestMap(m_requestId, "ugc_item_details", r->details.result, ioFailure);
        DsMap_AddReal(map, "cached_data", r->cachedData ? 1 : 0);
        if (!ioFailure && r->details.result == kSteamResultOK) Steam_UGC_AddItemDetails(map, &r->details);
        Steam_PostMap(map);
    }
};

class CQueryUGCResultHandler : public CUGCRequestHandler<CQueryUGCResultHandler, SteamUGCQueryCompleted_t> {
public:
    // The script's query handle is kept because a failed answer can come back with queryHandle 0.
    CQueryUGCResultHandler(int requestId, uint64_t query) : CUGCRequestHandler(requestId), m_query(query) {}
    void Answer(SteamUGCQueryCompleted_t* r, bool ioFailure)
    {
        // A query answered as failed before the client started it still
        // names the query, so that it is released.
        if (r->queryHandle == 0) r->queryHandle = m_query;
        PostQueryResult(r, ioFailure);
    }

private:
    void PostQueryResult(SteamUGCQueryCompleted_t* r, bool ioFailure)
    {
        int map = RequestMap(m_requestId, "ugc_query", r->result, ioFailure);
        DsMap_AddReal(map, "num_results", r->numResultsReturned);
        DsMap_AddReal(map, "total_matching", r->totalMatchingResults);
        DsMap_AddInt64(map, "ugc_query_handle", int64_t(r->queryHandle));
        DsMap_AddReal(map, "cached_data", r->cachedData ? 1 : 0);
        ISteamUGC* ugc = Steam_UGC();
        // Results are read only on success with at least one result; an index that the client
        // cannot read is skipped, so results_list can hold fewer maps than num_results says.
        if (!ioFailure && r->result == kSteamResultOK && r->numResultsReturned > 0 && ugc) {
            int list = DsList_Create();
            DsMap_AddList(map, "results_list", list);
            // One details buffer serves the whole loop and is cleared before each read, so no
            // field of an earlier result leaks into a later map.
            auto* details = new SteamUGCDetails_t;
            for (uint32_t i = 0; i < r->numResultsReturned; ++i) {
                memset(details, 0, sizeof *details);
                if (!ugc->GetQueryUGCResult(r->queryHandle, i, details)) continue;
                int item = DsMap_Create();
                Steam_UGC_AddItemDetails(item, details);
                DsList_AddMap(list, item);
            }
            delete details;
        }
        // The query is released here on every path, whether or not results were read, after the
        // details have been copied into maps.
        if (ugc) ugc->ReleaseQueryUGCRequest(r->queryHandle);
        Steam_PostMap(map);
    }

    uint64_t m_query;
};

const char* UpdateStatusName(int32_t status)
{
    static const char* const kNames[] = {"Invalid", "PreparingConfig", "PreparingContent", "UploadingContent",
                                         "UploadingPreviewFile", "CommittingChanges"};
    // Status codes 0 to 5 index the table and anything else, negative codes included, gives
    // "unknown"; for example 3 gives "UploadingContent".
    return status >= 0 && status <= 5 ? kNames[status] : "unknown";
}

}  // namespace

// --- Start-up, shutdown and the whitelist ------------------------------------------------------

void Steam_UGC_Init()
{
    // The callbacks are registered first and stay registered even when init stops early below;
    // Shutdown deletes them either way.
    g_ugcCallbacks = new CUGCCallbacks();
    ISteamUser* user = Steam_User();
    if (user && user->BLoggedOn())
        gMainConsole->Output("Logged in steam user id %" PRIu64 "\n", user->GetSteamID());
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) {
        Log("SteamUGC is NULL, stopping init\n");
        return;
    }
    uint32_t count = ugc->GetNumSubscribedItems();
    gMainConsole->Output("Found %u subscribed items\n", count);
    // A count of 0 returns before anything is allocated.
    if (count == 0) return;
    std::vector<uint64_t> ids(count);
    uint32_t got = ugc->GetSubscribedItems(ids.data(), count);
    // The client may report more ids than the buffer holds, so got is clamped to count before
    // indexing; each id then goes through the install-info check, which skips items it has no info
    // for.
    if (got > count) got = count;
    for (uint32_t i = 0; i < got; ++i) Steam_UGC_WhitelistInstalledItem(ids[i]);
}

void Steam_UGC_Shutdown()
{
    // Returns at once when Init never ran or Shutdown already ran; otherwise the callbacks are
    // unregistered before their object is deleted.
    if (!g_ugcCallbacks) return;
    g_ugcCallbacks->m_installed.Unregister();
    g_ugcCallbacks->m_unsubscribed.Unregister();
    g_ugcCallbacks->m_subscribed.Unregister();
    delete g_ugcCallbacks;
    g_ugcCallbacks = nullptr;
}

void Steam_UGC_WhitelistInstalledItem(uint64_t publishedFileId)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return;
    // The state is read only to learn whether the item is legacy; the item is skipped when
    // GetItemInstallInfo fails.
    uint32_t state = ugc->GetItemState(publishedFileId);
    char folder[1024] = {};
    uint64_t size = 0;
    uint32_t stamp = 0;
    if (!ugc->GetItemInstallInfo(publishedFileId, &size, folder, sizeof folder, &stamp)) return;
    // Forces a terminator in case the path fills all 1024 bytes.
    folder[sizeof folder - 1] = '\0';
    WhitelistFolder(folder, state);
}

// Writes every detail field under a fixed key; 64-bit ids and handles go in as int64, text fields
// are cut at their array size by Field, and everything else is stored as a real.
void Steam_UGC_AddItemDetails(int map, const SteamUGCDetails_t* d)
{
    DsMap_AddInt64(map, "published_file_id", int64_t(d->publishedFileId));
    DsMap_AddReal(map, "result", d->result);
    DsMap_AddReal(map, "file_type", d->fileType);
    DsMap_AddReal(map, "creator_app_id", d->creatorAppId);
    DsMap_AddReal(map, "consumer_app_id", d->consumerAppId);
    DsMap_AddString(map, "title", Field(d->title).c_str());
    DsMap_AddString(map, "description", Field(d->description).c_str());
    DsMap_AddInt64(map, "steam_id_owner", int64_t(d->steamIdOwner));
    DsMap_AddReal(map, "time_created", d->timeCreated);
    DsMap_AddReal(map, "time_updated", d->timeUpdated);
    DsMap_AddReal(map, "time_added_to_user_list", d->timeAddedToUserList);
    DsMap_AddReal(map, "visibility", d->visibility);
    DsMap_AddReal(map, "banned", d->banned ? 1 : 0);
    DsMap_AddReal(map, "accepted_for_use", d->acceptedForUse ? 1 : 0);
    DsMap_AddReal(map, "tags_truncated", d->tagsTruncated ? 1 : 0);
    DsMap_AddString(map, "tags", Field(d->tags).c_str());
    DsMap_AddInt64(map, "handle_file", int64_t(d->fileHandle));
    DsMap_AddInt64(map, "handle_preview_file", int64_t(d->previewFileHandle));
    DsMap_AddString(map, "filename", Field(d->fileName).c_str());
    DsMap_AddReal(map, "file_size", d->fileSize);
    DsMap_AddReal(map, "preview_file_size", d->previewFileSize);
    DsMap_AddString(map, "url", Field(d->url).c_str());
    DsMap_AddReal(map, "votes_up", d->votesUp);
    DsMap_AddReal(map, "votes_down", d->votesDown);
    DsMap_AddReal(map, "score", double(d->score));
    DsMap_AddReal(map, "num_children", d->numChildren);
    // The low 32 bits of the owner id; for example an owner id whose low word is 12345 gives
    // 12345.
    DsMap_AddReal(map, "account_id_owner", uint32_t(d->steamIdOwner));
}

// --- Requests ---------------------------------------------------------------------------

double Steam_UGC_Download(int64_t ugcHandle, const char* destination)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    // -1 means no request was started; otherwise the id returned is the one the ugc_download map
    // will carry.
    if (!storage) return -1;
    int id = AsyncRequest_TakeId();
    char path[2048];
    // The save directory and destination are joined with no separator in between, and anything
    // past 2047 characters is cut off.
    snprintf(path, sizeof path, "%s%s", GetSaveDirectory(), destination ? destination : "");
    auto* handler = new CUGCDownloadResultHandler(id, destination);
    // From Arm on, the handler owns itself and frees itself when the answer has been posted.
    handler->Arm(storage->UGCDownloadToLocation(uint64_t(ugcHandle), path, 0));
    return id;
}

double Steam_UGC_CreateItem(double consumerAppId, double fileType)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    int id = AsyncRequest_TakeId();
    auto* handler = new CCreateItemResultHandler(id);
    // Script numbers are made whole before they reach the client: the app id as unsigned, the file
    // type as signed.
    handler->Arm(ugc->CreateItem(Steam_WholeUint(consumerAppId), Steam_WholeInt(fileType)));
    return id;
}

int64_t Steam_UGC_StartItemUpdate(double appId, int64_t publishedFileId)
{
    ISteamUGC* ugc = Steam_UGC();
    // The update handle comes back at once rather than through an event; it is what the SetItem
    // calls and Steam_UGC_SubmitItemUpdate take, and -1 means there is no interface.
    return ugc ? int64_t(ugc->StartItemUpdate(Steam_WholeUint(appId), uint64_t(publishedFileId))) : -1;
}

double Steam_UGC_SetItemTitle(int64_t update, const char* title)
{
    ISteamUGC* ugc = Steam_UGC();
    // 1 or 0 from whether the client took the value, -1 with no interface; a null string is sent
    // as the empty string.
    return ugc ? (ugc->SetItemTitle(uint64_t(update), title ? title : "") ? 1 : 0) : -1;
}

double Steam_UGC_SetItemDescription(int64_t update, const char* description)
{
    ISteamUGC* ugc = Steam_UGC();
    return ugc ? (ugc->SetItemDescription(uint64_t(update), description ? description : "") ? 1 : 0) : -1;
}

double Steam_UGC_SetItemVisibility(int64_t update, double visibility)
{
    ISteamUGC* ugc = Steam_UGC();
    return ugc ? (ugc->SetItemVisibility(uint64_t(update), Steam_WholeInt(visibility)) ? 1 : 0) : -1;
}

double Steam_UGC_SetItemTags(int64_t update, const char** tags, int count)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    // The tag pointers and their count are passed to the client together as one array.
    SteamStringArray array{tags, count};
    return ugc->SetItemTags(uint64_t(update), &array) ? 1 : 0;
}

double Steam_UGC_SetItemContent(int64_t update, const char* folder)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    const char* name = folder ? folder : "";
    char path[1024];
    // The folder is looked for in the save area first and then in the bundle; the first directory
    // that exists wins, and if neither exists 0 is returned and the update is left unchanged.
    LoadSave_MapToSaveArea(path, sizeof path, name);
    if (!Mac_DirectoryExists(path)) {
        LoadSave_MapToBundle(path, sizeof path, name);
        if (!Mac_DirectoryExists(path)) {
            gMainConsole->Output("ERROR:failed to find content directory %s\n", name);
            return 0;
        }
    }
    gMainConsole->Output("Found content directory: %s\n", path);
    // The client is given the full resolved path, not the name the script passed.
    bool result = ugc->SetItemContent(uint64_t(update), path);
    gMainConsole->Output("SetItemContent result=%d\n", result ? 1 : 0);
    return result ? 1 : 0;
}

double Steam_UGC_SetItemPreview(int64_t update, const char* file)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    char path[1024];
    // The preview must resolve to a local file; when it does not, 0 is returned and SetItemPreview
    // is never called.
    if (!Steam_ResolveLocalFile(file, path, sizeof path)) {
        gMainConsole->Output("ERROR:failed to find preview file %s\n", file ? file : "");
        return 0;
    }
    gMainConsole->Output("found preview file: %s\n", path);
    bool result = ugc->SetItemPreview(uint64_t(update), path);
    gMainConsole->Output("SetItemPreview result=%d\n", result ? 1 : 0);
    return result ? 1 : 0;
}

double Steam_UGC_SubmitItemUpdate(int64_t update, const char* changeNote)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    int id = AsyncRequest_TakeId();
    auto* handler = new CSubmitItemUpdateResultHandler(id);
    // A null change note is sent as the empty string.
    handler->Arm(ugc->SubmitItemUpdate(uint64_t(update), changeNote ? changeNote : ""));
    return id;
}

double Steam_UGC_GetItemUpdateProgress(int64_t update, int mapId)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    uint64_t processed = 0, total = 0;
    // When mapId is not negative the map is cleared and filled again on each call, so one map can
    // be polled; the return is 1 whenever the interface exists, whatever the status.
    int32_t status = ugc->GetItemUpdateProgress(uint64_t(update), &processed, &total);
    if (mapId >= 0) {
        DsMap_Clear(mapId);
        DsMap_AddReal(mapId, "status_code", status);
        DsMap_AddString(mapId, "status_string", UpdateStatusName(status));
        DsMap_AddReal(mapId, "bytes_processed", double(processed));
        DsMap_AddReal(mapId, "bytes_total", double(total));
    }
    return 1;
}

double Steam_UGC_SubscribeItem(int64_t publishedFileId)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    int id = AsyncRequest_TakeId();
    auto* handler = new CSubscribeItemResultHandler(id);
    // The answer is posted as ugc_subscribe_item; the callback in CUGCCallbacks posts its own
    // ugc_item_subscribed event separately.
    handler->Arm(ugc->SubscribeItem(uint64_t(publishedFileId)));
    return id;
}

double Steam_UGC_UnsubscribeItem(int64_t publishedFileId)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    int id = AsyncRequest_TakeId();
    auto* handler = new CUnsubscribeItemResultHandler(id);
    handler->Arm(ugc->UnsubscribeItem(uint64_t(publishedFileId)));
    return id;
}

double Steam_UGC_GetNumSubscribedItems()
{
    ISteamUGC* ugc = Steam_UGC();
    // The subscription count, or -1 with no interface.
    return ugc ? double(ugc->GetNumSubscribedItems()) : -1;
}

double Steam_UGC_GetSubscribedItems(int listId)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    uint32_t count = ugc->GetNumSubscribedItems();
    // A negative list id returns 0 and leaves every list alone; otherwise the list is emptied
    // first, so a 0 return leaves it empty.
    if (listId < 0) return 0;
    DsList_Clear(listId);
    if (count == 0) return 0;
    std::vector<uint64_t> ids(count);
    uint32_t got = ugc->GetSubscribedItems(ids.data(), count);
    if (got > count) got = count;
    for (uint32_t i = 0; i < got; ++i) DsList_AddInt64(listId, int64_t(ids[i]));
    // The number of ids actually added, which is at most the count read first.
    return got;
}

double Steam_UGC_GetItemInstallInfo(int64_t publishedFileId, int mapId)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    uint32_t state = ugc->GetItemState(uint64_t(publishedFileId));
    char folder[512] = {};
    uint64_t size = 0;
    uint32_t stamp = 0;
    // Here the folder holds at most 511 characters.
    bool have = ugc->GetItemInstallInfo(uint64_t(publishedFileId), &size, folder, sizeof folder, &stamp);
    folder[sizeof folder - 1] = '\0';
    if (mapId >= 0) DsMap_Clear(mapId);
    // With no install info the map, when given, is left empty and 0 is returned.
    if (!have) return 0;
    if (mapId >= 0) {
        DsMap_AddReal(mapId, "size_on_disk", double(size));
        DsMap_AddReal(mapId, "legacy_item", (state & kItemStateLegacy) ? 1 : 0);
        DsMap_AddString(mapId, "folder", folder);
    }
    // A successful call also whitelists the folder, so asking for an item's install info makes its
    // files readable too.
    WhitelistFolder(folder, state);
    return 1;
}

double Steam_UGC_GetItemUpdateInfo(int64_t publishedFileId, int mapId)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    uint64_t downloaded = 0, total = 0;
    // The download info decides the return value, and the flags go into the map only when it is
    // available.
    bool have = ugc->GetItemDownloadInfo(uint64_t(publishedFileId), &downloaded, &total);
    uint32_t state = ugc->GetItemState(uint64_t(publishedFileId));
    if (mapId >= 0) {
        DsMap_Clear(mapId);
        if (have) {
            // Each flag is 0 or 1 from its bit; for example a state with kItemStateInstalled and
            // kItemStateNeedsUpdate set gives is_installed 1, needs_update 1 and is_downloading 0.
            DsMap_AddReal(mapId, "needs_update", (state & kItemStateNeedsUpdate) ? 1 : 0);
            DsMap_AddReal(mapId, "is_downloading", (state & kItemStateDownloading) ? 1 : 0);
            DsMap_AddReal(mapId, "bytes_downloaded", double(downloaded));
            DsMap_AddReal(mapId, "bytes_total", double(total));
            DsMap_AddReal(mapId, "is_legacy", (state & kItemStateLegacy) ? 1 : 0);
            DsMap_AddReal(mapId, "is_download_pending", (state & kItemStateDownloadPending) ? 1 : 0);
            DsMap_AddReal(mapId, "is_installed", (state & kItemStateInstalled) ? 1 : 0);
        }
    }
    return have ? 1 : 0;
}

double Steam_UGC_RequestItemDetails(int64_t publishedFileId, double maxAgeSeconds)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    int id = AsyncRequest_TakeId();
    auto* handler = new CRequestUGCDetailsResultHandler(id);
    // The maximum age is made a whole unsigned number of seconds.
    handler->Arm(ugc->RequestUGCDetails(uint64_t(publishedFileId), Steam_WholeUint(maxAgeSeconds)));
    return id;
}

// --- Queries ----------------------------------------------------------------------------

int64_t Steam_UGC_CreateQueryUser(double listType, double matchingType, double sortOrder, double page)
{
    ISteamUGC* ugc = Steam_UGC();
    ISteamUser* user = Steam_User();
    uint32_t appId = 0;
    // -1 when the UGC or user interface or the client's app id is missing.
    if (!ugc || !user || !Steam_ClientAppId(&appId)) return -1;
    // The account id is the low 32 bits of the logged-on user's Steam id; the creator app is 0 and
    // the consumer app is this client's app, and the handle returned is what the query setters and
    // Steam_UGC_SendQuery take.
    uint32_t account = uint32_t(user->GetSteamID());
    return int64_t(ugc->CreateQueryUserUGCRequest(account, Steam_WholeInt(listType), Steam_WholeInt(matchingType),
                                                  Steam_WholeInt(sortOrder), 0, appId, Steam_WholeUint(page)));
}

int64_t Steam_UGC_CreateQueryUserEx(double listType, double matchingType, double sortOrder, double page,
                                    double accountId, double creatorAppId, double consumerAppId)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    // Unlike Steam_UGC_CreateQueryUser, the caller supplies the account and both app ids.
    return int64_t(ugc->CreateQueryUserUGCRequest(Steam_WholeUint(accountId), Steam_WholeInt(listType), Steam_WholeInt(matchingType),
                                                  Steam_WholeInt(sortOrder), Steam_WholeUint(creatorAppId),
                                                  Steam_WholeUint(consumerAppId), Steam_WholeUint(page)));
}

int64_t Steam_UGC_CreateQueryAll(double queryType, double matchingType, double page)
{
    ISteamUGC* ugc = Steam_UGC();
    uint32_t appId = 0;
    if (!ugc || !Steam_ClientAppId(&appId)) return -1;
    // Creator app 0 and consumer app set to this client's app id; -1 when the interface or the app
    // id is missing.
    return int64_t(ugc->CreateQueryAllUGCRequest(Steam_WholeInt(queryType), Steam_WholeInt(matchingType), 0, appId,
                                                 Steam_WholeUint(page)));
}

int64_t Steam_UGC_CreateQueryAllEx(double queryType, double matchingType, double page, double creatorAppId,
                                   double consumerAppId)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    return int64_t(ugc->CreateQueryAllUGCRequest(Steam_WholeInt(queryType), Steam_WholeInt(matchingType),
                                                 Steam_WholeUint(creatorAppId), Steam_WholeUint(consumerAppId),
                                                 Steam_WholeUint(page)));
}

// Each expansion defines a function that returns -1 with no interface and otherwise 1 or 0 from
// the client call; Call is pasted after ugc->, so it can use query and value.
#define UGC_QUERY_SETTER(Name, ArgType, Call)                    \
    double Name(int64_t query, ArgType value)                    \
    {                                                            \
        ISteamUGC* ugc = Steam_UGC();                            \
        if (!ugc) return -1;                                     \
        return ugc->Call ? 1 : 0;                                \
    }

// These act on a handle from a CreateQuery function before Steam_UGC_SendQuery; once the answer
// arrives, the handler releases that handle.
UGC_QUERY_SETTER(Steam_UGC_QuerySetCloudFilenameFilter, const char*,
                 SetCloudFileNameFilter(uint64_t(query), value ? value : ""))
UGC_QUERY_SETTER(Steam_UGC_QuerySetMatchAnyTag, double, SetMatchAnyTag(uint64_t(query), Flag(value)))
UGC_QUERY_SETTER(Steam_UGC_QuerySetSearchText, const char*, SetSearchText(uint64_t(query), value ? value : ""))
UGC_QUERY_SETTER(Steam_UGC_QuerySetRankedByTrendDays, double, SetRankedByTrendDays(uint64_t(query), Steam_WholeUint(value)))
UGC_QUERY_SETTER(Steam_UGC_QueryAddRequiredTag, const char*, AddRequiredTag(uint64_t(query), value ? value : ""))
UGC_QUERY_SETTER(Steam_UGC_QueryAddExcludedTag, const char*, AddExcludedTag(uint64_t(query), value ? value : ""))
UGC_QUERY_SETTER(Steam_UGC_QuerySetReturnLongDescription, double,
                 SetReturnLongDescription(uint64_t(query), Flag(value)))
UGC_QUERY_SETTER(Steam_UGC_QuerySetReturnTotalOnly, double, SetReturnTotalOnly(uint64_t(query), Flag(value)))
UGC_QUERY_SETTER(Steam_UGC_QuerySetAllowCachedResponse, double,
                 SetAllowCachedResponse(uint64_t(query), Steam_WholeUint(value)))

#undef UGC_QUERY_SETTER

double Steam_UGC_SendQuery(int64_t query)
{
    ISteamUGC* ugc = Steam_UGC();
    if (!ugc) return -1;
    int id = AsyncRequest_TakeId();
    // The handler keeps the query handle so that it can release the query even when the answer
    // names handle 0.
    auto* handler = new CQueryUGCResultHandler(id, uint64_t(query));
    handler->Arm(ugc->SendQueryUGCRequest(uint64_t(query)));
    return id;
}
