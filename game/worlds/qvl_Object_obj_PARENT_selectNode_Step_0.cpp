#include "game/worlds/Worlds_Nodes.h"

#include <string>

using namespace Worlds;

namespace {

// Whether the world looks locked (sprite 107) and whether it starts its
// wiggle: `can` may be unlocked, `is` is unlocked.  A world that can be
// unlocked but is not (or the reverse) wiggles from 30 steps on; when both
// agree on locked there is no wiggle, and a later change can still start one.
void LockedLook(CGameCode& g, const RValue& can, const RValue& is)
{
    g.SetBuiltin(GameVar::sprite_index, kLockedSprite);
    if (!Game_Truth(g.Self(GameVar::wiggleFlag))) return;
    if (Game_NotEqual(is, can)) {
        g.SetBuiltin(GameVar::alarm, 30, 0);
        g.Self(GameVar::wiggleFlag) = 0;
    } else {
        g.SetBuiltin(GameVar::alarm, -1, 0);
        g.SetBuiltin(GameVar::image_angle, 0);
    }
}

void LocalCheck(CGameCode& g)
{
    const int32_t pack = g.Self(GameVar::packN).Int();
    const double levels = g.Self(GameVar::levelCount).Real(), rares = g.Self(GameVar::rareCount).Real();
    Worlds_CountGrades(g.Global(GameVar::LvlCOMP1), pack, levels, g.Self(GameVar::completion1A), g.Self(GameVar::completion1B));
    Worlds_CountGrades(g.Global(GameVar::LvlCOMP2), pack, rares, g.Self(GameVar::completion2A), g.Self(GameVar::completion2B));

    const CValue can = g.Global(GameVar::localCanUnlock).Read(pack);
    const CValue is = g.Global(GameVar::localIsUnlocked).Read(pack);
    if (!Game_Equal(can, "0") && Game_Equal(is, can))
        g.SetBuiltin(GameVar::sprite_index, g.Self(GameVar::mySprite));
    else
        LockedLook(g, can, is);

    g.Self(GameVar::completion1APercentage) = g.Self(GameVar::completion1A).Real() / levels;
    g.Self(GameVar::completion1BPercentage) = g.Self(GameVar::completion1B).Real() / levels;
    g.Self(GameVar::completion2APercentage) = g.Self(GameVar::completion2A).Real() / rares;
    g.Self(GameVar::completion2BPercentage) = g.Self(GameVar::completion2B).Real() / rares;

    if (Game_Truth(g.Global(GameVar::gSteamAPI)) &&
        !Game_Truth(g.Global(GameVar::silverAchievementSet).Read(pack)) &&
        Game_Greater(g.Self(GameVar::completion1APercentage).Real(), 0.99)) {
        const CValue name = g.Call(GameFn::string, g.Self(GameVar::packN));
        g.Call(GameFn::steam_set_achievement, (std::string("silver_level_") + name.Text()).c_str());
        g.Global(GameVar::silverAchievementSet).Write(pack) = 1;
    }
}

// Completed (a play count above 0) and top-grade (9 or more) levels of one
// account, `count` keys from "<slot>_<pack>_<first>".
void CountPlays(CGameCode& g, const std::string& prefix, int first, double count, double& silver, double& gold)
{
    silver = gold = 0;
    for (int k = 0; k < int(count); ++k) {
        const CValue number = g.Call(GameFn::string, first + k);
        const CValue plays =
            g.Call(GameFn::ds_map_find_value, g.Global(GameVar::gAccountLevelPlays), (prefix + number.Text()).c_str());
        if (Game_Greater(plays.Real(), 0)) silver += 1;
        if (Game_GreaterEqual(plays.Real(), 9)) gold += 1;
    }
}

void AccountCheck(CGameCode& g)
{
    const int32_t pack = g.Self(GameVar::packN).Int();
    const double levels = g.Self(GameVar::levelCount).Real(), rares = g.Self(GameVar::rareCount).Real();
    const CValue none = g.Builtin(GameVar::pointer_null);
    for (int j = 0; j < 4; ++j) {
        double silver = 0, gold = 0, rareSilver = 0, rareGold = 0;
        const bool signedIn = Game_NotEqual(g.Global(GameVar::a_player_accounts).Read(j), none);
        if (signedIn) {
            const std::string prefix = std::string(g.Call(GameFn::string, j).Text()) + "_" +
                                       g.Call(GameFn::string, g.Self(GameVar::packN)).Text() + "_";
            CountPlays(g, prefix, 0, levels, silver, gold);
            CountPlays(g, prefix, int(levels), rares, rareSilver, rareGold);
            silver /= levels;
            gold /= levels;
            if (Game_Greater(rares, 0)) {
                rareSilver /= rares;
                rareGold /= rares;
            } else {
                rareSilver = rareGold = 0;
            }
        }
        g.Global(GameVar::a_world_silver_percent).Write(j, pack) = silver;
        g.Global(GameVar::a_world_gold_percent).Write(j, pack) = gold;
        g.Global(GameVar::a_world_rare_silver_percent).Write(j, pack) = rareSilver;
        g.Global(GameVar::a_world_rare_gold_percent).Write(j, pack) = rareGold;
    }

    const int32_t host = g.Global(GameVar::gHostActualID).Int();
    const CValue can = g.Global(GameVar::a_can_unlock).Read(host, pack);
    const CValue is = g.Global(GameVar::hostUnlocked).Read(pack);
    if (can.Truth() && Game_Equal(is, can)) {
        g.SetBuiltin(GameVar::sprite_index, g.Self(GameVar::mySprite));
        g.Self(GameVar::wiggleFlag) = 0;
        g.SetBuiltin(GameVar::alarm, -1, 0);
        g.SetBuiltin(GameVar::image_angle, 0);
    } else {
        LockedLook(g, can, is);
    }
}

// A neighbour counts as open when it is there, shows no lock and is no pod.
bool IsOpen(CGameCode& g, const CCell& connection)
{
    if (Game_Equal(connection, kNoone)) return false;
    const int32_t target = Game_Target(connection);
    return !Game_Equal(g.BuiltinOf(target, GameVar::sprite_index).Real(), kLockedSprite) &&
           !g.Var(target, GameVar::isGift).Truth();
}

}  // namespace

// Every step: the node's place around the moon; every second step on the
// world map: its completion, its look, its wiggle and whether it is shown.
void qvl_Object_obj_PARENT_selectNode_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_PlaceOnMoon(g);
    g.Self(GameVar::checkUnlocks) = 1 - g.Self(GameVar::checkUnlocks).Real();
    if (!Worlds_StateIs("SELECT") || !Game_Equal(g.Self(GameVar::checkUnlocks).Real(), 1)) return;

    if (Game_Truth(g.Global(GameVar::gUseLocalData)))
        LocalCheck(g);
    else
        AccountCheck(g);

    double open = 0;
    for (const LinkNameRecord* c : {&GameVar::connection_r, &GameVar::connection_u, &GameVar::connection_l,
                                    &GameVar::connection_d})
        open += IsOpen(g, g.Self(*c)) ? 1 : 0;
    g.Self(GameVar::openCount) = open;
    const bool shown = !Game_Equal(open, 0) || !Game_Equal(g.Self(GameVar::target2), kNoone);
    g.SetBuiltin(GameVar::visible, shown);
}
