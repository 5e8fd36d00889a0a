#include "game/support/Game.h"

// The backdrop of the victory room, faint in dark purple: a beam 96 pixels
// wide at an eighth of the view's width, from the view's top down three view
// heights, and a disc of radius 512 centred 48 pixels below the view's
// bottom-right corner.  The colour stays set; the alpha goes back to 1.
void qvl_Object_obj_win_tower_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double vx = g.Builtin(GameVar::view_xview, 0).Real(), vy = g.Builtin(GameVar::view_yview, 0).Real();
    const double vw = g.Builtin(GameVar::view_wview, 0).Real(), vh = g.Builtin(GameVar::view_hview, 0).Real();
    g.Call(GameFn::draw_set_colour, g.Call(GameFn::make_colour_rgb, 53, 21, 52));
    g.Call(GameFn::draw_set_alpha, 0.1);
    g.Call(GameFn::draw_rectangle, vx + vw / 8 - 48, vy, vx + vw / 8 + 48, vy + vh * 3, false);
    g.Call(GameFn::draw_circle, vx + vw, vy + vh + 48, 512, false);
    g.Call(GameFn::draw_set_alpha, 1);
}
