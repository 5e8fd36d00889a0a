/*
 * Holds the table of named constants that game code can look up. The table is two parallel
 * growable arrays, one of duplicated names and one of values. Code_Constant_Init fills it with the
 * built-in values, and Code_Constant_Prepare adds the game's own names, each with the value 0.
 * Lookups run from the newest entry back, so a later entry with the same name hides an earlier
 * one. Code_Constant_ResolveName consults the per-kind asset finders before the table.
 * Code_Constant_Free releases everything and resets the counts so the table can be filled again.
 */
#include "Files/Code/Code_Constant.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "Files/Function/Function_Kesh.h"
#include "Files/Option/Option_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Main.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {
// Parallel arrays: g_names[i] is a name copy owned by the table and g_values[i] is its value;
// g_count entries are in use out of g_capacity.
char** g_names = nullptr;
RValue* g_values = nullptr;
int g_count = 0;
int g_capacity = 0;

// One slot per AssetKind; only index 8 starts with a finder, Script_Find, and
// Code_Constant_SetAssetFinder fills or clears the others.
AssetFinder g_finders[ASSET_KIND_COUNT] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Script_Find, nullptr, nullptr,
};

void Real(const char* name, double value) { Code_Constant_AddReal(name, value); }

// Names that take the values first, first + 1, ... in the order given.
void Sequence(std::initializer_list<const char*> names, int first)
{
    // first is an int, so every value in a sequence is a whole number, passed to Real as a double.
    for (const char* n : names) Real(n, first++);
}

// ASCII letters only; bytes from 0x80 up are neither letters nor digits, so they make a name
// invalid.
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
}  // namespace

void Code_Constant_Add(const char* name, const RValue* value)
{
    // Capacity goes 0, 512, 1024 and so on: adding the 513th constant doubles both arrays to 1024
    // entries before it is stored.
    if (g_count >= g_capacity) {
        int capacity = g_capacity ? g_capacity * 2 : 512;
        MEM_RESIZE(&g_names, size_t(capacity) * sizeof(char*));
        MEM_RESIZE(&g_values, size_t(capacity) * sizeof(RValue));
        g_capacity = capacity;
    }
    // A null name is stored as the empty string; the name is duplicated, so the caller may free
    // its own copy.
    g_names[g_count] = String_Duplicate(name ? name : "");
    RValue_Copy(&g_values[g_count], value);
    ++g_count;
}

void Code_Constant_AddReal(const char* name, double value)
{
    RValue v = RValue_MakeReal(value);
    Code_Constant_Add(name, &v);
}

