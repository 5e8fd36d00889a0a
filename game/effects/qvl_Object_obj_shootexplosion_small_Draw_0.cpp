#include "game/support/Game.h"

// The small burst in its tint; pure white shows at half alpha.
void qvl_Object_obj_shootexplosion_small_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Self(GameVar::r).Real(), 255) && Game_Equal(g.Self(GameVar::g).Real(), 255) &&
        Game_Equal(g.Self(GameVar::b).Real(), 255))
        g.SetBuiltin(GameVar::image_alpha, 0.5);
    g.SetBuiltin(GameVar::image_blend,
                 g.Call(GameFn::make_colour_rgb, g.Self(GameVar::r), g.Self(GameVar::g), g.Self(GameVar::b)));
    g.Call(GameFn::draw_self);
}
