// Every platform-service registration: its name, its argument count and,
// for the built-ins that only answer a constant, that answer; the legacy
// Kesh_ names share their current name's routine; the constants and the
// read-only variables.

#include <set>

#include "Files/Code/Code_Constant.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "kesh_test_support.h"

namespace {

// args: one letter per argument, i an integer (real 1), r a real (0.5), s a
// text ("x").  expected: "u" the result stays undefined, "r:<n>" a real,
// "s:<text>" a string, "*" checked by the behaviour tests instead.
struct Row {
    // The name looked up with Code_Function_Find; a name may appear only once across kRows and
    // kConsole.
    const char* name;
    // Compared with the registered entry's argc as it stands; a few rows hold -1.
    int argc;
    // Read only when expected is not "*". Each letter adds one argument in order, and any letter
    // other than s or r becomes the integer 1.
    const char* args;
    // Compared with Expected() of the call's result; "*" skips the call.
    const char* expected;
};

// Rows grouped by service family. The rows whose count is -1 still give letters for the arguments
// passed.
const Row kRows[] = {
    // Virtual keys.
    {"virtual_key_add", 5, "iiiii", "*"}, {"virtual_key_delete", 1, "i", "*"}, {"virtual_key_show", 1, "i", "*"},
    {"virtual_key_hide", 1, "i", "*"}, {"Kesh_AddVirtualKey", 5, "iiiii", "*"}, {"Kesh_DeleteVirtualKey", 1, "i", "*"},
    {"Kesh_ShowVirtualKey", 1, "i", "*"}, {"Kesh_HideVirtualKey", 1, "i", "*"},
    // Achievements and leaderboards.
    {"achievement_available", 0, "", "r:0"}, {"achievement_post_score", 2, "sr", "r:0"},
    {"achievement_post", 2, "sr", "r:0"}, {"achievement_increment", 2, "sr", "r:0"},
    {"achievement_event", 1, "s", "r:0"}, {"achievement_login", 0, "", "u"}, {"achievement_logout", 0, "", "u"},
    {"achievement_reset", 0, "", "u"}, {"achievement_show_achievements", 0, "", "u"},
    {"achievement_show", 2, "is", "u"}, {"achievement_show_leaderboards", 0, "", "u"},
    {"achievement_load_friends", 0, "", "u"}, {"achievement_load_leaderboard", 4, "siii", "r:0"},
    {"achievement_get_pic", 1, "s", "u"}, {"achievement_get_info", 1, "s", "r:0"},
    {"achievement_load_progress", 0, "", "r:0"}, {"achievement_send_challenge", 5, "ssiis", "r:0"},
    {"achievement_get_challenges", 0, "", "u"}, {"achievement_show_challenge_notifications", 3, "iii", "u"},
    {"achievement_map_achievement", 2, "ss", "u"}, {"achievement_map_leaderboard", 3, "ssi", "u"},
    {"achievement_login_status", 0, "", "r:0"}, {"Kesh_LoginAchievements", 0, "", "u"},
    {"Kesh_LogoutAchievements", 0, "", "u"}, {"Kesh_PostAchievement", 2, "sr", "r:0"},
    {"Kesh_PostScore", 2, "sr", "r:0"}, {"Kesh_AchievementsAvailable", 0, "", "r:0"},
    // Challenge service.
    {"openfeint_start", 0, "", "u"}, {"openfeint_send_challenge", 3, "sss", "u"}, {"openfeint_send_invite", 1, "s", "u"},
    {"openfeint_send_social", 3, "sss", "u"}, {"openfeint_set_url", 1, "s", "u"},
    {"openfeint_accept_challenge", 0, "", "s:"}, {"openfeint_send_result", 2, "is", "u"},
    {"Kesh_OF_StartDashboard", 0, "", "u"}, {"Kesh_OF_AddAchievement", 2, "ss", "u"},
    {"Kesh_OF_AddLeaderboard", 3, "ssi", "u"}, {"Kesh_OF_SendChallenge", 3, "sss", "u"},
    {"Kesh_OF_SendInvite", 1, "s", "u"}, {"Kesh_OF_SendSocial", 3, "sss", "u"}, {"Kesh_OF_SetURL", 1, "s", "u"},
    {"Kesh_OF_AcceptChallenge", 0, "", "s:"}, {"Kesh_OF_IsOnline", 0, "", "r:0"},
    {"Kesh_OF_SendChallengeResult", 2, "is", "u"},
    // Cloud and URLs.
    {"cloud_file_save", 2, "ss", "*"}, {"cloud_string_save", 2, "ss", "*"}, {"cloud_synchronise", 0, "", "*"},
    {"url_open", 1, "s", "*"}, {"url_open_ext", 2, "ss", "*"}, {"url_open_full", 3, "sss", "*"},
    {"url_get_domain", 1, "s", "s:localhost"}, {"Kesh_OpenURL", 1, "s", "*"}, {"Kesh_OpenURL_ext", 2, "ss", "*"},
    {"Kesh_OpenURL_full", 3, "sss", "*"},
    // System and device queries.
    {"get_timer", 0, "", "*"}, {"os_get_config", 0, "", "*"}, {"os_get_info", 0, "", "*"},
    {"os_get_language", 0, "", "*"}, {"os_get_region", 0, "", "*"}, {"code_is_compiled", 0, "", "r:1"},
    {"display_get_dpi_x", 0, "", "*"}, {"display_get_dpi_y", 0, "", "*"}, {"os_is_paused", 0, "", "r:0"},
    {"window_has_focus", 0, "", "r:1"}, {"os_is_network_connected", 0, "", "*"},
    {"os_powersave_enable", 1, "i", "u"}, {"os_lock_orientation", 1, "i", "r:0"}, {"device_get_tilt_x", 0, "", "r:0"},
    {"device_get_tilt_y", 0, "", "r:0"}, {"device_get_tilt_z", 0, "", "r:0"}, {"device_is_keypad_open", 0, "", "r:0"},
    {"Kesh_GetTimer", 0, "", "*"}, {"Kesh_GetPlatform", 0, "", "r:1"}, {"Kesh_GetDevice", 0, "", "r:-1"},
    {"Kesh_GetCPUDetails", 0, "", "r:0"}, {"Kesh_GetConfig", 0, "", "*"}, {"Kesh_OSPauseEvent", 0, "", "r:0"},
    {"Kesh_GetTiltX", 0, "", "r:0"}, {"Kesh_GetTiltY", 0, "", "r:0"}, {"Kesh_GetTiltZ", 0, "", "r:0"},
    {"Kesh_IsKeypadOpen", 0, "", "r:0"},
    // GUI layer and mouse devices.
    {"display_set_gui_size", 2, "ii", "*"}, {"display_get_gui_width", 0, "", "*"},
    {"display_get_gui_height", 0, "", "*"}, {"display_set_gui_maximise", 2, "rr", "*"},
    {"device_mouse_raw_x", 1, "i", "*"}, {"device_mouse_raw_y", 1, "i", "*"}, {"device_mouse_x_to_gui", 1, "i", "*"},
    {"device_mouse_y_to_gui", 1, "i", "*"}, {"Kesh_MouseXRaw", 1, "i", "*"}, {"Kesh_MouseYRaw", 1, "i", "*"},
    {"device_mouse_check_button", 2, "ii", "*"}, {"device_mouse_check_button_pressed", 2, "ii", "*"},
    {"device_mouse_check_button_released", 2, "ii", "*"}, {"device_mouse_x", 1, "i", "*"},
    {"device_mouse_y", 1, "i", "*"}, {"Kesh_MouseCheckButton", 2, "ii", "*"},
    {"Kesh_MouseCheckButtonPressed", 2, "ii", "*"}, {"Kesh_MouseCheckButtonReleased", 2, "ii", "*"},
    {"Kesh_MouseX", 1, "i", "*"}, {"Kesh_MouseY", 1, "i", "*"},
    // Digests and encodings.
    {"base64_encode", 1, "s", "s:eA=="}, {"base64_decode", 1, "s", "s:"}, {"md5_string_unicode", 1, "s", "*"},
    {"md5_string_utf8", 1, "s", "s:9dd4e461268c8034f5c8564e155c67a6"}, {"md5_file", 1, "s", "s:"},
    {"sha1_string_unicode", 1, "s", "*"}, {"sha1_string_utf8", 1, "s", "s:11f6ad8ec52a2984abaafd7c3b516503785c2072"},
    {"sha1_file", 1, "s", "s:"},
    // Runner control.
    {"qvl_release_mode", 1, "i", "*"}, {"application_surface_draw_enable", 1, "i", "*"},
    {"application_get_position", 0, "", "*"}, {"application_surface_enable", 1, "i", "*"},
    {"application_surface_is_enabled", 0, "", "*"}, {"qkg_player_run", 4, "ssss", "*"},
    {"qkg_player_restarted", 0, "", "r:0"}, {"qkg_player_launch_args", 0, "", "s:"},
    // Stubs.
    {"ads_enable", 3, "iii", "u"}, {"Kesh_EnableAds", 5, "iiiii", "u"}, {"ads_disable", 1, "i", "u"},
    {"Kesh_DisableAds", 0, "", "u"}, {"ads_event", 1, "s", "u"}, {"ads_event_preload", 1, "s", "u"},
    {"ads_get_display_width", 1, "i", "r:0"}, {"ads_get_display_height", 1, "i", "r:0"}, {"ads_move", 3, "iii", "u"},
    {"ads_interstitial_available", 0, "", "r:0"}, {"ads_interstitial_display", 0, "", "r:0"},
    {"ads_engagement_available", 1, "i", "r:0"}, {"ads_engagement_active", 1, "i", "r:0"},
    {"ads_engagement_launch", 1, "i", "u"}, {"ads_setup", 2, "ss", "u"}, {"ads_set_reward_callback", 1, "i", "u"},
    {"playhaven_add_notification_badge", 5, "iiiis", "r:0"}, {"playhaven_position_notification_badge", 4, "iiii", "r:0"},
    {"playhaven_hide_notification_badge", 0, "", "r:0"}, {"playhaven_update_notification_badge", 0, "", "r:0"},
    {"pocketchange_display_reward", 0, "", "u"}, {"pocketchange_display_shop", 0, "", "u"},
    {"clickable_add", 6, "iiiiii", "u"}, {"clickable_add_ext", 8, "iiiiiiii", "u"}, {"clickable_change", 4, "iiii", "u"},
    {"clickable_change_ext", 5, "iiiii", "u"}, {"clickable_delete", 1, "i", "u"}, {"clickable_exists", 1, "i", "u"},
    {"clickable_set_style", 2, "ii", "u"}, {"shop_leave_rating", 4, "ssss", "u"}, {"Kesh_LeaveRating", 4, "ssss", "u"},
    {"facebook_init", 0, "", "r:0"}, {"facebook_login", 2, "ii", "r:0"}, {"facebook_status", 0, "", "s:IDLE"},
    {"facebook_graph_request", 4, "ssii", "r:0"}, {"facebook_dialog", 3, "sii", "r:0"},
    {"facebook_logout", 0, "", "r:0"}, {"facebook_user_id", 0, "", "s:"}, {"facebook_accesstoken", 0, "", "s:"},
    {"facebook_launch_offerwall", 1, "i", "r:0"}, {"facebook_post_message", 7, "sssssss", "r:0"},
    {"facebook_send_invite", 5, "ssssi", "r:0"}, {"facebook_check_permission", 1, "s", "r:0"},
    {"facebook_request_read_permissions", 1, "i", "r:0"}, {"facebook_request_publish_permissions", 1, "i", "r:0"},
    {"immersion_play_effect", 1, "i", "u"}, {"immersion_stop", 0, "", "u"}, {"analytics_event", 1, "s", "u"},
    {"analytics_event_ext", -1, "ssr", "u"}, {"extension_stubfunc_real", 0, "", "r:0"},
    {"extension_stubfunc_string", 0, "", "s:"}, {"Kesh_GetSessionKey", 0, "", "r:0"},
    {"Kesh_SelectPicture", 0, "", "r:-1"}, {"Kesh_GetPictureSprite", 0, "", "r:-1"},
    {"device_ios_get_imagename", 0, "", "r:-1"}, {"device_ios_get_image", 0, "", "r:-1"},
    {"onlinesave_login", 2, "ss", "s:"}, {"onlinesave_save", 2, "ss", "s:"}, {"onlinesave_load", 1, "s", "s:"},
    {"onlinesave_is_logged_in", 0, "", "s:"}, {"onlinesave_is_loaded", 0, "", "s:"},
    {"winphone_tile_title", 1, "s", "r:0"}, {"winphone_tile_back_title", 1, "s", "r:0"},
    {"winphone_tile_back_content", 1, "s", "r:0"}, {"winphone_tile_back_content_wide", 1, "s", "r:0"},
    {"winphone_tile_front_image", 1, "s", "r:0"}, {"winphone_tile_front_image_small", 1, "s", "r:0"},
    {"winphone_tile_front_image_wide", 1, "s", "r:0"}, {"winphone_tile_back_image", 1, "s", "r:0"},
    {"winphone_tile_back_image_wide", 1, "s", "r:0"}, {"winphone_tile_icon_image", 1, "s", "r:0"},
    {"winphone_tile_small_icon_image", 1, "s", "r:0"}, {"winphone_tile_small_background_image", 1, "s", "r:0"},
    {"winphone_tile_count", 1, "i", "u"}, {"winphone_tile_background_color", 1, "i", "u"},
    {"winphone_tile_background_colour", 1, "i", "u"}, {"winphone_tile_wide_content", 2, "ss", "r:0"},
    {"winphone_tile_cycle_images", -1, "ss", "r:0"},
};

// The console services: every one answers -1.
const std::pair<const char*, int> kConsole[] = {
    {"xboxone_get_user_count", 0}, {"xboxone_get_user", 1}, {"xboxone_get_activating_user", 1},
    {"xboxone_user_is_active", 1}, {"xboxone_user_is_guest", 1}, {"xboxone_user_is_signed_in", 1},
    {"xboxone_user_is_remote", 1}, {"xboxone_gamedisplayname_for_user", 1}, {"xboxone_appdisplayname_for_user", 1},
    {"xboxone_user_id_for_user", 1}, {"xboxone_agegroup_for_user", 1}, {"xboxone_gamerscore_for_user", 1},
    {"xboxone_reputation_for_user", 1}, {"xboxone_user_for_pad", 1}, {"xboxone_pad_count_for_user", 1},
    {"xboxone_pad_for_user", 2}, {"xboxone_sponsor_for_user", 2}, {"xboxone_show_account_picker", 2},
    {"xboxone_sprite_add_from_gamerpicture", 4}, {"xboxone_show_profile_card_for_user", 2},
    {"xboxone_generate_player_session_id", 0}, {"xboxone_set_savedata_user", 1}, {"xboxone_get_savedata_user", 0},
    {"xboxone_get_file_error", 0}, {"xboxone_was_terminated", 0}, {"xboxone_is_suspending", 0},
    {"xboxone_is_constrained", 0}, {"xboxone_suspend", 0}, {"xboxone_show_help", 1}, {"xboxone_check_privilege", 3},
    {"xboxone_fire_event", -1}, {"xboxone_get_stats_for_user", -1}, {"xboxone_stats_setup", 2},
    {"xboxone_set_rich_presence", 3}, {"xboxone_matchmaking_create", 4}, {"xboxone_matchmaking_find", 3},
    {"xboxone_matchmaking_start", 1}, {"xboxone_matchmaking_stop", 1}, {"xboxone_matchmaking_session_get_users", 1},
    {"xboxone_matchmaking_session_leave", 1}, {"xboxone_matchmaking_send_invites", 3},
    {"xboxone_matchmaking_set_joinable_session", 2}, {"xboxone_matchmaking_join_invite", 4},
    {"xboxone_chat_add_user_to_channel", 2}, {"xboxone_chat_remove_user_from_channel", 2},
    {"xboxone_chat_set_muted", 1}, {"xboxone_set_service_configuration_id", 1}, {"xboxone_read_player_leaderboard", 4},
    {"xboxlive_get_user_count", 0}, {"xboxlive_get_user", 1}, {"xboxlive_get_activating_user", 1},
    {"xboxlive_user_is_active", 1}, {"xboxlive_user_is_guest", 1}, {"xboxlive_user_is_signed_in", 1},
    {"xboxlive_user_is_remote", 1}, {"xboxlive_gamedisplayname_for_user", 1}, {"xboxlive_appdisplayname_for_user", 1},
    {"xboxlive_user_id_for_user", 1}, {"xboxlive_agegroup_for_user", 1}, {"xboxlive_gamerscore_for_user", 1},
    {"xboxlive_reputation_for_user", 1}, {"xboxlive_user_for_pad", 1}, {"xboxlive_pad_count_for_user", 1},
    {"xboxlive_pad_for_user", 2}, {"xboxlive_sponsor_for_user", 2}, {"xboxlive_show_account_picker", 2},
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
    {"xboxlive_set_service_configuration_id", 1}, {"uwp_was_terminated", 0}, {"uwp_is_suspending", 0},
    {"uwp_is_constrained", 0}, {"uwp_suspend", 0}, {"uwp_show_help", 1}, {"uwp_check_privilege", 3},
    {"psn_get_leaderboard_score_range", 4}, {"psn_default_user_name", 0}, {"psn_name_for_pad", 1},
    {"psn_unlock_trophy", 2}, {"psn_init_np_libs", 3}, {"psn_exit_np_libs", 0}, {"psn_get_leaderboard_score", 2},
    {"psn_post_leaderboard_score", 3}, {"psn_post_leaderboard_score_comment", 4}, {"psn_check_np_availability", 2},
    {"psn_tick_error_dialog", 0}, {"psn_get_friends_scores", 4}, {"psn_name_for_user", 1}, {"psn_default_user", 0},
    {"psn_user_for_pad", 1}, {"psn_set_content_restriction", 1}, {"psn_load_modules", 0},
    {"psn_get_avatar_url", 1}, {"psn_get_tus_data", 2}, {"psn_set_tus_data", 4}, {"psn_get_tus_variable", 2},
    {"psn_set_tus_variable", 3}, {"psn_delete_tus_data", 2}, {"psn_content_restriction_add", 2},
    {"psn_net_check", 1}, {"psn_setup_trophies", 0}, {"psn_tick", 0}, {"psn_init_trophy", 1}, {"psn_np_status", 1},
    {"psn_show_error_dialog", 1}, {"psn_check_free_space", 2}, {"matchmaking_reset_create_params", 0},
    {"matchmaking_add_create_param", 2}, {"matchmaking_session_create", 2}, {"matchmaking_session_get_users", 1},
    {"matchmaking_session_get_owner", 1}, {"matchmaking_session_set_closed", 1}, {"matchmaking_session_set_open", 1},
    {"matchmaking_reset_find_params", 0}, {"matchmaking_add_find_param", 3}, {"matchmaking_session_find", 0},
    {"matchmaking_session_join", 1}, {"matchmaking_session_leave", 1}, {"matchmaking_session_update", 1},
    {"matchmaking_start", 2}, {"matchmaking_stop", 0}, {"matchmaking_send_invites", 3},
    {"matchmaking_tick_invites", 0}, {"matchmaking_join_invite", 1}, {"ps4_share_screenshot_enable", 1},
    {"ps4_share_video_enable", 1}, {"video_open", 1}, {"video_close", 0}, {"video_draw", 0}, {"video_set_volume", 1},
};

// Looks up a built-in by name and returns its table entry, or nullptr when the name is unknown or
// its id lies outside the table.
const BuiltinFunctionEntry* Entry(const char* name)
{
    int id = -1;
    // The id is checked against the table's count before indexing, so a bad id gives nullptr
    // instead of a read past the table.
    if (!Code_Function_Find(name, &id) || id < 0 || id >= Code_Function_Count()) return nullptr;
    // The pointer points into the function table itself, so argc and routine are read from the
    // registration directly.
    return &Code_Function_Table()[id];
}

// Turns a call result into the same short code the rows use, so one string comparison checks both
// the result's kind and its value.
std::string Expected(const Result& r)
{
    switch (r.Kind()) {
    // Undefined means the built-in set no result.
    case VALUE_UNDEFINED: return "u";
    case VALUE_REAL: {
        char text[32];
        // %g prints whole reals without a fraction: 0 gives "r:0", -1 gives "r:-1" and 1 gives
        // "r:1".
        snprintf(text, sizeof text, "r:%g", r.Real());
        return text;
    }
    // A string with no reference or no text reads as empty, so "s:" covers both cases.
    case VALUE_STRING: return "s:" + (r.v.pRefString && r.v.pRefString->m_pString ? std::string(r.v.pRefString->m_pString) : "");
    // Any other kind gives a code that no row uses, so the failure message shows the kind.
    default: return "kind " + std::to_string(r.Kind());
    }
}

using KeshRegistration = KeshTest;

// Checks that every listed built-in is registered with its count and calls those with a constant
// answer. It then checks that nothing outside the two tables is registered apart from the runtime
// functions.
TEST_F(KeshRegistration, EveryBuiltinWithItsCountAndItsConstantAnswer)
{
    // A single set serves both tables, so a name that appears in both kRows and kConsole counts as
    // listed twice.
    std::set<std::string> names;
    for (const Row& row : kRows) {
        // Puts the row's name on every failure reported in this iteration.
        SCOPED_TRACE(row.name);
        // insert's second member is false when the name is already in the set.
        EXPECT_TRUE(names.insert(row.name).second) << "listed twice";
        const BuiltinFunctionEntry* e = Entry(row.name);
        // ASSERT leaves the test at the first unregistered name, so e is never read as null.
        ASSERT_NE(e, nullptr) << "not registered";
        // A count mismatch is reported, but the row is still called.
        EXPECT_EQ(e->argc, row.argc);
        // For "*" rows only the registration and the count are checked here; their results depend
        // on state and are covered by the behaviour tests.
        if (std::string(row.expected) == "*") continue;
        // The arguments are rebuilt for each row from its letters.
        std::vector<Arg> args;
        for (const char* a = row.args; *a; ++a) {
            // 's' gives "x", 'r' gives 0.5 and every other letter gives the integer 1.
            if (*a == 's') args.emplace_back("x");
            else if (*a == 'r') args.emplace_back(0.5);
            else args.emplace_back(1);
        }
        Result r = Call(row.name, args);
        // For example, url_get_domain with "x" must give "s:localhost", and os_lock_orientation
        // with 1 must give "r:0".
        EXPECT_EQ(Expected(r), row.expected);
    }
    // kConsole pairs each console-service name with its registered count, and every one of them
    // must answer -1.
    for (const auto& [name, argc] : kConsole) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "listed twice";
        // Console names go through the same lookup and the same null check as the rows.
        const BuiltinFunctionEntry* e = Entry(name);
        ASSERT_NE(e, nullptr) << "not registered";
        EXPECT_EQ(e->argc, argc);
        // The same three arguments go to every console name, whatever its count, so the -1 answer
        // also shows that the arguments are not read.
        EXPECT_EQ(CallReal(name, {1, 2, 3}), -1.0) << "arguments are not read";
    }
    // Fixing the table at 151 rows catches a row removed together with its registration, which the
    // other checks would still pass.
    EXPECT_EQ(sizeof kConsole / sizeof kConsole[0], 151u);
    // Nothing else is registered but the script object model's runtime
    // functions, last.
    std::vector<std::string> others;
    // Every registered name must be in one of the two tables or be a runtime function.
    for (int i = 0; i < Code_Function_Count(); ++i) {
        // Names are read from the table in registration order.
        std::string name = Code_Function_Table()[i].name;
        // Runtime names are those starting with $ or @, plus ERROR and testFailed.
        bool runtime = name[0] == '$' || name[0] == '@' || name == "ERROR" || name == "testFailed";
        // count on the set tells whether the name is one of the listed ones.
        if (!names.count(name) && !runtime) others.push_back(name);
    }
    // An empty list means every registration is checked; a non-empty one names the strays in the
    // failure.
    EXPECT_EQ(others, std::vector<std::string>{});
    // The runtime functions are registered last, and this name is the final entry.
    EXPECT_STREQ(Code_Function_Table()[Code_Function_Count() - 1].name, "@@ForInIteratorDelete@@");
}

