#include "game/worlds/Worlds_Nodes.h"

using namespace Worlds;

namespace {
constexpr double kConsole = 15;  // os_xboxone
}

// Leaving the menu room: with local progress, the "every world" silver and
// gold achievements once the packs' shares average 99 percent (the pods add
// their shares but are not counted; the tutorial is left out); on the
// console, each signed-in player's progress over worlds 1 to 9.
void qvl_Object_obj_selector_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (g.Global(GameVar::gUseLocalData).Truth()) {
        g.Self(GameVar::totalSilverPercent) = 0;
        g.Self(GameVar::totalGoldPercent) = 0;
        g.Self(GameVar::totalChecked) = 0;
        for (CInstance* node : g.With(kNode)) {
            (void)node;
            if (!Game_Greater(g.Self(GameVar::packN), 0)) continue;
            g.Other(GameVar::totalSilverPercent) += g.Self(GameVar::completion1APercentage);
            g.Other(GameVar::totalGoldPercent) += g.Self(GameVar::completion1BPercentage);
            if (!g.Self(GameVar::isGift).Truth()) g.Other(GameVar::totalChecked) += 1;
        }
        // With no pack counted both shares are 0 / 0, not a number, and
        // neither achievement is reached.
        const double checked = g.Self(GameVar::totalChecked).Real();
        const double silver = g.Self(GameVar::totalSilverPercent).Real() / checked;
        const double gold = g.Self(GameVar::totalGoldPercent).Real() / checked;
        const bool steam = g.Global(GameVar::gSteamAPI).Truth();
        if (silver >= 0.99 && steam) g.Call(GameFn::steam_set_achievement, "silver_all");
        if (gold >= 0.99 && steam) g.Call(GameFn::steam_set_achievement, "gold_all");
        return;
    }
    if (!Game_Equal(g.Builtin(GameVar::os_type).Real(), kConsole)) return;
    const CValue none = g.Builtin(GameVar::pointer_null);
    for (int s = 0; s < 4; ++s) {
        const CValue account = g.Global(GameVar::a_player_accounts).Read(s);
        if (!Game_Equal(g.Global(GameVar::a_player_types).Read(s), 0) || Game_Equal(account, none) ||
            g.Call(GameFn::xboxone_user_is_guest, account).Truth())
            continue;
        double sum = 0;
        for (int w = 1; w <= 9; ++w) sum += RValue_ToReal(&g.Global(GameVar::a_world_silver_percent).Read(s, w));
        double progress = sum * 100 / 9;
        if (progress >= 99.9) progress = 100;
        g.Call(GameFn::xboxone_fire_event, "GameProgress", g.Call(GameFn::xboxone_user_id_for_user, account),
               g.Global(GameVar::gSessionGUID), progress);
    }
}
