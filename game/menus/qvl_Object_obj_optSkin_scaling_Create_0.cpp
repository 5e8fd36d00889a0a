#include "game/support/Game.h"

// The "Game Area Scaling" row's texts: "1x" and "2x".
void qvl_Object_obj_optSkin_scaling_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Call(GameFn::ds_map_set, g.Self(GameVar::skinList), 0, "1x");
    g.Call(GameFn::ds_map_set, g.Self(GameVar::skinList), 1, "2x");
}
