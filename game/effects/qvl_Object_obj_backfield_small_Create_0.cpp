#include "game/support/Game.h"

// A piece of a broken tile: a tile of its own that flies off sideways and up.
void qvl_Object_obj_backfield_small_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.SetBuiltin(GameVar::hspeed, g.Call(GameFn::irandom_range, -6, 6));
    g.SetBuiltin(GameVar::vspeed, g.Call(GameFn::irandom_range, -1, -4));
}
