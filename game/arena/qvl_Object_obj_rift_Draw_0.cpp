#include "game/support/Game.h"

#include <cmath>

// Only a rift on one of the four axis directions shows: a white layer and,
// over it, a half-transparent layer in its colour, turning apart.
void qvl_Object_obj_rift_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double direction = std::trunc(g.Builtin(GameVar::direction).Real());
    if (direction != 0 && direction != 90 && direction != 180 && direction != 270) return;
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    const CValue sx = g.Builtin(GameVar::image_xscale), sy = g.Builtin(GameVar::image_yscale);
    const double angle = g.Builtin(GameVar::image_angle).Real(), alpha = g.Builtin(GameVar::image_alpha).Real();
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_193, 1, x, y, sx, sy, -angle, 16777215, alpha);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_193, 0, x, y, sx, sy, angle, g.Self(GameVar::c_colour), alpha / 2);
}
