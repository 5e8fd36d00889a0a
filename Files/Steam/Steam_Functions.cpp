// The 82 steam_ built-ins.  Each asks whether Steam runs; when it does not,
// it answers without calling anything (-1, 0, "", the 64-bit -1, or leaves
// the result as it is).  Otherwise it reads its arguments in order, calls
// one operation of the Steam layer and writes its answer.

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Steam/Steam_Layer.h"
#include "Files/Steam/Steam_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// Each reader takes the argument array plus an index and forwards to the Argument_Get reader of
// that type. The builtin bodies call them with their GameArgs, so every call names only the index
// it reads.
const char* S(const RValue* args, int i) { return Argument_GetString(args, i); }
double R(const RValue* args, int i) { return Argument_GetReal(args, i); }
double I(const RValue* args, int i) { return Argument_GetInt32(args, i); }  // an int passed on as a real
int32_t I32(const RValue* args, int i) { return Argument_GetInt32(args, i); }
// I64 reads all 64 bits, for Steam ids, published file ids and the UGC update and query handles; a
// double could not hold every such value exactly.
int64_t I64(const RValue* args, int i) { return Argument_GetInt64(args, i); }
// B is read only for the force flag of the two Ext score uploads; the plain uploads pass false.
bool B(const RValue* args, int i) { return Argument_GetBool(args, i); }

// A null text from the layer becomes "", so a TEXT_BUILTIN never stores a null string. For
// example, a language query answering null when the Apps slot is empty gives the script "".
void SetText(RValue* result, const char* text) { RValue_SetString(result, text ? text : ""); }

}  // namespace

// N: the arguments read (calls that pass fewer read the rest as 0).
#define STEAM_BUILTIN(Name, N, notRunning, body)                                      \
    static void Name(RValue* result, CInstance*, CInstance*, int argc, RValue* argv) \
    {                                                                                \
        if (!Steam_IsInitialised()) {                                                \
            notRunning;                                                              \
            return;                                                                  \
        }                                                                            \
        GameArgs<(N > 0 ? N : 1)> args(argc, argv);                                  \
        (void)args;                                                                  \
        body;                                                                        \
    }
// The answer is a real; the script sees -1 when Steam is not running, and otherwise whatever
// double the layer returns.
#define REAL_BUILTIN(Name, N, expr) STEAM_BUILTIN(Name, N, RValue_SetReal(result, -1), RValue_SetReal(result, (expr)))
// Used where "not running" should read as 0. F_SteamInitialised passes the constant 1, so it
// answers 1 when running and 0 when not.
#define ZERO_BUILTIN(Name, N, expr) STEAM_BUILTIN(Name, N, RValue_SetReal(result, 0), RValue_SetReal(result, (expr)))
// The answer is "" when not running; a running answer goes through SetText, so a null from the
// layer also ends as "".
#define TEXT_BUILTIN(Name, N, expr) STEAM_BUILTIN(Name, N, RValue_SetString(result, ""), SetText(result, (expr)))
// The answer is a 64-bit integer, for the user's Steam id and the UGC query handles; the 64-bit -1
// marks "not running".
#define INT64_BUILTIN(Name, N, expr) \
    STEAM_BUILTIN(Name, N, RValue_SetInt64(result, -1), RValue_SetInt64(result, (expr)))

// --- Overlay, user and app ------------------------------------------------------------

