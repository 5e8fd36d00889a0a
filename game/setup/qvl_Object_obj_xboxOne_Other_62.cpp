#include "game/support/Game.h"

// The connectivity check's answer: a failure (status below 0) counts a miss,
// a success clears the count.  Answers to older requests are ignored.
void qvl_Object_obj_xboxOne_Other_62(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue map = g.Builtin(GameVar::async_load);
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "id"), g.Self(GameVar::http))) return;
    if (Game_Less(g.Call(GameFn::ds_map_find_value, map, "status"), 0))
        g.Self(GameVar::missCount) += 1;
    else
        g.Self(GameVar::missCount) = 0;
}
