#include "game/support/Game.h"

#include <cmath>

// The particle takes its tint once, on its first step, then loses `decay` of
// alpha (unless it shows frame 1, which never fades) and of both scales each
// step; it ends when its alpha or its width has worn down to 0.
void qvl_Object_obj_particle_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Truth(g.Self(GameVar::colourSet))) {
        g.SetBuiltin(GameVar::image_blend,
                     g.Call(GameFn::make_colour_rgb, g.Self(GameVar::r), g.Self(GameVar::g), g.Self(GameVar::b)));
        g.Self(GameVar::colourSet) = 1;
    }
    const double decay = g.Self(GameVar::decay).Real();
    if (std::trunc(g.Builtin(GameVar::image_index).Real()) != 1) {
        if (Game_Greater(g.Builtin(GameVar::image_alpha).Real(), 0))
            g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() - decay);
        else
            g.Call(GameFn::instance_destroy);
    }
    if (Game_Greater(g.Builtin(GameVar::image_xscale).Real(), 0)) {
        g.SetBuiltin(GameVar::image_xscale, g.Builtin(GameVar::image_xscale).Real() - decay);
        g.SetBuiltin(GameVar::image_yscale, g.Builtin(GameVar::image_yscale).Real() - decay);
    } else {
        g.Call(GameFn::instance_destroy);
    }
}
