#include "game/support/Game.h"

// Stand-in until the pause menu: user event 0 pauses the running match as far
// as the console account object relies on it: a state of 0 becomes 1 (a
// value already set, such as 3, stays) and every player slot's non-guest
// account gets the console event "PlayerSessionPause".  The match's instances
// stay active.
void qvl_Object_PAUSE_MENU_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Global(GameVar::gPauseState), 0)) g.Global(GameVar::gPauseState) = 1;
    const CValue none = g.Builtin(GameVar::pointer_null);
    for (int32_t i = 0; i < 4; ++i) {
        const CValue account(g.Global(GameVar::a_player_accounts).Read(i));
        if (Game_Equal(account, none) || Game_Truth(g.Call(GameFn::xboxone_user_is_guest, account))) continue;
        g.Call(GameFn::xboxone_fire_event, "PlayerSessionPause", g.Call(GameFn::xboxone_user_id_for_user, account),
               CValue(g.Global(GameVar::gSessionGUID)), "0");
    }
}
