#include "game/support/Game.h"

// A debris half, thrown up at 5 to 7 pixels per step.
void qvl_Object_obj_block_top_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::hspeed, 0);
    g.SetBuiltin(GameVar::vspeed, g.Call(GameFn::irandom_range, -7, -5));
    g.Self(GameVar::spinspeed) = 0;
}
