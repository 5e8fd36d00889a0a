/*
 * Takes the async HTTP reply whose id matches httpGetIP, the request sent at creation, and stores
 * its result in mPublicIP when status is 0 or 1.
 */
#include "game/support/Game.h"

// The public-address page's answer.
void qvl_Object_obj_server_Other_62(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue map = g.Builtin(GameVar::async_load);
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "id"), g.Self(GameVar::httpGetIP))) return;
    const CValue status = g.Call(GameFn::ds_map_find_value, map, "status");
    if (Game_Equal(status, 0) || Game_Equal(status, 1))
        g.Self(GameVar::mPublicIP) = g.Call(GameFn::ds_map_find_value, map, "result");
}
