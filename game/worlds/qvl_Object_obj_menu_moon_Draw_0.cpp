#include <cmath>

#include "game/worlds/Worlds_MenuMoon.h"

using namespace MenuMoon;

namespace {

// One copy of a dark ground strip, waving along x.
void Strip(CGameCode& g, double x, double y, double amplitude, double xscale, double segment)
{
    g.Script(qvl_Script_draw_sprite_wave_ext, 195, 0, x, y, false, 200, amplitude, g.Self(GameVar::thing), xscale, 1,
             kDarkGrey, 1, segment);
}

// A ground layer of copies k = 0, 1, ...: copy k at `spacing` x k + `offset`
// from the view's left edge; copy 0 always, then the next while `spacing` x k
// stays within the view's width.
void Layer(CGameCode& g, double spacing, double offset, double y, double xscale)
{
    const double xview = g.Builtin(GameVar::view_xview, 0).Real(), wview = g.Builtin(GameVar::view_wview, 0).Real();
    CCell jj = g.Self(GameVar::jj);
    jj = 0;
    do {
        Strip(g, xview + spacing * jj.Real() + offset, y, 4, xscale, 4);
        jj += 1;
    } while (Game_Less(spacing * jj.Real(), wview));
}

}  // namespace

// The radii ease towards the stage's goals (once a drawn frame), then: the
// ground strips in four layers with, between them, the beam, the scenery's
// shadows and in the intro two turning foreground shapes; the halos in the
// winner's colour, the small moon circling at 265 pixels, and the big moon
// with its two turning outlines over the big halo's inner part.
void qvl_Object_obj_menu_moon_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) += 0.01;
    const double stage = g.Self(GameVar::winStage).Real();
    auto ease = [&](const LinkNameRecord& var, double goal, double rate) {
        g.Self(var) = g.Call(GameFn::lerp, g.Self(var), goal, rate);
    };
    if (Game_Equal(stage, kHalo) && Game_Less(g.Self(GameVar::winRadius), g.Self(GameVar::winRadiusMax))) {
        ease(GameVar::winRadius, g.Self(GameVar::winRadiusMax).Real(), 0.005);
    } else if (Game_Equal(stage, kAnnounce)) {
        ease(GameVar::winRadius, 220, 0.01);
        ease(GameVar::winRadius2, g.Self(GameVar::winRadius2Max).Real(), 0.01);
    } else if (Game_Equal(stage, kImpact)) {
        ease(GameVar::winWidth, g.Self(GameVar::winWidthMax).Real(), 0.05);
        ease(GameVar::winRadius2, 52, 0.05);
    }
    const double xview = g.Builtin(GameVar::view_xview, 0).Real(), yview = g.Builtin(GameVar::view_yview, 0).Real();
    const double wview = g.Builtin(GameVar::view_wview, 0).Real(), hview = g.Builtin(GameVar::view_hview, 0).Real();
    const double cx = xview + wview / 2, cy = yview + hview / 2;
    const double width = g.Self(GameVar::tempWidth).Real();
    const double thing = g.Self(GameVar::thing).Real();
    const double bottom = yview + hview;
    g.Self(GameVar::maxIt) = wview / width * 3;
    g.Call(GameFn::draw_set_alpha, 1);

    CCell ii = g.Self(GameVar::ii);
    for (ii = 0; Game_Less(ii, g.Self(GameVar::maxIt)); ii += 1)
        Strip(g, xview + 3 * ii.Real() * width + width, bottom - 45, 2, -3, 8);

    const CValue winColour = g.Self(GameVar::c_win);
    auto dirX = [&](double length) { return g.Call(GameFn::lengthdir_x, length, 5 * thing).Real(); };
    auto dirY = [&](double length) { return g.Call(GameFn::lengthdir_y, length, 5 * thing).Real(); };
    if (Game_Equal(stage, kImpact))
        g.Call(GameFn::draw_line_width_colour, cx + dirX(265), cy + dirY(265), cx + dirX(1200), cy + dirY(1200),
               g.Self(GameVar::winWidth), winColour, winColour);

    if (g.Call(GameFn::instance_number, kNebula).Real() > 0) {
        for (CInstance* nebula : g.With(kNebula)) {
            (void)nebula;
            g.Call(GameFn::draw_sprite_ext, GameSpr::spr_197, std::trunc(g.Self(GameVar::img_index).Real()),
                   g.Builtin(GameVar::x), g.Builtin(GameVar::y).Real() - 8,
                   -1.5 * g.Builtin(GameVar::image_xscale).Real(), 1.5, 0, kDarkGrey, 0.7);
        }
    }

    Layer(g, 3 * width, 0, bottom - 40, 3);
    const bool intro = Game_Equal(g.Call(GameFn::room_get_name, g.Builtin(GameVar::room)), "INTRO");
    if (intro)
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_204, 0, xview + 2 * wview / 3 - 48, bottom - 48, -0.75, 0.75,
               270 + 15 * thing, kDarkGrey, 0.75);
    Layer(g, 2 * width, 2 * width, bottom - 30, -2);
    if (intro)
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_204, 0, xview + wview / 3, bottom - 32, 1, 1, 25 * thing,
               kDarkGrey, 1);
    Layer(g, width, 0, bottom - 10, 1);

    g.Call(GameFn::draw_set_colour, winColour);
    g.Script(qvl_Script_draw_circle_curve, cx, cy, g.Self(GameVar::winRadius), 24, 180 + 25 * thing, 360, 16, false);
    const double px = cx + dirX(265), py = cy + dirY(265);
    if (Game_GreaterEqual(stage, kAnnounce))
        g.Script(qvl_Script_draw_circle_curve, px, py, g.Self(GameVar::winRadius2), 24, 180 + 5 * thing, 360, 16,
                 false);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_204, 1, px, py, 0.5, 0.5, -90 + 5 * thing, kWhite, 1);
    const CValue rim = g.Call(GameFn::make_colour_rgb, 11, 4, 11);
    g.Call(GameFn::draw_circle_colour, cx, cy, 248, g.Call(GameFn::make_colour_rgb, 7, 5, 7), rim, false);
    g.Call(GameFn::draw_set_colour, rim);
    g.Script(qvl_Script_draw_circle_curve, cx, cy, 248, 24, 5 * thing, 360, 16, true);
    g.Script(qvl_Script_draw_circle_curve, cx, cy, 240, 3, 25 * thing, 360, 16, true);
}
