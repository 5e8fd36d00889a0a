/*
 * Once a session has started, fires PlayerSessionEnd for each of the four player slots that holds
 * a non-guest account, passing the session GUID, gameplay mode and difficulty.
 */
#include "game/support/Game.h"

// Game end: the player session ends for every slot's non-guest account.
void qvl_Object_obj_xboxOne_Other_3(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Truth(g.Global(GameVar::gSessionStarted))) return;
    const CValue none = g.Builtin(GameVar::pointer_null);
    for (int32_t i = 0; i < 4; ++i) {
        const CValue account(g.Global(GameVar::a_player_accounts).Read(i));
        // Empty slots are skipped before the guest test, so the guest test never gets
        // pointer_null.
        if (Game_Equal(account, none) || Game_Truth(g.Call(GameFn::xboxone_user_is_guest, account))) continue;
        g.Call(GameFn::xboxone_fire_event, "PlayerSessionEnd", g.Call(GameFn::xboxone_user_id_for_user, account),
               CValue(g.Global(GameVar::gSessionGUID)), "0", CValue(g.Global(GameVar::gGameplayMode)),
               CValue(g.Global(GameVar::gDifficulty)), 3);
    }
}
