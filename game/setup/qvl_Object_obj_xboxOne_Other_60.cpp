#include "game/support/Game.h"

// A gamer picture has loaded: it becomes the picture of every gamepad's
// account that asked for that sprite.  A failed load enters nothing, and
// neither does a result that names no sprite or no status.
void qvl_Object_obj_xboxOne_Other_60(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue map = g.Builtin(GameVar::async_load);
    if (!Game_Truth(g.Call(GameFn::ds_map_exists, map, "id")) || !Game_Truth(g.Call(GameFn::ds_map_exists, map, "status")))
        return;
    if (Game_Less(g.Call(GameFn::ds_map_find_value, map, "status"), 0)) return;
    const CValue id = g.Call(GameFn::ds_map_find_value, map, "id");
    for (int32_t i = 0; i < 8; ++i) {
        const CValue picture(g.Self(GameVar::pictures).Read(i));
        if (!Game_Equal(picture, id)) continue;
        g.Call(GameFn::ds_map_set, g.Global(GameVar::account_pics),
               CValue(g.Global(GameVar::controller_accounts).Read(i)), picture);
    }
}