// Adds the built-in constants in a fixed order; many names share a value, and no check is made for
// repeated names or values.
void Code_Constant_Init()
{
    Real("self", -1);
    Real("other", -2);
    Real("all", -3);
    Real("noone", -4);
    Real("global", -5);
    Real("local", -7);
    Real("true", 1);
    Real("false", 0);
    // The single-precision value of pi widened to double, as game code has
    // always seen it.
    Real("pi", 3.1415927410125732);
    Sequence({"pr_pointlist", "pr_linelist", "pr_linestrip", "pr_trianglelist", "pr_trianglestrip",
              "pr_trianglefan"},
             1);

    Real("c_aqua", 16776960);
    Real("c_black", 0);
    Real("c_blue", 16711680);
    Real("c_dkgray", 4210752);
    Real("c_fuchsia", 16711935);
    Real("c_gray", 8421504);
    Real("c_green", 32768);
    Real("c_lime", 65280);
    Real("c_ltgray", 12632256);
    Real("c_maroon", 128);
    Real("c_navy", 8388608);
    Real("c_olive", 32896);
    Real("c_purple", 8388736);
    Real("c_red", 255);
    Real("c_silver", 12632256);
    Real("c_teal", 8421376);
    Real("c_white", 16777215);
    Real("c_yellow", 65535);
    Real("c_orange", 4235519);

    Sequence({"bm_normal", "bm_add", "bm_max", "bm_subtract"}, 0);
    Real("bm_zero", 1);
    Real("bm_one", 2);
    Real("bm_src_color", 3);
    Real("bm_src_colour", 3);
    Real("bm_inv_src_color", 4);
    // Starts at 4, so bm_inv_src_colour shares 4 with bm_inv_src_color, bm_src_alpha is 5, and
    // bm_dest_color is 9, the value that bm_dest_colour repeats below.
    Sequence({"bm_inv_src_colour", "bm_src_alpha", "bm_inv_src_alpha", "bm_dest_alpha", "bm_inv_dest_alpha",
              "bm_dest_color"},
             4);
    Real("bm_dest_colour", 9);
    Real("bm_inv_dest_colour", 10);
    Real("bm_src_alpha_sat", 11);

    Real("se_none", 0);
    Real("se_chorus", 1);
    Real("se_echo", 2);
    Real("se_flanger", 4);
    Real("se_gargle", 8);
    Real("se_reverb", 16);
    Real("se_compressor", 32);
    Real("se_equalizer", 64);

    Real("fa_left", 0);
    Real("fa_center", 1);
    Real("fa_right", 2);
    Real("fa_top", 0);
    Real("fa_middle", 1);
    Real("fa_bottom", 2);

    // mb_any is -1, mb_none 0, mb_left 1, mb_right 2 and mb_middle 3.
    Sequence({"mb_any", "mb_none", "mb_left", "mb_right", "mb_middle"}, -1);

    Real("vk_nokey", 0);
    Real("vk_anykey", 1);
    Real("vk_enter", 13);
    Real("vk_return", 13);
    Real("vk_shift", 16);
    Real("vk_control", 17);
    Real("vk_alt", 18);
    Real("vk_escape", 27);
    Real("vk_space", 32);
    Real("vk_backspace", 8);
    Real("vk_tab", 9);
    Real("vk_pause", 19);
    Real("vk_printscreen", 44);
    Real("vk_left", 37);
    Real("vk_right", 39);
    Real("vk_up", 38);
    Real("vk_down", 40);
    Real("vk_home", 36);
    Real("vk_end", 35);
    Real("vk_delete", 46);
    Real("vk_insert", 45);
    Real("vk_pageup", 33);
    Real("vk_pagedown", 34);
    // vk_f1 is 112, through vk_f10 at 121.
    Sequence({"vk_f1", "vk_f2", "vk_f3", "vk_f4", "vk_f5", "vk_f6", "vk_f7", "vk_f8", "vk_f9", "vk_f10"}, 112);
    // The runner's own key codes for F11 and F12 (not 122 and 123).
    Real("vk_f11", 128);
    Real("vk_f12", 129);
    // vk_numpad0 is 96, through vk_numpad9 at 105.
    Sequence({"vk_numpad0", "vk_numpad1", "vk_numpad2", "vk_numpad3", "vk_numpad4", "vk_numpad5", "vk_numpad6",
              "vk_numpad7", "vk_numpad8", "vk_numpad9"},
             96);
    Real("vk_divide", 111);
    Real("vk_multiply", 106);
    Real("vk_subtract", 109);
    Real("vk_add", 107);
    Real("vk_decimal", 110);
    Real("vk_lshift", 160);
    Real("vk_lcontrol", 162);
    Real("vk_lalt", 164);
    Real("vk_rshift", 161);
    Real("vk_rcontrol", 163);
    Real("vk_ralt", 165);

    // Twenty names from 32769, so gp_axisrv is 32788.
    Sequence({"gp_face1", "gp_face2", "gp_face3", "gp_face4", "gp_shoulderl", "gp_shoulderr", "gp_shoulderlb",
              "gp_shoulderrb", "gp_select", "gp_start", "gp_stickl", "gp_stickr", "gp_padu", "gp_padd", "gp_padl",
              "gp_padr", "gp_axislh", "gp_axislv", "gp_axisrh", "gp_axisrv"},
             32769);

    Real("ev_create", 0);
    Real("ev_destroy", 1);
    Real("ev_step", 3);
    Real("ev_alarm", 2);
    Real("ev_keyboard", 5);
    Real("ev_mouse", 6);
    Real("ev_collision", 4);
    Sequence({"ev_other", "ev_draw", "ev_keypress", "ev_keyrelease"}, 7);
    // These values restart at 0 and overlap the event numbers above; for example, ev_left_button
    // and ev_create are both 0.
    Sequence({"ev_left_button", "ev_right_button", "ev_middle_button", "ev_no_button", "ev_left_press",
              "ev_right_press", "ev_middle_press", "ev_left_release", "ev_right_release", "ev_middle_release",
              "ev_mouse_enter", "ev_mouse_leave", "ev_global_press", "ev_global_release"},
             0);
    // The joystick ranges leave gaps: 16-19 and 21-28 for joystick 1, 31-34 and 36-43 for joystick
    // 2, then 50-58 for the global mouse names.
    Sequence({"ev_joystick1_left", "ev_joystick1_right", "ev_joystick1_up", "ev_joystick1_down"}, 16);
    Sequence({"ev_joystick1_button1", "ev_joystick1_button2", "ev_joystick1_button3", "ev_joystick1_button4",
              "ev_joystick1_button5", "ev_joystick1_button6", "ev_joystick1_button7", "ev_joystick1_button8"},
             21);
    Sequence({"ev_joystick2_left", "ev_joystick2_right", "ev_joystick2_up", "ev_joystick2_down"}, 31);
    Sequence({"ev_joystick2_button1", "ev_joystick2_button2", "ev_joystick2_button3", "ev_joystick2_button4",
              "ev_joystick2_button5", "ev_joystick2_button6", "ev_joystick2_button7", "ev_joystick2_button8"},
             36);
    Sequence({"ev_global_left_button", "ev_global_right_button", "ev_global_middle_button",
              "ev_global_left_press", "ev_global_right_press", "ev_global_middle_press",
              "ev_global_left_release", "ev_global_right_release", "ev_global_middle_release"},
             50);
    Real("ev_mouse_wheel_up", 60);
    Real("ev_mouse_wheel_down", 61);
    // ev_outside is 0 through ev_no_more_health at 9, then ev_user0 is 10 through ev_user15 at 25.
    Sequence({"ev_outside", "ev_boundary", "ev_game_start", "ev_game_end", "ev_room_start", "ev_room_end",
              "ev_no_more_lives", "ev_animation_end", "ev_end_of_path", "ev_no_more_health", "ev_user0",
              "ev_user1", "ev_user2", "ev_user3", "ev_user4", "ev_user5", "ev_user6", "ev_user7", "ev_user8",
              "ev_user9", "ev_user10", "ev_user11", "ev_user12", "ev_user13", "ev_user14", "ev_user15"},
             0);
    Real("ev_close_button", 30);
    Real("ev_step_normal", 0);
    Real("ev_step_begin", 1);
    Real("ev_step_end", 2);
    Real("ev_gui", 64);

    Real("ty_real", 0);
    Real("ty_string", 1);

    // Only when the runner is not in Steam mode at core initialisation.
    if (!g_SteamMode) {
        Real("dll_cdecl", 0);
        Real("dll_stdcall", 1);
    }

    Real("fa_readonly", 1);
    Real("fa_hidden", 2);
    Real("fa_sysfile", 4);
    Real("fa_volumeid", 8);
    Real("fa_directory", 16);
    Real("fa_archive", 32);

    Real("cr_default", 0);
    Real("cr_none", -1);
    Real("cr_arrow", -2);
    Real("cr_cross", -3);
    Real("cr_beam", -4);
    Real("cr_size_nesw", -6);
    Real("cr_size_ns", -7);
    Real("cr_size_nwse", -8);
    Real("cr_size_we", -9);
    Real("cr_uparrow", -10);
    Real("cr_hourglass", -11);
    Real("cr_drag", -12);
    Real("cr_nodrop", -13);
    Real("cr_hsplit", -14);
    Real("cr_vsplit", -15);
    Real("cr_multidrag", -16);
    Real("cr_sqlwait", -17);
    Real("cr_no", -18);
    Real("cr_appstart", -19);
    Real("cr_help", -20);
    Real("cr_handpoint", -21);
    Real("cr_size_all", -22);

    Sequence({"pt_shape_pixel", "pt_shape_disk", "pt_shape_square", "pt_shape_line", "pt_shape_star",
              "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
              "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"},
             0);
    Sequence({"ps_distr_linear", "ps_distr_gaussian", "ps_distr_invgaussian"}, 0);
    Sequence({"ps_shape_rectangle", "ps_shape_ellipse", "ps_shape_diamond", "ps_shape_line"}, 0);
    Sequence({"ps_force_constant", "ps_force_linear", "ps_force_quadratic"}, 0);
    Sequence({"ps_deflect_vertical", "ps_deflect_horizontal"}, 0);
    Sequence({"ps_change_all", "ps_change_shape", "ps_change_motion"}, 0);
    Sequence({"ef_explosion", "ef_ring", "ef_ellipse", "ef_firework", "ef_smoke", "ef_smokeup", "ef_star",
              "ef_spark", "ef_flare", "ef_cloud", "ef_rain", "ef_snow"},
             0);
    Sequence({"display_landscape", "display_portrait", "display_landscape_flipped", "display_portrait_flipped"},
             0);

    // The first seven names take 0 to 6, then phy_joint_angle is 8 and phy_joint_motor_speed is 7,
    // and the sequence from 9 ends with phy_joint_frequency at 18.
    Sequence({"phy_joint_anchor_1_x", "phy_joint_anchor_1_y", "phy_joint_anchor_2_x", "phy_joint_anchor_2_y",
              "phy_joint_reaction_force_x", "phy_joint_reaction_force_y", "phy_joint_reaction_torque"},
             0);
    Real("phy_joint_angle", 8);
    Real("phy_joint_motor_speed", 7);
    Sequence({"phy_joint_motor_torque", "phy_joint_max_motor_torque", "phy_joint_translation", "phy_joint_speed",
              "phy_joint_motor_force", "phy_joint_max_motor_force", "phy_joint_length_1", "phy_joint_length_2",
              "phy_joint_damping_ratio", "phy_joint_frequency"},
             9);
    Real("phy_debug_render_shapes", 1);
    Real("phy_debug_render_joints", 2);
    Real("phy_debug_render_coms", 4);
    Real("phy_debug_render_aabb", 8);
    Real("phy_debug_render_obb", 16);
    Real("phy_debug_render_core_shapes", 32);
    Real("phy_debug_render_collision_pairs", 64);

    Sequence({"audio_falloff_none", "audio_falloff_inverse_distance", "audio_falloff_inverse_distance_clamped",
              "audio_falloff_linear_distance", "audio_falloff_linear_distance_clamped",
              "audio_falloff_exponent_distance", "audio_falloff_exponent_distance_clamped"},
             0);
    Real("audio_old_system", 0);
    Real("audio_new_system", 1);
    Real("audio_mono", 0);
    Real("audio_stereo", 1);
    Real("audio_3d", 2);

    Sequence({"ov_friends", "ov_community", "ov_players", "ov_settings", "ov_gamegroup", "ov_achievements"}, 0);
    Real("lb_sort_none", 0);
    Real("lb_sort_ascending", 1);
    Real("lb_sort_descending", 2);
    Sequence({"lb_disp_none", "lb_disp_numeric", "lb_disp_time_sec", "lb_disp_time_ms"}, 0);

    Real("ugc_result_success", 1);
    Real("ugc_filetype_community", 0);
    Real("ugc_filetype_microtrans", 1);
    Real("ugc_visibility_public", 0);
    Real("ugc_visibility_friends_only", 1);
    Real("ugc_visibility_private", 2);
    Sequence({"ugc_query_RankedByVote", "ugc_query_RankedByPublicationDate",
              "ugc_query_AcceptedForGameRankedByAcceptanceDate", "ugc_query_RankedByTrend",
              "ugc_query_FavoritedByFriendsRankedByPublicationDate",
              "ugc_query_CreatedByFriendsRankedByPublicationDate", "ugc_query_RankedByNumTimesReported",
              "ugc_query_CreatedByFollowedUsersRankedByPublicationDate", "ugc_query_NotYetRated",
              "ugc_query_RankedByTotalVotesAsc", "ugc_query_RankedByVotesUp", "ugc_query_RankedByTextSearch"},
             0);
    Sequence({"ugc_sortorder_CreationOrderDesc", "ugc_sortorder_CreationOrderAsc", "ugc_sortorder_TitleAsc",
              "ugc_sortorder_LastUpdatedDesc", "ugc_sortorder_SubscriptionDateDesc",
              "ugc_sortorder_VoteScoreDesc", "ugc_sortorder_ForModeration"},
             0);
    Sequence({"ugc_list_Published", "ugc_list_VotedOn", "ugc_list_VotedUp", "ugc_list_VotedDown",
              "ugc_list_WillVoteLater", "ugc_list_Favorited", "ugc_list_Subscribed", "ugc_list_UsedOrPlayed",
              "ugc_list_Followed"},
             0);
    Sequence({"ugc_match_Items", "ugc_match_Items_Mtx", "ugc_match_Items_ReadyToUse", "ugc_match_Collections",
              "ugc_match_Artwork", "ugc_match_Videos", "ugc_match_Screenshots", "ugc_match_AllGuides",
              "ugc_match_WebGuides", "ugc_match_IntegratedGuides", "ugc_match_UsableInGame",
              "ugc_match_ControllerBindings"},
             0);
    Real("timezone_local", 0);
    Real("timezone_utc", 1);

    // Added last, so any name it repeats hides the earlier entry in both Code_Constant_Find and
    // Code_Constant_ResolveName.
    Kesh_Functions_Constants();
}

