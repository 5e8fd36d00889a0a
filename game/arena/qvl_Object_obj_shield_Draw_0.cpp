#include "game/support/Game.h"

// Three rings of curved segments: a faint band in the shield's colour, a
// fainter filled sector inside it, and a thin white band turning the other
// way.
void qvl_Object_obj_shield_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    const double r = g.Self(GameVar::r).Real(), a = g.Self(GameVar::a).Real(), w = g.Self(GameVar::w).Real();
    const CValue bones(g.Self(GameVar::bones)), rampup(g.Self(GameVar::rampup));
    g.Call(GameFn::draw_set_colour, g.Self(GameVar::c_blend));
    g.Call(GameFn::draw_set_alpha, 0.25);
    g.Script(qvl_Script_draw_circle_curve, x, y, r, bones, a, rampup, w, 1);
    g.Call(GameFn::draw_set_alpha, 0.1);
    g.Script(qvl_Script_draw_circle_curve, x, y, r - 10, bones, a + 22, rampup, w / 2, 0);
    g.Call(GameFn::draw_set_colour, 16777215);
    g.Call(GameFn::draw_set_alpha, 0.25);
    g.Script(qvl_Script_draw_circle_curve, x, y, r, bones, 22 - a, rampup, w / 4, 1);
    g.Call(GameFn::draw_set_alpha, 1);
}
