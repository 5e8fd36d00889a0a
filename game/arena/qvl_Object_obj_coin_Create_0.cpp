#include "game/support/Game.h"

// A spark bursting out in a random direction at a random size; its creator
// gives it a target and a colour.
void qvl_Object_obj_coin_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::target) = 0;
    g.SetBuiltin(GameVar::speed, g.Call(GameFn::random_range, 2, 4));
    g.SetBuiltin(GameVar::direction, g.Call(GameFn::irandom, 360));
    g.Self(GameVar::temp) = g.Call(GameFn::random_range, 0.25, 0.75);
    g.SetBuiltin(GameVar::image_xscale, g.Self(GameVar::temp));
    g.SetBuiltin(GameVar::image_yscale, g.Self(GameVar::temp));
    g.Self(GameVar::stage) = 0;
    g.Self(GameVar::r) = 0;
    g.Self(GameVar::g) = 0;
    g.Self(GameVar::b) = 0;
}