bool Code_Constant_Define(const char* name)
{
    // A null name is treated as empty, so the check below rejects it.
    if (!name) name = "";
    // Trim characters up to and including the blank at both ends.  Bytes
    // from 0x80 up are kept (String_AssignTrimmed would drop them): a name
    // that ends in a non-ASCII character is reported as not valid instead of
    // being defined without that character.
    const unsigned char* start = reinterpret_cast<const unsigned char*>(name);
    const unsigned char* end = start + strlen(name);
    while (start < end && *start <= ' ') ++start;
    while (end > start && end[-1] <= ' ') --end;

    // A valid name is non-empty after trimming, starts with an ASCII letter or underscore, and has
    // only letters, digits and underscores after that: "  _x1 " defines _x1, while "1abc" and
    // "a-b" are rejected.
    bool valid = start < end && (IsLetter(*start) || *start == '_');
    for (const unsigned char* p = start; valid && p < end; ++p) valid = IsLetter(*p) || IsDigit(*p) || *p == '_';

    size_t length = size_t(end - start);
    // The trimmed range is not terminated inside the caller's string, so it is copied out; the
    // copy is freed on both paths.
    char* trimmed = static_cast<char*>(MEM_ALLOC(length + 1, false));
    memcpy(trimmed, start, length);
    trimmed[length] = '\0';
    if (!valid) {
        char message[1024];
        // The message shows the trimmed name, cut short if it would overflow the 1024-byte buffer.
        snprintf(message, sizeof message, "Constant name %s  is not valid.", trimmed);
        Mac_ShowErrorBox(message);
        MEM_FREE(trimmed);
        return false;
    }
    // Each game-defined constant starts as 0; Code_Constant_Add duplicates the name, so trimmed
    // can be freed right after.
    Code_Constant_AddReal(trimmed, 0.0);
    MEM_FREE(trimmed);
    return true;
}

