#include "game/support/Game.h"

// A dark disc with a turning ring on its edge and a turning triangle inside,
// turning faster as the backdrop speeds up.
void qvl_Object_obj_trailerMoon_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) += g.Builtin(GameVar::background_vspeed, 0).Real() / 100;
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    const double r = g.Self(GameVar::r).Real(), thing = g.Self(GameVar::thing).Real();
    const CValue rim = g.Call(GameFn::make_colour_rgb, 11, 4, 11);
    g.Call(GameFn::draw_circle_colour, x, y, r, g.Call(GameFn::make_colour_rgb, 7, 5, 7), rim, false);
    g.Call(GameFn::draw_set_colour, rim);
    g.Script(qvl_Script_draw_circle_curve, x, y, r, 24, 5 * thing, 360, 16, 1);
    g.Script(qvl_Script_draw_circle_curve, x, y, r - 8, 3, 25 * thing, 360, 16, 1);
}