// The dialog index is read before the test.
static void F_SteamActivateOverlay(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    // GameArgs is built before the running test, so the index is read whether or not Steam runs; N
    // is 1 because only the dialog index is read.
    GameArgs<1> args(argc, argv);
    // The int goes straight to Steam_Friends_ActivateOverlay, which maps it to a dialog name; an
    // index outside 0 to 5 gives 0 there, not -1.
    int index = I32(args, 0);
    if (!Steam_IsInitialised()) {
        // Matches REAL_BUILTIN's answer when Steam is not running, so scripts see the same -1 from
        // every overlay call.
        RValue_SetReal(result, -1);
        return;
    }
    // The layer's double is stored as the real answer.
    RValue_SetReal(result, Steam_Friends_ActivateOverlay(index));
}
// With N of 0 the macro still builds a GameArgs of one slot, since (N > 0 ? N : 1) gives 1; the
// body never reads it.
REAL_BUILTIN(F_SteamIsOverlayEnabled, 0, Steam_Friends_IsOverlayEnabled())
REAL_BUILTIN(F_SteamIsOverlayActivated, 0, Steam_Friends_IsOverlayActivated())
TEXT_BUILTIN(F_SteamGetPersonaName, 0, Steam_Friends_GetPersonaName())
ZERO_BUILTIN(F_SteamInitialised, 0, 1)
REAL_BUILTIN(F_SteamIsUserLoggedOn, 0, Steam_User_IsLoggedOn())
INT64_BUILTIN(F_SteamGetUserSteamId, 0, Steam_User_GetSteamId())
TEXT_BUILTIN(F_SteamCurrentGameLanguage, 0, Steam_Apps_GetCurrentGameLanguage())
TEXT_BUILTIN(F_SteamAvailableLanguages, 0, Steam_Apps_GetAvailableGameLanguages())
ZERO_BUILTIN(F_SteamActivateOverlayBrowser, 1, Steam_Friends_ActivateOverlayBrowser(S(args, 0)))
ZERO_BUILTIN(F_SteamActivateOverlayUser, 2, Steam_Friends_ActivateOverlayUser(S(args, 0), I64(args, 1)))
ZERO_BUILTIN(F_SteamActivateOverlayStore, 1, Steam_Friends_ActivateOverlayStore(I(args, 0)))
ZERO_BUILTIN(F_SteamGetUserPersonaName, 1, Steam_Friends_GetUserPersonaName(I64(args, 0)))
REAL_BUILTIN(F_SteamGetAppId, 0, Steam_GetAppId())
REAL_BUILTIN(F_SteamGetUserAccountId, 0, Steam_User_GetAccountId())

// --- Cloud files, workshop publishing and screenshots ------------------------------------------

REAL_BUILTIN(F_SteamIsCloudEnabledForApp, 0, Steam_RemoteStorage_IsCloudEnabledForApp())
REAL_BUILTIN(F_SteamIsCloudEnabledForAccount, 0, Steam_RemoteStorage_IsCloudEnabledForAccount())
REAL_BUILTIN(F_SteamFilePersisted, 1, Steam_RemoteStorage_FilePersisted(S(args, 0)))
REAL_BUILTIN(F_SteamGetQuotaTotal, 0, Steam_RemoteStorage_GetQuotaTotal())
REAL_BUILTIN(F_SteamGetQuotaFree, 0, Steam_RemoteStorage_GetQuotaFree())
REAL_BUILTIN(F_SteamFileWrite, 3, Steam_RemoteStorage_FileWrite(S(args, 0), S(args, 1), I(args, 2)))
REAL_BUILTIN(F_SteamFileWriteFile, 2, Steam_RemoteStorage_FileWriteFile(S(args, 0), S(args, 1)))
STEAM_BUILTIN(F_SteamFileRead, 1, RValue_SetString(result, ""), {
    char* text = Steam_RemoteStorage_FileRead(S(args, 0));
    SetText(result, text);
    MEM_FREE(text);
})
REAL_BUILTIN(F_SteamFileDelete, 1, Steam_RemoteStorage_FileDelete(S(args, 0)))
REAL_BUILTIN(F_SteamFileExists, 1, Steam_RemoteStorage_FileExists(S(args, 0)))
REAL_BUILTIN(F_SteamFileSize, 1, Steam_RemoteStorage_FileSize(S(args, 0)))
REAL_BUILTIN(F_SteamFileShare, 1, Steam_RemoteStorage_FileShare(S(args, 0)))
REAL_BUILTIN(F_SteamPublishWorkshopFile, 4,
             Steam_RemoteStorage_PublishWorkshopFile(S(args, 0), S(args, 1), S(args, 2), S(args, 3)))
