#include <cmath>
#include <string>

#include "game/support/Game.h"

namespace {

const char* const kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The levels of a world as the world map counts them (0 for a world the map
// has not sized: such a world adds nothing to a percentage).
int32_t LevelCount(CGameCode& g, int32_t world)
{
    return RValue_ToInt32(&g.Global(GameVar::gLevelCountArray).Read(world));
}

// Silver and gold counts of one world for one console account: the host's
// current world from its own completion marks, everything else from the
// play counts the account's statistics left in gAccountLevelPlays under
// "slot_world_level" (silver above 0 plays, gold at 9 or more).
struct Counts {
    int silver = 0;
    int gold = 0;
};

Counts AccountCounts(CGameCode& g, int32_t slot, int32_t world, bool hostsWorld, const Counts& local)
{
    if (hostsWorld) return local;
    Counts c;
    const CValue plays(g.Global(GameVar::gAccountLevelPlays));
    if (!Game_Truth(g.Call(GameFn::ds_exists, plays, 1))) return c;  // ds_type_map
    for (int32_t k = 0; k < LevelCount(g, world); ++k) {
        std::string key = std::to_string(slot) + "_" + std::to_string(world) + "_" + std::to_string(k);
        if (!Game_Truth(g.Call(GameFn::ds_map_exists, plays, key.c_str()))) continue;
        double n = g.Call(GameFn::ds_map_find_value, plays, key.c_str()).Real();
        if (Game_Greater(n, 0)) ++c.silver;
        if (Game_GreaterEqual(n, 9)) ++c.gold;
    }
    return c;
}

// The console events of one player slot's account at the end of a match.
void SendConsoleEvents(CGameCode& g, int32_t slot, const CValue& account, int32_t winner, bool untilSaturday,
                       const Counts& local)
{
    const int32_t world = g.Global(GameVar::levelPointer).Int();
    const bool isHost = Game_Equal(account, g.Global(GameVar::gHostAccount));
    Counts current = AccountCounts(g, slot, world, isHost, local);
    double percent = 0;
    for (int32_t w = 0; w < 10; ++w) {
        int32_t levels = LevelCount(g, w);
        if (levels <= 0) continue;
        Counts c = AccountCounts(g, slot, w, isHost && w == world, local);
        percent += double(c.silver) / levels * 10.0;
    }
    if (percent >= 99.9) percent = 100;

    CValue user = g.Call(GameFn::xboxone_user_id_for_user, account);
    CValue guid(g.Global(GameVar::gSessionGUID));
    g.Call(GameFn::xboxone_fire_event, "GameEnd", user, guid,
           CValue(g.Global(GameVar::a_player_character_assignment).Read(slot)), slot == winner ? 1 : 0,
           CValue(g.Global(GameVar::levelPointer)), current.silver, current.gold, CValue(g.Self(GameVar::day)),
           g.Builtin(GameVar::current_hour));
    g.Call(GameFn::xboxone_fire_event, "PlayerSessionEnd", user, guid, "0", CValue(g.Global(GameVar::gGameplayMode)),
           CValue(g.Global(GameVar::gDifficulty)), 1);
    g.Call(GameFn::xboxone_fire_event, "GameProgress", user, guid, percent);
    if (untilSaturday) g.Call(GameFn::xboxone_fire_event, "PlayUntilSaturday", user, guid);
}

}  // namespace

// Room start: the room after a match (7) takes the finished match's counts,
// names the weekday and the winner, and awards the Steam achievements and
// statistics, or reports the end of the game to the console service.
void qvl_Object_WINDOW_CONTROLS_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Equal(g.Builtin(GameVar::room), GameRoom::WIN)) return;

    g.Line(3);
    Counts local;
    const int32_t world = g.Global(GameVar::levelPointer).Int();
    for (int32_t k = 0; k < LevelCount(g, world); ++k) {
        const RValue& mark = g.Global(GameVar::LvlCOMP1).Read(world, k);
        if (!Game_Equal(mark, "0")) ++local.silver;
        if (Game_Equal(mark, "9")) ++local.gold;
    }

    g.Line(10);
    const double weekday = g.Builtin(GameVar::current_weekday).Real();
    const bool untilSaturday = Game_LessEqual(g.Global(GameVar::gStartDay), 5) && Game_Equal(weekday, 6);
    const int32_t wd = int32_t(weekday);
    g.Self(GameVar::day) = wd >= 0 && wd < 7 ? kWeekdays[wd] : "";

    int32_t winner = -1;
    double best = -1;
    for (int32_t slot = 0; slot < 4; ++slot) {
        double score = RValue_ToReal(&g.Global(GameVar::score_table).Read(slot));
        if (Game_Greater(score, best)) {
            best = score;
            winner = slot;
        }
    }

    g.Line(20);
    if (Game_Truth(g.Global(GameVar::gConsole))) {
        if (!Game_Equal(g.Builtin(GameVar::os_type), 15)) return;
        const CValue none = g.Builtin(GameVar::pointer_null);
        for (int32_t slot = 0; slot < 4; ++slot) {
            CValue account(g.Global(GameVar::a_player_accounts).Read(slot));
            if (Game_Equal(account, none) || !Game_Equal(g.Global(GameVar::a_player_types).Read(slot), 0)) continue;
            SendConsoleEvents(g, slot, account, winner, untilSaturday, local);
        }
        return;
    }
    if (!Game_Truth(g.Global(GameVar::gSteamAPI))) return;

    g.Line(40);
    double silver = 0, gold = 0;
    for (int32_t w = 1; w < 10; ++w) {
        const int32_t levels = LevelCount(g, w);
        if (levels <= 0) continue;  // a world without levels has no share to add
        int s = 0, gl = 0;
        for (int32_t k = 0; k < levels; ++k) {
            double mark = g.Call(GameFn::real, CValue(g.Global(GameVar::LvlCOMP1).Read(w, k))).Real();
            if (Game_Greater(mark, 0)) ++s;
            if (Game_GreaterEqual(mark, 9)) ++gl;
        }
        silver += double(s) / levels;
        gold += double(gl) / levels;
    }
    silver *= 11.1111111111111;
    gold *= 11.1111111111111;
    if (Game_Greater(silver, 99.9)) {
        g.Call(GameFn::steam_set_achievement, "silver_all");
        if (Game_Greater(gold, 99.9)) g.Call(GameFn::steam_set_achievement, "gold_all");
    }

    g.Line(50);
    CCell stats = g.Global(GameVar::a_player_stats);
    stats.Write(0, 13) += 1;
    g.Call(GameFn::steam_set_stat_int, "games_played", CValue(stats.Read(0, 13)));
    stats.Write(0, 6 + wd) += 1;
    g.Call(GameFn::steam_set_stat_int, CValue(g.Self(GameVar::day)), CValue(stats.Read(0, 6 + wd)));

    if (untilSaturday) g.Call(GameFn::steam_set_achievement, "until_saturday");
    if (Game_Equal(weekday, 5) && Game_Greater(g.Builtin(GameVar::current_hour), 15))
        g.Call(GameFn::steam_set_achievement, "keldan_night");

    for (int32_t c = 6; c <= 12; ++c)
        if (Game_Less(stats.Read(0, c), 1)) return;
    g.Call(GameFn::steam_set_achievement, "every_day");
}
