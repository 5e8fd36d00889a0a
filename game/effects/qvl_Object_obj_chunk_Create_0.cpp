#include "game/support/Game.h"

// A debris piece spins one way or the other, chosen at random, and keeps the
// frame its creator gives it.
void qvl_Object_obj_chunk_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::flip_flop) = g.Call(GameFn::irandom, 1);
    g.SetBuiltin(GameVar::image_speed, 0);
}