REAL_BUILTIN(F_SteamIsScreenshotRequested, 0, Steam_Screenshots_IsScreenshotRequested())
REAL_BUILTIN(F_SteamSendScreenshot, 3, Steam_Screenshots_SendScreenshot(S(args, 0), I(args, 1), I(args, 2)))

// --- Achievements and statistics --------------------------------------------------------------

REAL_BUILTIN(F_SteamSetAchievement, 1, Steam_UserStats_SetAchievement(S(args, 0)))
REAL_BUILTIN(F_SteamGetAchievement, 1, Steam_UserStats_GetAchievement(S(args, 0)))
REAL_BUILTIN(F_SteamClearAchievement, 1, Steam_UserStats_ClearAchievement(S(args, 0)))
REAL_BUILTIN(F_SteamSetStatInt, 2, Steam_UserStats_SetStatInt(S(args, 0), I(args, 1)))
// The value is read as an int: its fraction is dropped before it is set.
REAL_BUILTIN(F_SteamSetStatFloat, 2, Steam_UserStats_SetStatFloat(S(args, 0), I(args, 1)))
REAL_BUILTIN(F_SteamSetStatAvgRate, 3, Steam_UserStats_SetStatAvgRate(S(args, 0), R(args, 1), R(args, 2)))
REAL_BUILTIN(F_SteamGetStatInt, 1, Steam_UserStats_GetStatInt(S(args, 0)))
REAL_BUILTIN(F_SteamGetStatFloat, 1, Steam_UserStats_GetStatFloat(S(args, 0)))
REAL_BUILTIN(F_SteamGetStatAvgRate, 1, Steam_UserStats_GetStatAvgRate(S(args, 0)))
STEAM_BUILTIN(F_SteamResetAllStats, 0, (void)result, Steam_UserStats_ResetAllStats())
STEAM_BUILTIN(F_SteamResetAllStatsAchievements, 0, (void)result, Steam_UserStats_ResetAllStatsAchievements())
REAL_BUILTIN(F_SteamStatsReady, 0, Steam_UserStats_StatsReady())

// --- Leaderboards ---------------------------------------------------------------------------

REAL_BUILTIN(F_SteamCreateLeaderboard, 3, Steam_UserStats_CreateLeaderboard(S(args, 0), I(args, 1), I(args, 2)))
REAL_BUILTIN(F_SteamUploadScore, 2, Steam_UserStats_UploadScore(S(args, 0), I(args, 1), -1, false))
REAL_BUILTIN(F_SteamDownloadScoresAroundUser, 3,
             Steam_UserStats_DownloadScoresAroundUser(S(args, 0), I(args, 1), I(args, 2)))
REAL_BUILTIN(F_SteamDownloadScores, 3, Steam_UserStats_DownloadScores(S(args, 0), I(args, 1), I(args, 2)))
REAL_BUILTIN(F_SteamDownloadFriendsScores, 1, Steam_UserStats_DownloadFriendsScores(S(args, 0)))
REAL_BUILTIN(F_SteamUploadScoreBuffer, 3, Steam_UserStats_UploadScore(S(args, 0), I(args, 1), I32(args, 2), false))
REAL_BUILTIN(F_SteamUploadScoreExt, 3, Steam_UserStats_UploadScore(S(args, 0), I(args, 1), -1, B(args, 2)))
REAL_BUILTIN(F_SteamUploadScoreBufferExt, 4,
             Steam_UserStats_UploadScore(S(args, 0), I(args, 1), I32(args, 2), B(args, 3)))

// --- Workshop -------------------------------------------------------------------------------

