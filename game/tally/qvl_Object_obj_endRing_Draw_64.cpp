#include "game/support/Game.h"

// The ring in the GUI layer: a band of its width around its radius, in its
// colour at its alpha, drawn with 8 segments from its turning start angle.
void qvl_Object_obj_endRing_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_set_alpha, g.Builtin(GameVar::image_alpha));
    g.Call(GameFn::draw_set_colour, g.Self(GameVar::c));
    g.Script(qvl_Script_draw_circle_curve, g.Builtin(GameVar::x), g.Builtin(GameVar::y), g.Self(GameVar::r), 8,
             g.Self(GameVar::a), 360, g.Self(GameVar::w), 1);
    g.Call(GameFn::draw_set_alpha, 1);
    g.Call(GameFn::draw_set_colour, 16777215);
}
