#include "game/support/Game.h"

// A random frame, phase and facing.  In the intro a nebula hangs beside one of
// the tower's two edges (its height is given by whoever makes it); elsewhere
// it keeps the place it was given, relative to the view.
void qvl_Object_obj_nebula_small_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::img_index) = g.Call(GameFn::irandom, 5);
    g.Self(GameVar::thing) = g.Call(GameFn::random, 1);
    g.SetBuiltin(GameVar::image_xscale, g.Call(GameFn::choose, 1, -1));
    if (Game_Equal(g.Call(GameFn::room_get_name, g.Builtin(GameVar::room)), "INTRO")) {
        const double half = g.Builtin(GameVar::view_wview, 0).Real() / 2;
        g.Self(GameVar::originalX) = g.Call(GameFn::choose, half - 96, half + 96).Real() +
                                     g.Call(GameFn::irandom, 24).Real() - 12;
    } else {
        g.Self(GameVar::originalX) = g.Builtin(GameVar::x);
        g.Self(GameVar::originalY) = g.Builtin(GameVar::y);
    }
}
