#include "game/support/Game.h"

// The piece slides to a halt, slowing by 1/1.4 a step and turning a little
// each step; below 0.01 it stops and no longer turns.  It stays where it
// stops.
void qvl_Object_obj_chunk_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Less(g.Builtin(GameVar::speed).Real(), 0.01)) {
        g.SetBuiltin(GameVar::speed, 0);
        return;
    }
    g.SetBuiltin(GameVar::speed, g.Builtin(GameVar::speed).Real() / 1.4);
    const double turn = g.Call(GameFn::irandom, 2).Real();
    if (Game_Equal(g.Self(GameVar::flip_flop).Real(), 0))
        g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() + turn);
    else
        g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() - turn);
}
