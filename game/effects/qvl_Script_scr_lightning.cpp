#include <cmath>

#include "game/support/Game.h"

// A jagged electric bolt from (argument0, argument1) to (argument2, argument3):
// points every argument4 pixels along the straight line, each pushed sideways
// by up to half of argument5 pixels, a blue glow of radius argument4 on every
// intermediate point and lines between the points in random shades of blue.
// The last segment runs undisturbed to the end point, coloured from argument6
// to the colour of its start (argument7 when there is no intermediate point).
// `line`, `_90deg` and `rdm` stay set on the caller.
RValue* qvl_Script_scr_lightning(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CValue x1(g.Arg(0)), y1(g.Arg(1)), x2(g.Arg(2)), y2(g.Arg(3)), step(g.Arg(4));
    const CValue d = g.Call(GameFn::point_direction, x1, y1, x2, y2);
    CValue cx(x1), cy(y1), colour(g.Arg(7));
    g.Self(GameVar::line) = step;
    // A step of 0 or below would never reach the end point: such a bolt has
    // no intermediate point, as one whose step reaches the end at once.
    const bool walks = Game_Greater(step.Real(), 0.0);
    while (walks && Game_Less(g.Self(GameVar::line).Real(), g.Call(GameFn::point_distance, x1, y1, x2, y2).Real())) {
        const CValue px(cx), py(cy);
        cx = CValue(x1.Real() + g.Call(GameFn::lengthdir_x, g.Self(GameVar::line), d).Real());
        cy = CValue(y1.Real() + g.Call(GameFn::lengthdir_y, g.Self(GameVar::line), d).Real());
        const double side = g.Call(GameFn::round, g.Call(GameFn::random, 1.0)).Real();
        g.Self(GameVar::_90deg) = std::fmod(d.Real() + 90.0 + side * 180.0, 360.0);
        g.Self(GameVar::rdm) = g.Call(GameFn::round, g.Call(GameFn::random, g.Arg(5).Real() / 2.0));
        cx = CValue(cx.Real() + g.Call(GameFn::lengthdir_x, g.Self(GameVar::rdm), g.Self(GameVar::_90deg)).Real());
        cy = CValue(cy.Real() + g.Call(GameFn::lengthdir_y, g.Self(GameVar::rdm), g.Self(GameVar::_90deg)).Real());
        g.Call(GameFn::draw_set_blend_mode, 2);  // bm_max
        g.Call(GameFn::draw_circle_colour, cx, cy, step, g.Call(GameFn::make_colour_hsv, 160, 255, 255), 0, false);
        g.Call(GameFn::draw_set_blend_mode, 0);  // bm_normal
        const CValue previous(colour);
        colour = g.Call(GameFn::make_colour_hsv, 160, 255.0 - g.Call(GameFn::random, 255).Real(), 255);
        g.Call(GameFn::draw_line_colour, px, py, cx, cy, previous, colour);
        g.Self(GameVar::line) += step;
    }
    g.Call(GameFn::draw_set_blend_mode, 0);
    g.Call(GameFn::draw_line_colour, cx, cy, x2, y2, g.Arg(6), colour);
    return g.Return();
}