// Each legacy name must point at the same routine as its current name, so the two run the same
// code.
TEST_F(KeshRegistration, LegacyNamesShareTheRoutine)
{
    // Pairs of a legacy name and a current name; the last pair instead joins two current names,
    // url_open_full and url_open_ext.
    const std::pair<const char*, const char*> pairs[] = {
        {"Kesh_AddVirtualKey", "virtual_key_add"}, {"Kesh_DeleteVirtualKey", "virtual_key_delete"},
        {"Kesh_ShowVirtualKey", "virtual_key_show"}, {"Kesh_HideVirtualKey", "virtual_key_hide"},
        {"Kesh_LoginAchievements", "achievement_login"}, {"Kesh_LogoutAchievements", "achievement_logout"},
        {"Kesh_PostAchievement", "achievement_post"}, {"Kesh_PostScore", "achievement_post_score"},
        {"Kesh_AchievementsAvailable", "achievement_available"}, {"Kesh_OF_StartDashboard", "openfeint_start"},
        {"Kesh_OF_AddAchievement", "achievement_map_achievement"},
        {"Kesh_OF_AddLeaderboard", "achievement_map_leaderboard"}, {"Kesh_OF_SendChallenge", "openfeint_send_challenge"},
        {"Kesh_OF_SendInvite", "openfeint_send_invite"}, {"Kesh_OF_SendSocial", "openfeint_send_social"},
        {"Kesh_OF_SetURL", "openfeint_set_url"}, {"Kesh_OF_AcceptChallenge", "openfeint_accept_challenge"},
        {"Kesh_OF_IsOnline", "achievement_login_status"}, {"Kesh_OF_SendChallengeResult", "openfeint_send_result"},
        {"Kesh_OpenURL", "url_open"}, {"Kesh_OpenURL_ext", "url_open_ext"}, {"Kesh_OpenURL_full", "url_open_full"},
        {"Kesh_GetTimer", "get_timer"}, {"Kesh_GetConfig", "os_get_config"}, {"Kesh_OSPauseEvent", "os_is_paused"},
        {"Kesh_GetTiltX", "device_get_tilt_x"}, {"Kesh_GetTiltY", "device_get_tilt_y"},
        {"Kesh_GetTiltZ", "device_get_tilt_z"}, {"Kesh_IsKeypadOpen", "device_is_keypad_open"},
        {"Kesh_MouseXRaw", "device_mouse_raw_x"}, {"Kesh_MouseYRaw", "device_mouse_raw_y"},
        {"Kesh_MouseCheckButton", "device_mouse_check_button"},
        {"Kesh_MouseCheckButtonPressed", "device_mouse_check_button_pressed"},
        {"Kesh_MouseCheckButtonReleased", "device_mouse_check_button_released"}, {"Kesh_MouseX", "device_mouse_x"},
        {"Kesh_MouseY", "device_mouse_y"}, {"Kesh_DisableAds", "ads_disable"}, {"Kesh_LeaveRating", "shop_leave_rating"},
        {"url_open_full", "url_open_ext"},
    };
    // Both names must be registered before their routines are compared.
    for (const auto& [legacy, current] : pairs) {
        ASSERT_NE(Entry(legacy), nullptr) << legacy;
        ASSERT_NE(Entry(current), nullptr) << current;
        // Routine pointers are compared, not results; equal pointers mean the same code runs for
        // both names.
        EXPECT_EQ(Entry(legacy)->routine, Entry(current)->routine) << legacy;
    }
    // The legacy URL name behaves as its current name.
    Call("Kesh_OpenURL", {"http://example.com/a"});
    // The same URL through both names gives two identical hooks.
    Call("url_open", {"http://example.com/a"});
    EXPECT_EQ(Hooks(), (std::vector<std::string>{"openURL(http://example.com/a)", "openURL(http://example.com/a)"}));
}