REAL_BUILTIN(F_SteamUGCDownload, 2, Steam_UGC_Download(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCCreateItem, 2, Steam_UGC_CreateItem(I(args, 0), I(args, 1)))
// The published file id is read before the app id.
STEAM_BUILTIN(F_SteamUGCStartItemUpdate, 2, (void)result, {
    int64_t item = I64(args, 1);
    double app = I(args, 0);
    RValue_SetInt64(result, Steam_UGC_StartItemUpdate(app, item));
})
REAL_BUILTIN(F_SteamUGCSetItemTitle, 2, Steam_UGC_SetItemTitle(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCSetItemDescription, 2, Steam_UGC_SetItemDescription(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCSetItemVisibility, 2, Steam_UGC_SetItemVisibility(I64(args, 0), I(args, 1)))

// The string items of the array's first row become the tags; without any
// (or without an array) the answer is 0 and the client is not called.
static void F_SteamUGCSetItemTags(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    // The running test comes before GameArgs is built, so when Steam is not running neither
    // argument is read.
    if (!Steam_IsInitialised()) {
        RValue_SetReal(result, -1);
        return;
    }
    GameArgs<2> args(argc, argv);
    // The update handle is read as 64 bits and passed on unchanged, as the other set_item builtins
    // do.
    int64_t update = I64(args, 0);
    // A reference into the GameArgs; the array is inspected where it lies and nothing is copied.
    const RValue& list = args[1];
    // Only the type bits of kind are compared. Any value that is not an array gives a null array,
    // which the next line turns into length 0.
    const RefArray* array = (list.kind & KIND_MASK) == VALUE_ARRAY ? list.pRefArray : nullptr;
    // Only row 0 is used, so the other rows of a two-dimensional array are ignored. Zero rows or a
    // null row table also give 0. Example: a one-row array ["a", 3, "b"] gives length 3.
    int length = array && array->m_rowCount > 0 && array->m_rows ? array->m_rows[0].length : 0;
    // With nothing to scan, the answer is 0 with no allocation and no call to the layer.
    if (length <= 0) {
        RValue_SetReal(result, 0);
        return;
    }
    // Room for length pointers, the most strings row 0 can hold; fewer may be filled when some
    // items are not strings.
    const char** texts = static_cast<const char**>(MEM_ALLOC(size_t(length) * sizeof(const char*), true));
    int count = 0;
    // Items are visited in array order, so the tags keep the order they have in the row.
    for (int i = 0; i < length; ++i) {
        const RValue& item = array->m_rows[0].items[i];
        // The exact kind is compared, so only plain string items count. With ["a", 3, "b"] the 3
        // is skipped, and count ends at 2 with texts holding "a" then "b".
        if (item.kind != VALUE_STRING) continue;
        // The pointers point into the array's own string storage, so they stay valid only while
        // the array is unchanged during this call. A string item with no string object adds a null
        // entry.
        texts[count++] = item.pRefString ? item.pRefString->m_pString : nullptr;
    }
    // When no item was a string, count is 0: the answer is 0 and Steam_UGC_SetItemTags is not
    // called. Otherwise its answer is stored.
    RValue_SetReal(result, count > 0 ? Steam_UGC_SetItemTags(update, texts, count) : 0);
    // Only the pointer array is freed; the strings it pointed to belong to the script's array.
    MEM_FREE(texts);
}

// Each setter takes the handle from steam_ugc_start_item_update as its first argument, read as 64
// bits, then a path or text.
REAL_BUILTIN(F_SteamUGCSetItemContent, 2, Steam_UGC_SetItemContent(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCSetItemPreview, 2, Steam_UGC_SetItemPreview(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCSubmitItemUpdate, 2, Steam_UGC_SubmitItemUpdate(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCGetItemUpdateProgress, 2, Steam_UGC_GetItemUpdateProgress(I64(args, 0), I32(args, 1)))
REAL_BUILTIN(F_SteamUGCSubscribeItem, 1, Steam_UGC_SubscribeItem(I64(args, 0)))
REAL_BUILTIN(F_SteamUGCUnsubscribeItem, 1, Steam_UGC_UnsubscribeItem(I64(args, 0)))
REAL_BUILTIN(F_SteamUGCNumSubscribedItems, 0, Steam_UGC_GetNumSubscribedItems())
REAL_BUILTIN(F_SteamUGCGetSubscribedItems, 1, Steam_UGC_GetSubscribedItems(I32(args, 0)))
REAL_BUILTIN(F_SteamUGCGetItemInstallInfo, 2, Steam_UGC_GetItemInstallInfo(I64(args, 0), I32(args, 1)))
REAL_BUILTIN(F_SteamUGCGetItemUpdateInfo, 2, Steam_UGC_GetItemUpdateInfo(I64(args, 0), I32(args, 1)))
REAL_BUILTIN(F_SteamUGCRequestItemDetails, 2, Steam_UGC_RequestItemDetails(I64(args, 0), I(args, 1)))
INT64_BUILTIN(F_SteamUGCCreateQueryUser, 4,
              Steam_UGC_CreateQueryUser(I(args, 0), I(args, 1), I(args, 2), I(args, 3)))
INT64_BUILTIN(F_SteamUGCCreateQueryUserEx, 7,
              Steam_UGC_CreateQueryUserEx(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5),
                                          I(args, 6)))
INT64_BUILTIN(F_SteamUGCCreateQueryAll, 3, Steam_UGC_CreateQueryAll(I(args, 0), I(args, 1), I(args, 2)))
INT64_BUILTIN(F_SteamUGCCreateQueryAllEx, 5,
              Steam_UGC_CreateQueryAllEx(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4)))
REAL_BUILTIN(F_SteamUGCQuerySetCloudFilenameFilter, 2,
             Steam_UGC_QuerySetCloudFilenameFilter(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCQuerySetMatchAnyTag, 2, Steam_UGC_QuerySetMatchAnyTag(I64(args, 0), I(args, 1)))
REAL_BUILTIN(F_SteamUGCQuerySetSearchText, 2, Steam_UGC_QuerySetSearchText(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCQuerySetRankedByTrendDays, 2, Steam_UGC_QuerySetRankedByTrendDays(I64(args, 0), I(args, 1)))
REAL_BUILTIN(F_SteamUGCQueryAddRequiredTag, 2, Steam_UGC_QueryAddRequiredTag(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCQueryAddExcludedTag, 2, Steam_UGC_QueryAddExcludedTag(I64(args, 0), S(args, 1)))
REAL_BUILTIN(F_SteamUGCQuerySetReturnLongDescription, 2,
             Steam_UGC_QuerySetReturnLongDescription(I64(args, 0), I(args, 1)))
REAL_BUILTIN(F_SteamUGCQuerySetReturnTotalOnly, 2, Steam_UGC_QuerySetReturnTotalOnly(I64(args, 0), I(args, 1)))
REAL_BUILTIN(F_SteamUGCQuerySetAllowCachedResponse, 2,
             Steam_UGC_QuerySetAllowCachedResponse(I64(args, 0), I(args, 1)))
REAL_BUILTIN(F_SteamUGCSendQuery, 1, Steam_UGC_SendQuery(I64(args, 0)))

void InitSteamFunctions()
{
    // Steam_Init runs before any name is registered. Registration does not depend on its outcome,
    // because each builtin asks Steam_IsInitialised itself every time it is called.
    Steam_Init();
    // Each name is bound to one builtin; the number is the argument count registered with that
    // name.
    Code_Function_Add("steam_activate_overlay", F_SteamActivateOverlay, 1);
    Code_Function_Add("steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0);
    Code_Function_Add("steam_is_overlay_activated", F_SteamIsOverlayActivated, 0);
    Code_Function_Add("steam_get_persona_name", F_SteamGetPersonaName, 0);
    // steam_initialised answers 1 while Steam runs and 0 otherwise, through ZERO_BUILTIN with the
    // constant 1.
    Code_Function_Add("steam_initialised", F_SteamInitialised, 0);
    Code_Function_Add("steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0);
    Code_Function_Add("steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0);
    Code_Function_Add("steam_file_persisted", F_SteamFilePersisted, 1);
    Code_Function_Add("steam_get_quota_total", F_SteamGetQuotaTotal, 0);
    Code_Function_Add("steam_get_quota_free", F_SteamGetQuotaFree, 0);
    // The length argument is truncated to an int before FileWrite receives it as a double.
    Code_Function_Add("steam_file_write", F_SteamFileWrite, 3);
    Code_Function_Add("steam_file_write_file", F_SteamFileWriteFile, 2);
    // The builtin frees the memory-manager block the layer returns right after SetText has used
    // it; a null block gives "".
    Code_Function_Add("steam_file_read", F_SteamFileRead, 1);
    Code_Function_Add("steam_file_delete", F_SteamFileDelete, 1);
    Code_Function_Add("steam_file_exists", F_SteamFileExists, 1);
    Code_Function_Add("steam_file_size", F_SteamFileSize, 1);
    Code_Function_Add("steam_file_share", F_SteamFileShare, 1);
    // The four strings are passed in order as file, preview, title and description.
    Code_Function_Add("steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4);
    Code_Function_Add("steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0);
    Code_Function_Add("steam_send_screenshot", F_SteamSendScreenshot, 3);
    Code_Function_Add("steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0);
    // The Steam id comes back as a 64-bit integer so that no bit is lost in a real.
    Code_Function_Add("steam_get_user_steam_id", F_SteamGetUserSteamId, 0);
    Code_Function_Add("steam_current_game_language", F_SteamCurrentGameLanguage, 1);
    Code_Function_Add("steam_available_languages", F_SteamAvailableLanguages, 1);
    Code_Function_Add("steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1);
    Code_Function_Add("steam_activate_overlay_user", F_SteamActivateOverlayUser, 2);
    Code_Function_Add("steam_activate_overlay_store", F_SteamActivateOverlayStore, 1);
    Code_Function_Add("steam_get_user_persona_name", F_SteamGetUserPersonaName, 1);
    Code_Function_Add("steam_set_achievement", F_SteamSetAchievement, 1);
    Code_Function_Add("steam_get_achievement", F_SteamGetAchievement, 1);
    Code_Function_Add("steam_clear_achievement", F_SteamClearAchievement, 1);
    Code_Function_Add("steam_set_stat_int", F_SteamSetStatInt, 2);
    Code_Function_Add("steam_set_stat_float", F_SteamSetStatFloat, 2);
    Code_Function_Add("steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3);
    Code_Function_Add("steam_get_stat_int", F_SteamGetStatInt, 1);
    Code_Function_Add("steam_get_stat_float", F_SteamGetStatFloat, 1);
    Code_Function_Add("steam_get_stat_avg_rate", F_SteamGetStatAvgRate, 1);
    // Both reset builtins leave the result untouched, whether or not Steam runs: the layer's
    // double is discarded and notRunning is (void)result.
    Code_Function_Add("steam_reset_all_stats", F_SteamResetAllStats, 0);
    Code_Function_Add("steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0);
    Code_Function_Add("steam_stats_ready", F_SteamStatsReady, 0);
    Code_Function_Add("steam_create_leaderboard", F_SteamCreateLeaderboard, 3);
    // steam_upload_score passes buffer index -1 and force false; the _buffer form sets the index,
    // the _ext form sets force, and _buffer_ext sets both. All four call
    // Steam_UserStats_UploadScore.
    Code_Function_Add("steam_upload_score", F_SteamUploadScore, 2);
    Code_Function_Add("steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3);
    Code_Function_Add("steam_download_scores", F_SteamDownloadScores, 3);
    Code_Function_Add("steam_download_friends_scores", F_SteamDownloadFriendsScores, 1);
    Code_Function_Add("steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3);
    Code_Function_Add("steam_upload_score_ext", F_SteamUploadScoreExt, 3);
    Code_Function_Add("steam_upload_score_buffer_ext", F_SteamUploadScoreBufferExt, 4);
    Code_Function_Add("steam_get_app_id", F_SteamGetAppId, 0);
    Code_Function_Add("steam_get_user_account_id", F_SteamGetUserAccountId, 0);

    // An item update starts with steam_ugc_start_item_update, whose 64-bit handle the set_item
    // calls and steam_ugc_submit_item_update take as their first argument.
    Code_Function_Add("steam_ugc_download", F_SteamUGCDownload, 2);
    Code_Function_Add("steam_ugc_create_item", F_SteamUGCCreateItem, 2);
    // Steam not running leaves the result as it was rather than -1. When running, the handle is
    // stored as a 64-bit integer.
    Code_Function_Add("steam_ugc_start_item_update", F_SteamUGCStartItemUpdate, 2);
    Code_Function_Add("steam_ugc_set_item_title", F_SteamUGCSetItemTitle, 2);
    Code_Function_Add("steam_ugc_set_item_description", F_SteamUGCSetItemDescription, 2);
    Code_Function_Add("steam_ugc_set_item_visibility", F_SteamUGCSetItemVisibility, 2);
    // The tags argument is an array whose first row supplies the strings, through the hand-written
    // builtin above.
    Code_Function_Add("steam_ugc_set_item_tags", F_SteamUGCSetItemTags, 2);
    Code_Function_Add("steam_ugc_set_item_content", F_SteamUGCSetItemContent, 2);
    Code_Function_Add("steam_ugc_set_item_preview", F_SteamUGCSetItemPreview, 2);
    Code_Function_Add("steam_ugc_submit_item_update", F_SteamUGCSubmitItemUpdate, 2);
    Code_Function_Add("steam_ugc_get_item_update_progress", F_SteamUGCGetItemUpdateProgress, 2);
    Code_Function_Add("steam_ugc_subscribe_item", F_SteamUGCSubscribeItem, 1);
    Code_Function_Add("steam_ugc_unsubscribe_item", F_SteamUGCUnsubscribeItem, 1);
    Code_Function_Add("steam_ugc_num_subscribed_items", F_SteamUGCNumSubscribedItems, 0);
    // The list id is passed as an int32_t; the layer returns a real.
    Code_Function_Add("steam_ugc_get_subscribed_items", F_SteamUGCGetSubscribedItems, 1);
    Code_Function_Add("steam_ugc_get_item_install_info", F_SteamUGCGetItemInstallInfo, 2);
    Code_Function_Add("steam_ugc_get_item_update_info", F_SteamUGCGetItemUpdateInfo, 2);
    Code_Function_Add("steam_ugc_request_item_details", F_SteamUGCRequestItemDetails, 2);
    // The create_query builtins answer a 64-bit query handle. Every query_set, query_add and
    // send_query call takes it as its first argument.
    Code_Function_Add("steam_ugc_create_query_user", F_SteamUGCCreateQueryUser, 4);
    // All seven arguments are truncated to ints and passed as reals, in the order list type,
    // matching type, sort order, page, account, creator app and consumer app.
    Code_Function_Add("steam_ugc_create_query_user_ex", F_SteamUGCCreateQueryUserEx, 7);
    Code_Function_Add("steam_ugc_create_query_all", F_SteamUGCCreateQueryAll, 3);
    Code_Function_Add("steam_ugc_create_query_all_ex", F_SteamUGCCreateQueryAllEx, 5);
    Code_Function_Add("steam_ugc_query_set_cloud_filename_filter", F_SteamUGCQuerySetCloudFilenameFilter, 2);
    Code_Function_Add("steam_ugc_query_set_match_any_tag", F_SteamUGCQuerySetMatchAnyTag, 2);
    Code_Function_Add("steam_ugc_query_set_search_text", F_SteamUGCQuerySetSearchText, 2);
    Code_Function_Add("steam_ugc_query_set_ranked_by_trend_days", F_SteamUGCQuerySetRankedByTrendDays, 2);
    Code_Function_Add("steam_ugc_query_add_required_tag", F_SteamUGCQueryAddRequiredTag, 2);
    Code_Function_Add("steam_ugc_query_add_excluded_tag", F_SteamUGCQueryAddExcludedTag, 2);
    Code_Function_Add("steam_ugc_query_set_return_long_description", F_SteamUGCQuerySetReturnLongDescription, 2);
    Code_Function_Add("steam_ugc_query_set_return_total_only", F_SteamUGCQuerySetReturnTotalOnly, 2);
    Code_Function_Add("steam_ugc_query_set_allow_cached_response", F_SteamUGCQuerySetAllowCachedResponse, 2);
    // steam_ugc_send_query takes the 64-bit query handle built by the calls above and answers a
    // real.
    Code_Function_Add("steam_ugc_send_query", F_SteamUGCSendQuery, 1);
}
