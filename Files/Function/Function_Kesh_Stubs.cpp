// The platform-service built-ins of services this platform does not have:
// advertising, badges, social networks, ratings, haptics, analytics, tile
// and online-save services and the console services.  Each reads its
// arguments, hands them to the platform hook (which does nothing or answers
// a constant) and sets its fixed result; "undefined" results leave the
// value as the caller made it.

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Function/Function_Kesh.h"
#include "Files/Function/Function_Kesh_Internal.h"
#include "Files/Variable/Variable_Convert.h"
#include "Files/State/Shell.h"

namespace {

constexpr const char* kNotSupported = "Windows Phone functionality not supported on this platform\n";

// Advertising slots are 0 to 4.
bool AdSlot(int32_t slot)
{
    if (slot >= 0 && slot <= 4) return true;
    Error_Report("Illegal advertising slot number", false);
    return false;
}

void SetEmptyString(RValue* result) { RValue_SetString(result, nullptr); }

// --- Advertising ------------------------------------------------------------------------------

KESH_ROUTINE(F_AdsEnable) { Mac_EnableAds(Kesh_Int(argc, args, 0), Kesh_Int(argc, args, 1), Kesh_Int(argc, args, 2)); }
KESH_ROUTINE(F_KeshEnableAds) { Mac_EnableAds(Kesh_Int(argc, args, 0), Kesh_Int(argc, args, 1), 0); }

// Also Kesh_DisableAds, registered without arguments: it disables slot 0.
KESH_ROUTINE(F_AdsDisable)
{
    // For the Kesh_DisableAds alias argc is 0, so Kesh_Int answers 0 without touching args; that
    // is how the alias reaches slot 0.
    int32_t slot = Kesh_Int(argc, args, 0);
    // Only a slot that passes AdSlot reaches the hook. Neither path sets a result.
    if (AdSlot(slot)) Kesh_Hooks().disableAds(slot);
}

// When called with no argument the hook receives nullptr, not a read past the arguments.
KESH_ROUTINE(F_AdsEvent) { Mac_AdsEvent(Kesh_String(argc, args, 0)); }
KESH_ROUTINE(F_AdsEventPreload) { Mac_AdsEventPreload(Kesh_String(argc, args, 0)); }

// An illegal slot reports the error and sets no result. A legal one turns the hook's width into a
// real.
KESH_ROUTINE(F_AdsGetDisplayWidth)
{
    int32_t slot = Kesh_Int(argc, args, 0);
    if (AdSlot(slot)) BuiltinResult_Real(result, Mac_AdsGetDisplayWidth(slot));
}

KESH_ROUTINE(F_AdsGetDisplayHeight)
{
    int32_t slot = Kesh_Int(argc, args, 0);
    if (AdSlot(slot)) BuiltinResult_Real(result, Mac_AdsGetDisplayHeight(slot));
}

// The slot comes last here (x, y, slot), while disable and the two display queries take it first.
KESH_ROUTINE(F_AdsMove)
{
    // The three values are read before the slot check, so an illegal slot still reads x and y but
    // makes no hook call.
    int32_t x = Kesh_Int(argc, args, 0), y = Kesh_Int(argc, args, 1), slot = Kesh_Int(argc, args, 2);
    if (AdSlot(slot)) Mac_AdsMove(x, y, slot);
}

// The availability and activity queries pass the hook's answer through as a real. The engagement
// ones are registered with one argument that they never read.
KESH_ROUTINE(F_AdsInterstitialAvailable) { BuiltinResult_Real(result, Mac_AdsInterstitialAvailable()); }
KESH_ROUTINE(F_AdsInterstitialDisplay) { BuiltinResult_Real(result, Mac_AdsInterstitialDisplay()); }
KESH_ROUTINE(F_AdsEngagementAvailable) { BuiltinResult_Real(result, Mac_AdsEngagementAvailable()); }
KESH_ROUTINE(F_AdsEngagementActive) { BuiltinResult_Real(result, Mac_AdsEngagementActive()); }
// Launch sets no result, so the caller's value stands.
KESH_ROUTINE(F_AdsEngagementLaunch) { Mac_AdsEngagementLaunch(); }
// ads_setup is registered with two arguments, but only the first, read as text, goes to the hook.
KESH_ROUTINE(F_AdsSetup) { Mac_AdsSetup(Kesh_String(argc, args, 0)); }
KESH_ROUTINE(F_AdsSetRewardCallback) { Mac_AdsSetRewardCallback(Kesh_Int(argc, args, 0)); }

// --- Badges, shop, ratings ----------------------------------------------------------------------

KESH_ROUTINE(F_PlayHavenAddBadge)
{
    // The badge rectangle is read as x, y, w, h from arguments 0 to 3, with the text at index 4;
    // the hook's answer becomes a real result.
    int32_t x = Kesh_Int(argc, args, 0), y = Kesh_Int(argc, args, 1);
    int32_t w = Kesh_Int(argc, args, 2), h = Kesh_Int(argc, args, 3);
    BuiltinResult_Real(result, Mac_PlayHavenAddBadge(x, y, w, h, Kesh_String(argc, args, 4)));
}

// Positioning, hiding and updating always answer 0 whatever the hook does, unlike adding, which
// passes on the hook's answer.
KESH_ROUTINE(F_PlayHavenPositionBadge)
{
    int32_t x = Kesh_Int(argc, args, 0), y = Kesh_Int(argc, args, 1);
    int32_t w = Kesh_Int(argc, args, 2), h = Kesh_Int(argc, args, 3);
    Mac_PlayHavenPositionBadge(x, y, w, h);
    BuiltinResult_Real(result, 0.0);
}

KESH_ROUTINE(F_PlayHavenHideBadge)
{
    Mac_PlayHavenHideBadge();
    BuiltinResult_Real(result, 0.0);
}

KESH_ROUTINE(F_PlayHavenUpdateBadge)
{
    Mac_PlayHavenUpdateBadge();
    BuiltinResult_Real(result, 0.0);
}

// The reward and shop displays take no arguments and set no result.
KESH_ROUTINE(F_PocketChangeDisplayReward) { Mac_PocketChangeDisplayReward(); }
KESH_ROUTINE(F_PocketChangeDisplayShop) { Mac_PocketChangeDisplayShop(); }
// Every clickable_* name maps here whatever count it is registered with (1 to 8). No argument is
// read and no result is set.
KESH_ROUTINE(F_Nothing) {}

// Four texts go to the hook in argument order, and any missing one arrives as nullptr. Both
// shop_leave_rating and Kesh_LeaveRating use this routine with four arguments.
KESH_ROUTINE(F_LeaveRating)
{
    const char* text = Kesh_String(argc, args, 0);
    const char* yes = Kesh_String(argc, args, 1);
    const char* no = Kesh_String(argc, args, 2);
    Mac_LeaveRating(text, yes, no, Kesh_String(argc, args, 3));
}

// --- Social network -----------------------------------------------------------------------------

KESH_ROUTINE(F_FacebookInit) { BuiltinResult_Real(result, Mac_FacebookInit()); }

// The permissions value is argument 0 and the second integer is argument 1, both passed unchanged
// to the hook.
KESH_ROUTINE(F_FacebookLogin)
{
    int32_t permissions = Kesh_Int(argc, args, 0);
    BuiltinResult_Real(result, Mac_FacebookLogin(permissions, Kesh_Int(argc, args, 1)));
}

// The hook's text becomes a string result; these getters answer strings where the other
// social-network calls answer reals.
KESH_ROUTINE(F_FacebookStatus) { RValue_SetString(result, Mac_FacebookStatus()); }

// Order is path, method, the parameters value, then a fourth integer, matching the four registered
// arguments.
KESH_ROUTINE(F_FacebookGraphRequest)
{
    const char* path = Kesh_String(argc, args, 0);
    const char* method = Kesh_String(argc, args, 1);
    int32_t parameters = Kesh_Int(argc, args, 2);
    BuiltinResult_Real(result, Mac_FacebookGraphRequest(path, method, parameters, Kesh_Int(argc, args, 3)));
}

// The dialog kind is text, followed by two integers at indexes 1 and 2.
KESH_ROUTINE(F_FacebookDialog)
{
    const char* kind = Kesh_String(argc, args, 0);
    int32_t parameters = Kesh_Int(argc, args, 1);
    BuiltinResult_Real(result, Mac_FacebookDialog(kind, parameters, Kesh_Int(argc, args, 2)));
}

KESH_ROUTINE(F_FacebookLogout) { BuiltinResult_Real(result, Mac_FacebookLogout()); }
KESH_ROUTINE(F_FacebookUserId) { RValue_SetString(result, Mac_FacebookUserId()); }
KESH_ROUTINE(F_FacebookAccessToken) { RValue_SetString(result, Mac_FacebookAccessToken()); }
// F_RealZero and F_RealMinusOne are shared answers. Several stub names map to them, and every
// console-service name answers -1 through F_RealMinusOne.
KESH_ROUTINE(F_RealZero) { BuiltinResult_Real(result, 0.0); }
KESH_ROUTINE(F_RealMinusOne) { BuiltinResult_Real(result, -1.0); }
// Used by the string stub and by all five online-save names, so even the state queries answer
// empty text rather than a number.
KESH_ROUTINE(F_EmptyString) { SetEmptyString(result); }

// The seven texts are gathered in a loop. Any index at or beyond argc gives nullptr, so a short
// call still passes seven pointers.
KESH_ROUTINE(F_FacebookPostMessage)
{
    const char* t[7];
    for (int i = 0; i < 7; ++i) t[i] = Kesh_String(argc, args, i);
    BuiltinResult_Real(result, Mac_FacebookPostMessage(t[0], t[1], t[2], t[3], t[4], t[5], t[6]));
}

// Four texts at indexes 0 to 3, then an integer at index 4.
KESH_ROUTINE(F_FacebookSendInvite)
{
    const char* t[4];
    for (int i = 0; i < 4; ++i) t[i] = Kesh_String(argc, args, i);
    BuiltinResult_Real(result, Mac_FacebookSendInvite(t[0], t[1], t[2], t[3], Kesh_Int(argc, args, 4)));
}

// --- Haptics and analytics ------------------------------------------------------------------------

KESH_ROUTINE(F_ImmersionPlayEffect) { Mac_ImmersionPlayEffect(Kesh_Int(argc, args, 0)); }
KESH_ROUTINE(F_ImmersionStop) { Mac_ImmersionStop(); }
// The plain event passes only the name. The extended form below falls back to this same hook when
// it has no pairs.
KESH_ROUTINE(F_AnalyticsEvent) { Kesh_Hooks().analyticsEvent(Kesh_String(argc, args, 0)); }

// (name, key1, value1, key2, value2, ...): keys are strings and values
// reals; an odd last argument is ignored.
KESH_ROUTINE(F_AnalyticsEventExt)
{
    // A missing name reads as nullptr and is still sent.
    const char* name = Kesh_String(argc, args, 0);
    std::vector<const char*> keys, values;
    std::vector<std::string> texts;
    bool malformed = false;
    // Pairs start at index 1. With argc 4 (name, key, value, extra), only i = 1 runs, since at i =
    // 3 the test 4 < 4 fails, so the extra argument is skipped. With argc 1 or 2 no pair is read.
    for (int i = 1; i + 1 < argc; i += 2) {
        // A pair of the wrong kinds marks the call malformed and the loop goes on. After the loop
        // the whole call is refused, so no hook sees a partial list.
        if ((args[i].kind & KIND_MASK) != VALUE_STRING || (args[i + 1].kind & KIND_MASK) != VALUE_REAL) {
            malformed = true;
            continue;
        }
        // The key is the string's own buffer, or nullptr when the value carries no string
        // reference.
        keys.push_back(args[i].pRefString ? args[i].pRefString->m_pString : nullptr);
        char text[64];
        // "%.17g" prints enough digits for the double to read back unchanged; 0.1 becomes
        // "0.10000000000000001", well within 64 bytes.
        snprintf(text, sizeof text, "%.17g", args[i + 1].val);
        // The texts own the value strings for the rest of the call, because the hook receives only
        // pointers.
        texts.emplace_back(text);
    }
    if (malformed) {
        Error_Show("malformed analytics parameter must be string, number pair", false);
        return;
    }
    // The pointers are taken only after the loop. Each emplace_back can reallocate texts and move
    // its strings, which would leave earlier c_str pointers dangling.
    for (const std::string& t : texts) values.push_back(t.c_str());
    // Keys and values always grow together, so their sizes match. A call with only a name sends
    // the plain event.
    if (!keys.empty())
        Kesh_Hooks().analyticsEventExt(name, int(keys.size()), keys.data(), values.data());
    else
        Kesh_Hooks().analyticsEvent(name);
}

// --- Tile service ---------------------------------------------------------------------------------

// The built-ins of one text argument each print their usage line unless
// given exactly one string.
template <const char* Usage>
KESH_ROUTINE(F_TileText)
{
    // The result is set to 0 before the check, so both the accepted and the usage path answer 0.
    BuiltinResult_Real(result, 0.0);
    // Only a call with exactly one argument that is a string prints the not-supported text. Any
    // other count or kind prints that name's usage line instead.
    gMainConsole->Output("%s", argc == 1 && Kesh_IsString(argc, args, 0) ? kNotSupported : Usage);
}

// Each use makes one char array. For a Name and "title" the text is "incorrect arguments to Name(
// title )\n". Each array's address is the template argument, giving one F_TileText per name.
#define TILE_USAGE(Name, Text) constexpr char kUsage_##Name[] = "incorrect arguments to " #Name "( " Text " )\n";
TILE_USAGE(winphone_tile_title, "title")
TILE_USAGE(winphone_tile_back_title, "title")
TILE_USAGE(winphone_tile_back_content, "content")
TILE_USAGE(winphone_tile_back_content_wide, "content")
TILE_USAGE(winphone_tile_front_image, "filename")
TILE_USAGE(winphone_tile_front_image_small, "filename")
TILE_USAGE(winphone_tile_front_image_wide, "filename")
TILE_USAGE(winphone_tile_back_image, "filename")
TILE_USAGE(winphone_tile_back_image_wide, "filename")
TILE_USAGE(winphone_tile_icon_image, "filename")
TILE_USAGE(winphone_tile_small_icon_image, "filename")
TILE_USAGE(winphone_tile_small_background_image, "filename")
#undef TILE_USAGE

KESH_ROUTINE(F_TileNotSupported) { gMainConsole->Output("%s", kNotSupported); }

// Prints the message and answers 0 for any arguments; no count or kind is checked.
KESH_ROUTINE(F_TileWideContent)
{
    gMainConsole->Output("%s", kNotSupported);
    BuiltinResult_Real(result, 0.0);
}

// The result is 0 on every path. One to nine arguments are accepted, but only the first one's kind
// is checked: ten filenames, or none, take the usage path.
KESH_ROUTINE(F_TileCycleImages)
{
    BuiltinResult_Real(result, 0.0);
    if (argc >= 1 && argc <= 9 && Kesh_IsString(argc, args, 0)) {
        gMainConsole->Output("%s", kNotSupported);
        return;
    }
    gMainConsole->Output(
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    // The usage line is printed first, then the error is reported.
    Error_Report("Illegal argument count", false);
}

// --- Console services -----------------------------------------------------------------------------

struct NameCount {
    // The script name a console-service built-in is registered under.
    const char* name;
    // The registered count, with -1 accepting any count.
    int argc;
};

// Every entry is registered to F_RealMinusOne, so each of these names answers -1 whatever it is
// given.
const NameCount kConsoleServices[] = {
    {"xboxone_get_user_count", 0}, {"xboxone_get_user", 1}, {"xboxone_get_activating_user", 1},
    {"xboxone_user_is_active", 1}, {"xboxone_user_is_guest", 1}, {"xboxone_user_is_signed_in", 1},
    {"xboxone_user_is_remote", 1}, {"xboxone_gamedisplayname_for_user", 1},
    {"xboxone_appdisplayname_for_user", 1}, {"xboxone_user_id_for_user", 1}, {"xboxone_agegroup_for_user", 1},
    {"xboxone_gamerscore_for_user", 1}, {"xboxone_reputation_for_user", 1}, {"xboxone_user_for_pad", 1},
    {"xboxone_pad_count_for_user", 1}, {"xboxone_pad_for_user", 2}, {"xboxone_sponsor_for_user", 2},
    {"xboxone_show_account_picker", 2}, {"xboxone_sprite_add_from_gamerpicture", 4},
    {"xboxone_show_profile_card_for_user", 2}, {"xboxone_generate_player_session_id", 0},
    {"xboxone_set_savedata_user", 1}, {"xboxone_get_savedata_user", 0}, {"xboxone_get_file_error", 0},
    {"xboxone_was_terminated", 0}, {"xboxone_is_suspending", 0}, {"xboxone_is_constrained", 0},
    {"xboxone_suspend", 0}, {"xboxone_show_help", 1}, {"xboxone_check_privilege", 3}, {"xboxone_fire_event", -1},
    {"xboxone_get_stats_for_user", -1}, {"xboxone_stats_setup", 2}, {"xboxone_set_rich_presence", 3},
    {"xboxone_matchmaking_create", 4}, {"xboxone_matchmaking_find", 3}, {"xboxone_matchmaking_start", 1},
    {"xboxone_matchmaking_stop", 1}, {"xboxone_matchmaking_session_get_users", 1},
    {"xboxone_matchmaking_session_leave", 1}, {"xboxone_matchmaking_send_invites", 3},
    {"xboxone_matchmaking_set_joinable_session", 2}, {"xboxone_matchmaking_join_invite", 4},
    {"xboxone_chat_add_user_to_channel", 2}, {"xboxone_chat_remove_user_from_channel", 2},
    {"xboxone_chat_set_muted", 1}, {"xboxone_set_service_configuration_id", 1},
    {"xboxone_read_player_leaderboard", 4},
    {"xboxlive_get_user_count", 0}, {"xboxlive_get_user", 1}, {"xboxlive_get_activating_user", 1},
    {"xboxlive_user_is_active", 1}, {"xboxlive_user_is_guest", 1}, {"xboxlive_user_is_signed_in", 1},
    {"xboxlive_user_is_remote", 1}, {"xboxlive_gamedisplayname_for_user", 1},
    {"xboxlive_appdisplayname_for_user", 1}, {"xboxlive_user_id_for_user", 1},
    {"xboxlive_agegroup_for_user", 1}, {"xboxlive_gamerscore_for_user", 1}, {"xboxlive_reputation_for_user", 1},
    {"xboxlive_user_for_pad", 1}, {"xboxlive_pad_count_for_user", 1}, {"xboxlive_pad_for_user", 2},
    {"xboxlive_sponsor_for_user", 2}, {"xboxlive_show_account_picker", 2},
    {"xboxlive_sprite_add_from_gamerpicture", 4}, {"xboxlive_show_profile_card_for_user", 2},
    {"xboxlive_generate_player_session_id", 0}, {"xboxlive_read_player_leaderboard", 4},
    {"xboxlive_set_savedata_user", 1}, {"xboxlive_get_savedata_user", 0}, {"xboxlive_get_file_error", 0},
    {"xboxlive_fire_event", -1}, {"xboxlive_get_stats_for_user", -1}, {"xboxlive_stats_setup", 2},
    {"xboxlive_set_rich_presence", 3}, {"xboxlive_matchmaking_create", 4}, {"xboxlive_matchmaking_find", 3},
    {"xboxlive_matchmaking_start", 1}, {"xboxlive_matchmaking_stop", 1},
    {"xboxlive_matchmaking_session_get_users", 1}, {"xboxlive_matchmaking_session_leave", 1},
    {"xboxlive_matchmaking_send_invites", 3}, {"xboxlive_matchmaking_set_joinable_session", 2},
    {"xboxlive_matchmaking_join_invite", 4}, {"xboxlive_chat_add_user_to_channel", 2},
    {"xboxlive_chat_remove_user_from_channel", 2}, {"xboxlive_chat_set_muted", 2},
    {"xboxlive_set_service_configuration_id", 1},
    {"uwp_was_terminated", 0}, {"uwp_is_suspending", 0}, {"uwp_is_constrained", 0}, {"uwp_suspend", 0},
    {"uwp_show_help", 1}, {"uwp_check_privilege", 3},
    {"psn_get_leaderboard_score_range", 4}, {"psn_default_user_name", 0}, {"psn_name_for_pad", 1},
    {"psn_unlock_trophy", 2}, {"psn_init_np_libs", 3}, {"psn_exit_np_libs", 0}, {"psn_get_leaderboard_score", 2},
    {"psn_post_leaderboard_score", 3}, {"psn_post_leaderboard_score_comment", 4},
    {"psn_check_np_availability", 2}, {"psn_tick_error_dialog", 0}, {"psn_get_friends_scores", 4},
    {"psn_name_for_user", 1}, {"psn_default_user", 0}, {"psn_user_for_pad", 1},
    {"psn_set_content_restriction", 1}, {"psn_load_modules", 0}, {"psn_get_avatar_url", 1},
    {"psn_get_tus_data", 2}, {"psn_set_tus_data", 4}, {"psn_get_tus_variable", 2}, {"psn_set_tus_variable", 3},
    {"psn_delete_tus_data", 2}, {"psn_content_restriction_add", 2}, {"psn_net_check", 1},
    {"psn_setup_trophies", 0}, {"psn_tick", 0}, {"psn_init_trophy", 1}, {"psn_np_status", 1},
    {"psn_show_error_dialog", 1}, {"psn_check_free_space", 2},
    {"matchmaking_reset_create_params", 0}, {"matchmaking_add_create_param", 2},
    {"matchmaking_session_create", 2}, {"matchmaking_session_get_users", 1},
    {"matchmaking_session_get_owner", 1}, {"matchmaking_session_set_closed", 1},
    {"matchmaking_session_set_open", 1}, {"matchmaking_reset_find_params", 0},
    {"matchmaking_add_find_param", 3}, {"matchmaking_session_find", 0}, {"matchmaking_session_join", 1},
    {"matchmaking_session_leave", 1}, {"matchmaking_session_update", 1}, {"matchmaking_start", 2},
    {"matchmaking_stop", 0}, {"matchmaking_send_invites", 3}, {"matchmaking_tick_invites", 0},
    {"matchmaking_join_invite", 1},
    {"ps4_share_screenshot_enable", 1}, {"ps4_share_video_enable", 1}, {"video_open", 1}, {"video_close", 0},
    {"video_draw", 0}, {"video_set_volume", 1},
};
// Adding or removing an entry without changing this count stops the build.
static_assert(sizeof kConsoleServices / sizeof kConsoleServices[0] == 151, "151 console-service built-ins");

// Registration runs in table order. Aliases share a routine with the name they stand for. A count
// lower than the routine reads, such as Kesh_DisableAds with 0, works because the Kesh_* readers
// answer zeros past argc.
const KeshRegistration kStubs[] = {
    {"ads_enable", 3, F_AdsEnable},
    {"Kesh_EnableAds", 5, F_KeshEnableAds},
    {"ads_disable", 1, F_AdsDisable},
    {"Kesh_DisableAds", 0, F_AdsDisable},
    {"ads_event", 1, F_AdsEvent},
    {"ads_event_preload", 1, F_AdsEventPreload},
    {"ads_get_display_width", 1, F_AdsGetDisplayWidth},
    {"ads_get_display_height", 1, F_AdsGetDisplayHeight},
    {"ads_move", 3, F_AdsMove},
    {"ads_interstitial_available", 0, F_AdsInterstitialAvailable},
    {"ads_interstitial_display", 0, F_AdsInterstitialDisplay},
    {"ads_engagement_available", 1, F_AdsEngagementAvailable},
    {"ads_engagement_active", 1, F_AdsEngagementActive},
    {"ads_engagement_launch", 1, F_AdsEngagementLaunch},
    {"ads_setup", 2, F_AdsSetup},
    {"ads_set_reward_callback", 1, F_AdsSetRewardCallback},
    {"playhaven_add_notification_badge", 5, F_PlayHavenAddBadge},
    {"playhaven_position_notification_badge", 4, F_PlayHavenPositionBadge},
    {"playhaven_hide_notification_badge", 0, F_PlayHavenHideBadge},
    {"playhaven_update_notification_badge", 0, F_PlayHavenUpdateBadge},
    {"pocketchange_display_reward", 0, F_PocketChangeDisplayReward},
    {"pocketchange_display_shop", 0, F_PocketChangeDisplayShop},
    {"clickable_add", 6, F_Nothing},
    {"clickable_add_ext", 8, F_Nothing},
    {"clickable_change", 4, F_Nothing},
    {"clickable_change_ext", 5, F_Nothing},
    {"clickable_delete", 1, F_Nothing},
    {"clickable_exists", 1, F_Nothing},
    {"clickable_set_style", 2, F_Nothing},
    {"shop_leave_rating", 4, F_LeaveRating},
    {"Kesh_LeaveRating", 4, F_LeaveRating},
    {"facebook_init", 0, F_FacebookInit},
    {"facebook_login", 2, F_FacebookLogin},
    {"facebook_status", 0, F_FacebookStatus},
    {"facebook_graph_request", 4, F_FacebookGraphRequest},
    {"facebook_dialog", 3, F_FacebookDialog},
    {"facebook_logout", 0, F_FacebookLogout},
    {"facebook_user_id", 0, F_FacebookUserId},
    {"facebook_accesstoken", 0, F_FacebookAccessToken},
    {"facebook_launch_offerwall", 1, F_RealZero},
    {"facebook_post_message", 7, F_FacebookPostMessage},
    {"facebook_send_invite", 5, F_FacebookSendInvite},
    {"facebook_check_permission", 1, F_RealZero},
    {"facebook_request_read_permissions", 1, F_RealZero},
    {"facebook_request_publish_permissions", 1, F_RealZero},
    {"immersion_play_effect", 1, F_ImmersionPlayEffect},
    {"immersion_stop", 0, F_ImmersionStop},
    {"analytics_event", 1, F_AnalyticsEvent},
    {"analytics_event_ext", -1, F_AnalyticsEventExt},
    {"extension_stubfunc_real", 0, F_RealZero},
    {"extension_stubfunc_string", 0, F_EmptyString},
    {"Kesh_GetSessionKey", 0, F_RealZero},
    {"Kesh_SelectPicture", 0, F_RealMinusOne},
    {"Kesh_GetPictureSprite", 0, F_RealMinusOne},
    {"device_ios_get_imagename", 0, F_RealMinusOne},
    {"device_ios_get_image", 0, F_RealMinusOne},
    // The online save service: login, save, load and two state queries.
    {"onlinesave_login", 2, F_EmptyString},
    {"onlinesave_save", 2, F_EmptyString},
    {"onlinesave_load", 1, F_EmptyString},
    {"onlinesave_is_logged_in", 0, F_EmptyString},
    {"onlinesave_is_loaded", 0, F_EmptyString},
    {"winphone_tile_title", 1, F_TileText<kUsage_winphone_tile_title>},
    {"winphone_tile_back_title", 1, F_TileText<kUsage_winphone_tile_back_title>},
    {"winphone_tile_back_content", 1, F_TileText<kUsage_winphone_tile_back_content>},
    {"winphone_tile_back_content_wide", 1, F_TileText<kUsage_winphone_tile_back_content_wide>},
    {"winphone_tile_front_image", 1, F_TileText<kUsage_winphone_tile_front_image>},
    {"winphone_tile_front_image_small", 1, F_TileText<kUsage_winphone_tile_front_image_small>},
    {"winphone_tile_front_image_wide", 1, F_TileText<kUsage_winphone_tile_front_image_wide>},
    {"winphone_tile_back_image", 1, F_TileText<kUsage_winphone_tile_back_image>},
    {"winphone_tile_back_image_wide", 1, F_TileText<kUsage_winphone_tile_back_image_wide>},
    {"winphone_tile_icon_image", 1, F_TileText<kUsage_winphone_tile_icon_image>},
    {"winphone_tile_small_icon_image", 1, F_TileText<kUsage_winphone_tile_small_icon_image>},
    {"winphone_tile_small_background_image", 1, F_TileText<kUsage_winphone_tile_small_background_image>},
    {"winphone_tile_count", 1, F_TileNotSupported},
    {"winphone_tile_background_color", 1, F_TileNotSupported},
    {"winphone_tile_background_colour", 1, F_TileNotSupported},
    {"winphone_tile_wide_content", 2, F_TileWideContent},
    {"winphone_tile_cycle_images", -1, F_TileCycleImages},
};

}  // namespace

// Registers the table of named stubs first, then every console-service name.
void Kesh_RegisterStubFunctions()
{
    Kesh_RegisterAll(kStubs);
    // Each console name goes through Code_Function_Add with its own count but the same routine.
    for (const NameCount& c : kConsoleServices) Code_Function_Add(c.name, F_RealMinusOne, c.argc);
}
