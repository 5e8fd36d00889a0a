#include <string>

#include "game/support/Game.h"

// User event 1: the Steam account's achievements and statistics into row 0
// of a_player_stats (the character unlocks, columns 2 to 5, into every
// slot), and which worlds' silver achievements are set.

namespace {

const char* const kUnlocks[] = {"unlock_strangeman", "unlock_turtle", "unlock_classic", "unlock_flamingo"};
// Columns 7 to 12; "Sunday" is column 6.
const char* const kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Columns 13 to 17.
const char* const kTotals[] = {"games_played", "total_kills", "total_bump_kills", "triple_kills", "bullet_distance"};

}  // namespace

void qvl_Object_obj_x_platform_setup_Other_11(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CCell stats = g.Global(GameVar::a_player_stats);
    g.Line(1);
    if (g.Call(GameFn::steam_get_achievement, "found_gary").Truth()) {
        stats.Write(0, 0) = 1;
        if (g.Call(GameFn::steam_get_achievement, "lost_gary").Truth()) stats.Write(0, 1) = 1;
    }
    g.Line(2);
    for (int k = 0; k < 4; ++k) stats.Write(0, 2 + k) = g.Call(GameFn::steam_get_achievement, kUnlocks[k]);
    g.Line(3);
    for (int i = 1; i <= 3; ++i)
        for (int k = 2; k <= 5; ++k) stats.Write(i, k) = CValue(stats.Read(0, k));
    g.Line(4);
    g.Global(GameVar::gSteamAPI) = 1;
    g.Line(5);
    for (int d = 0; d < 6; ++d) stats.Write(0, 7 + d) = g.Call(GameFn::steam_get_stat_int, kWeekdays[d]);
    stats.Write(0, 6) = g.Call(GameFn::steam_get_stat_int, "Sunday");
    for (int t = 0; t < 5; ++t) stats.Write(0, 13 + t) = g.Call(GameFn::steam_get_stat_int, kTotals[t]);
    g.Line(6);
    g.Global(GameVar::silverAchievementSet).Write(0) = 0;
    for (int i = 1; i <= 9; ++i)
        g.Global(GameVar::silverAchievementSet).Write(i) =
            g.Call(GameFn::steam_get_achievement, ("silver_level_" + std::to_string(i)).c_str());
}
