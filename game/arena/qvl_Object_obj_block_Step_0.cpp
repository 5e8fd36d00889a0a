#include "game/arena/Arena_Squash.h"

// The block springs back to its size; a dropping border block sinks faster
// every step, fades, and goes once below -400.
void qvl_Object_obj_block_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::SpringBack(g);
    if (!Game_Equal(g.Self(GameVar::falling), 1)) return;
    g.Self(GameVar::myHeightAcc) += 0.1;
    g.Self(GameVar::myHeight) -= g.Self(GameVar::myHeightAcc);
    g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() - 0.2);
    if (Game_Less(g.Self(GameVar::myHeight), -400)) g.Call(GameFn::instance_destroy);
}