// Checks the Kesh constant set: its count, a sample of its values, and the read-only os variables.
TEST_F(KeshRegistration, ConstantsAndVariables)
{
    // Freeing first leaves only what Kesh_Functions_Constants registers, so the count is of its
    // constants alone.
    Code_Constant_Free();
    Kesh_Functions_Constants();
    // Exactly 93 constants are registered.
    EXPECT_EQ(Code_Constant_Count(), 93);
    // Looks a constant up. A missing name returns -12345, so the value check fails as well, next
    // to the not-found report.
    auto value = [](const char* name) {
        const RValue* v = Code_Constant_Find(name);
        EXPECT_NE(v, nullptr) << name;
        // val is the constant's real value.
        return v ? v->val : -12345.0;
    };
    // os_win32 and os_windows share the value 0.
    EXPECT_EQ(value("os_win32"), 0.0);
    EXPECT_EQ(value("os_windows"), 0.0);
    // os_macosx is 1, the value os_type reports below.
    EXPECT_EQ(value("os_macosx"), 1.0);
    EXPECT_EQ(value("os_llvm_winphone"), 65543.0);
    // device_emulator is 256, while device_tablet below is 2.
    EXPECT_EQ(value("device_emulator"), 256.0);
    EXPECT_EQ(value("device_tablet"), 2.0);
    EXPECT_EQ(value("browser_ie_mobile"), 10.0);
    // One value from each of the other groups (achievement, asset, ds, fb and leaderboard) is
    // pinned.
    EXPECT_EQ(value("achievement_challenge_launched"), 1011.0);
    EXPECT_EQ(value("asset_timeline"), 8.0);
    EXPECT_EQ(value("ds_type_priority"), 6.0);
    EXPECT_EQ(value("fb_login_forcing_safari"), 5.0);
    EXPECT_EQ(value("leaderboard_type_time_mins_secs"), 1.0);
    // Freed again so later tests start with an empty constant table.
    Code_Constant_Free();

    // Each built-in variable getter fills v and returns true; no instance and index 0 are passed.
    RValue v = RValue_MakeUndefined();
    // ASSERT stops the test if the getter fails, since v would then still be undefined.
    ASSERT_TRUE(GV_OsType(nullptr, 0, &v));
    EXPECT_EQ(v.val, 1.0) << "os_type is os_macosx";
    // The platform's own Mac_GetOSType must answer the same 1 as the variable.
    EXPECT_EQ(Mac_GetOSType(), 1.0);
    ASSERT_TRUE(GV_OsBrowser(nullptr, 0, &v));
    // v is reused, and each getter overwrites val; the browser reads -1.
    EXPECT_EQ(v.val, -1.0);
    ASSERT_TRUE(GV_OsDevice(nullptr, 0, &v));
    // The device also reads -1.
    EXPECT_EQ(v.val, -1.0);
}

}  // namespace
