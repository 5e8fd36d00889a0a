#include "game/support/Game.h"

// The account picker's result: the picked account becomes the host only when
// there is none and it is not a guest.
void qvl_Object_obj_xboxOne_Other_63(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue map = g.Builtin(GameVar::async_load);
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "id"), g.Self(GameVar::account_picker_event_id))) return;
    const CValue none = g.Builtin(GameVar::pointer_null);
    const CValue picked = g.Call(GameFn::ds_map_find_value, map, "user");
    if (!Game_Equal(picked, none) && Game_Equal(g.Global(GameVar::gHostAccount), none) &&
        !Game_Truth(g.Call(GameFn::xboxone_user_is_guest, picked)))
        g.Global(GameVar::gHostAccount) = picked;
}
