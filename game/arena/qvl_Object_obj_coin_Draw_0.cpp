#include "game/support/Game.h"

// The coin's sprite at twice its scale (its mask keeps the single scale), in
// its colour.
void qvl_Object_obj_coin_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_sprite_ext, g.Builtin(GameVar::sprite_index), 0, g.Builtin(GameVar::x),
           g.Builtin(GameVar::y), 2 * g.Builtin(GameVar::image_xscale).Real(),
           2 * g.Builtin(GameVar::image_yscale).Real(), g.Builtin(GameVar::image_angle),
           g.Call(GameFn::make_colour_rgb, g.Self(GameVar::r), g.Self(GameVar::g), g.Self(GameVar::b)), 1);
}
