#include "game/support/Game.h"

namespace {

constexpr int kGrey = 4210752;

// One row of waving strip tiles, `step` tile widths apart, laid from the
// view's left until a tile's offset reaches the view's width (at least one
// tile; only one when the tile has no width, which would never get there).
void Row(CGameCode& g, CCell counter, double x0, double y, double step, double xscale, double w,
         double wview, const CValue& thing)
{
    counter = 0;
    do {
        const double at = step * counter.Real() * w;
        g.Script(qvl_Script_draw_sprite_wave_ext, GameSpr::spr_195, 0, x0 + at, y, 0, 200, 4, thing, xscale, 1, kGrey,
                 1, 4);
        counter += 1;
    } while (w > 0 && step * counter.Real() * w < wview);
}

}  // namespace

// The tower over the bottom of the view: four rows of dark waving strips, the
// small nebulae's shadows, the column by room ("MENU" dark violet, "INTRO"
// shaded, "TRAILER" none, elsewhere near black), and the intro's three
// turning emblems between the rows.
void qvl_Object_obj_menu_tower_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double xview = g.Builtin(GameVar::view_xview, 0).Real(), yview = g.Builtin(GameVar::view_yview, 0).Real();
    const double wview = g.Builtin(GameVar::view_wview, 0).Real(), hview = g.Builtin(GameVar::view_hview, 0).Real();
    g.Self(GameVar::thing) += 0.01;
    const CValue thing = g.Self(GameVar::thing);
    const double w = g.Self(GameVar::tempWidth).Real();
    g.Self(GameVar::maxIt) = w > 0 ? wview / w * 3 : 0.0;
    for (g.Self(GameVar::ii) = 0; Game_Less(g.Self(GameVar::ii), g.Self(GameVar::maxIt)); g.Self(GameVar::ii) += 1)
        g.Script(qvl_Script_draw_sprite_wave_ext, GameSpr::spr_195, 0, xview + 3 * g.Self(GameVar::ii).Real() * w + w,
                 yview + hview - 45, 0, 200, 2, thing, -3, 1, kGrey, 1, 8);

    if (g.Call(GameFn::instance_exists, GameObj::obj_nebula_small).Truth()) {
        for (CInstance* nebula : g.With(GameObj::obj_nebula_small)) {
            (void)nebula;
            const double flip = g.Builtin(GameVar::image_xscale).Real();
            g.Call(GameFn::draw_sprite_ext, GameSpr::spr_197, g.Self(GameVar::img_index), g.Builtin(GameVar::x),
                   g.Builtin(GameVar::y).Real() - 8, -1.5 * flip, 1.5, 0, kGrey, 0.7);
        }
    }

    const CValue name = g.Call(GameFn::room_get_name, g.Builtin(GameVar::room));
    const bool intro = Game_Equal(name, "INTRO");
    const double left = xview + wview / 2 - 96, right = xview + wview / 2 + 96, bottom = yview + 3 * hview;
    if (Game_Equal(name, "MENU")) {
        g.Call(GameFn::draw_set_colour, g.Call(GameFn::make_colour_rgb, 11, 4, 11));
        g.Call(GameFn::draw_rectangle, left, yview, right, bottom, false);
    } else if (intro) {
        g.Self(GameVar::cTemp1) = g.Call(GameFn::make_colour_rgb, 7, 5, 7);
        g.Self(GameVar::cTemp2) = g.Call(GameFn::make_colour_rgb, 11, 4, 11);
        const CValue c1 = g.Self(GameVar::cTemp1), c2 = g.Self(GameVar::cTemp2);
        const double middle = 300 + wview / 2;
        g.Call(GameFn::draw_rectangle_colour, left, yview, middle, bottom, c1, c2, c2, c1, false);
        g.Call(GameFn::draw_rectangle_colour, middle, yview, right, bottom, c2, c1, c1, c2, false);
    } else if (!Game_Equal(name, "TRAILER")) {
        g.Call(GameFn::draw_set_colour, g.Call(GameFn::make_colour_rgb, 7, 5, 7));
        g.Call(GameFn::draw_rectangle, left, yview, right, bottom, false);
    }

    const double t = thing.Real();
    if (intro)
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_204, 0, xview + wview / 4, yview + hview - 56, 0.5, 0.5,
               135 + 25 * t, kGrey, 0.5);
    const CCell jj = g.Self(GameVar::jj);
    Row(g, jj, xview, yview + hview - 40, 3, 3, w, wview, thing);
    if (intro)
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_204, 0, xview + 2 * wview / 3 - 48, yview + hview - 48, -0.75,
               0.75, 270 + 15 * t, kGrey, 0.75);
    Row(g, jj, xview + 2 * w, yview + hview - 30, 2, -2, w, wview, thing);
    if (intro)
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_204, 0, xview + wview / 3, yview + hview - 32, 1, 1, 25 * t, kGrey,
               1);
    Row(g, jj, xview, yview + hview - 10, 1, 1, w, wview, thing);
}