bool Code_Constant_Prepare()
{
    int count = Options_GetConstantCount();
    // Stops at the first invalid name and returns false; names accepted before it stay in the
    // table.
    for (int i = 0; i < count; ++i)
        if (!Code_Constant_Define(Options_GetConstantName(i))) return false;
    return true;
}

RValue* Code_Constant_Find(const char* name)
{
    if (!name) return nullptr;
    // Case-insensitive and newest first: after adding "Foo" and then "FOO", a search for "foo"
    // returns the value of "FOO".
    for (int i = g_count - 1; i >= 0; --i)
        if (strcasecmp(g_names[i], name) == 0) return &g_values[i];
    return nullptr;
}

bool Code_Constant_ResolveName(const char* name, RValue* result)
{
    // Set before any check, so a null name or a miss returns false with result at -1.
    RValue_SetReal(result, -1.0);
    if (!name) return false;
    for (AssetFinder finder : g_finders) {
        if (!finder) continue;
        // Finders run in AssetKind order, and the first non-negative index wins and is stored as
        // the result's number; a finder hit takes precedence over any constant of the same name.
        int index = finder(name);
        if (index >= 0) {
            result->val = index;
            return true;
        }
    }
    for (int i = g_count - 1; i >= 0; --i) {
        // Unlike Code_Constant_Find, this match is case-sensitive; it still runs newest first.
        if (strcmp(g_names[i], name) == 0) {
            RValue_Assign(result, &g_values[i]);
            return true;
        }
    }
    return false;
}

int Code_Constant_Count() { return g_count; }

// Releases every name and value, then resets the arrays and counts so that Code_Constant_Add
// starts again from a capacity of 512.
void Code_Constant_Free()
{
    for (int i = 0; i < g_count; ++i) {
        MEM_FREE(g_names[i]);
        RValue_Release(&g_values[i]);
    }
    MEM_FREE(g_names);
    MEM_FREE(g_values);
    g_names = nullptr;
    g_values = nullptr;
    g_count = 0;
    g_capacity = 0;
}

bool Code_Constant_GetEntry(int index, const char** name, const RValue** value)
{
    // Entries are in the order they were added, from 0 to Code_Constant_Count() - 1; for a bad
    // index the out-parameters are left untouched.
    if (index < 0 || index >= g_count) return false;
    *name = g_names[index];
    *value = &g_values[index];
    return true;
}

void Code_Constant_SetAssetFinder(AssetKind kind, AssetFinder finder)
{
    // Kinds outside 0 to ASSET_KIND_COUNT - 1 are ignored; a null finder empties the slot, which
    // Code_Constant_ResolveName then skips.
    if (kind >= 0 && kind < ASSET_KIND_COUNT) g_finders[kind] = finder;
}
