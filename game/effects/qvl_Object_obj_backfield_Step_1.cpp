#include "game/support/Game.h"

#include <cmath>

// Begin step: the brightness pulse, a grey between 88 and 104 that breathes
// with a period of 360 steps.
void qvl_Object_obj_backfield_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::t) += g.Self(GameVar::increment);
    g.Self(GameVar::r) = g.Self(GameVar::amplitude).Real() * std::sin(g.Self(GameVar::t).Real());
    const double grey = std::trunc(96 + g.Self(GameVar::r).Real());
    g.SetBuiltin(GameVar::image_blend, g.Call(GameFn::make_colour_rgb, grey, grey, grey));
}
