/*
 * Takes in the console's asynchronous statistic results for the account bound to this slot.
 * Results are skipped unless they are stat results on os_type 15 whose user is the slot's account.
 * Flag keys set columns of a_player_stats by their presence alone. For each world it stores the
 * play count and the kills, requests the 30 per-level statistics of a world played at least once,
 * files the level counts that arrive in later results into gAccountLevelPlays, and marks world
 * unlocks.
 */
#include "game/support/Game.h"

#include <string>

namespace {

bool Has(const CGameCode& g, const CValue& map, const std::string& key)
{
    // Presence only; the stored value is not looked at.
    return g.Call(GameFn::ds_map_exists, map, key.c_str()).Truth();
}

CValue Value(const CGameCode& g, const CValue& map, const std::string& key)
{
    // The found value goes through real(), so the stored counts are numbers.
    return g.Call(GameFn::real, g.Call(GameFn::ds_map_find_value, map, key.c_str()));
}

}  // namespace

// The console's statistics for the account playing in this slot: the page
// view and character flags, and per world the play counts (a world played
// asks for its per-level counts, taken in by later results), the per-level
// counts, the kills and the world unlocks.  Results of other event types, of
// other accounts and on any other platform are not this slot's.
void qvl_Object_obj_menu_button_join_Other_75(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue map = g.Builtin(GameVar::async_load);
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "event_type"), "stat_result")) return;
    if (!Game_Equal(g.Builtin(GameVar::os_type), 15)) return;
    const int32_t slot = g.Self(GameVar::actual_id).Int();
    const CValue account(g.Global(GameVar::a_player_accounts).Read(slot));
    // A closed slot holds pointer_null, so results do not match it.
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "user"), account)) return;

    static const char* const kFlags[6] = {"PageViewCount.Page.Gary", "PageViewCount.Page.NotGary",
                                          "Unlocked.CharID.6", "Unlocked.CharID.7",
                                          "Unlocked.CharID.8", "Unlocked.CharID.9"};
    // Columns 0 and 1 are the two page flags, and 2 to 5 are characters 6 to 9. A column is only
    // ever set to 1 here, never cleared.
    for (int32_t column = 0; column < 6; ++column)
        if (Has(g, map, kFlags[column])) g.Global(GameVar::a_player_stats).Write(slot, column) = 1;

    const CValue config = g.Var(GameObj::obj_xboxOne, GameVar::service_config);
    for (int32_t w = 0; w < 10; ++w) {
        const std::string world = std::to_string(w);
        const std::string played = "TimesPlayed.World." + world;
        if (Has(g, map, played)) {
            g.Global(GameVar::a_world_times_played).Write(slot, w) = Value(g, map, played);
            // Levels 0 to 29 are requested in batches of 9, 9, 9 and 3. Their answers come back
            // through this same event and are taken in by the loop below.
            if (Game_Greater(g.Global(GameVar::a_world_times_played).Read(slot, w), 0)) {
                const std::string p = played + ".Level.";
                auto name = [&](int n) { return CValue((p + std::to_string(n)).c_str()); };
                g.Call(GameFn::xboxone_get_stats_for_user, account, config, name(0), name(1), name(2), name(3),
                       name(4), name(5), name(6), name(7), name(8));
                g.Call(GameFn::xboxone_get_stats_for_user, account, config, name(9), name(10), name(11), name(12),
                       name(13), name(14), name(15), name(16), name(17));
                g.Call(GameFn::xboxone_get_stats_for_user, account, config, name(18), name(19), name(20), name(21),
                       name(22), name(23), name(24), name(25), name(26));
                g.Call(GameFn::xboxone_get_stats_for_user, account, config, name(27), name(28), name(29));
            }
            // Set whenever a play count arrives, even a count of 0.
            g.Global(GameVar::a_player_data_loaded).Write(slot) = 1;
        }
        // Example: slot 1, world 3, level 7 gives the key "1_3_7".
        const std::string prefix = std::to_string(slot) + "_" + world + "_";
        const double levels = RValue_ToReal(&g.Global(GameVar::gLevelCountArray).Read(w));
        // Bounded by the world's level count: with a count of 12 only levels 0 to 11 are stored,
        // even though 30 are requested.
        for (int32_t n = 0; Game_Less(double(n), levels); ++n) {
            const std::string level = played + ".Level." + std::to_string(n);
            if (Has(g, map, level))
                g.Call(GameFn::ds_map_set, g.Global(GameVar::gAccountLevelPlays), (prefix + std::to_string(n)).c_str(),
                       Value(g, map, level));
        }
        const std::string kills = "TotalKills.World." + world;
        if (Has(g, map, kills)) g.Global(GameVar::a_world_kills).Write(slot, w) = Value(g, map, kills);
        // hostUnlocked has one entry per world, shared by all slots, so a result from any slot
        // sets it.
        if (Has(g, map, "Unlocked.WorldID." + world)) g.Global(GameVar::hostUnlocked).Write(w) = 1;
    }
}
