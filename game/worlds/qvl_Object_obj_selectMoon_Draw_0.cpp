#include "game/worlds/Worlds_Nodes.h"

namespace {
constexpr double kWhite = 16777215;
}

// The moon (a white rim, a shaded disc, a 24-sided and a triangular ring
// turning at different speeds) and the waving horizon strip across the view,
// upside down about two view heights down the room.
void qvl_Object_obj_selectMoon_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::sinThing) += g.Self(GameVar::sinInc);
    g.Self(GameVar::thing) += 0.01;
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const CValue rim = g.Call(GameFn::make_colour_rgb, 11, 4, 11);
    g.Call(GameFn::draw_circle_colour, x, y, 136, kWhite, kWhite, false);
    g.Call(GameFn::draw_circle_colour, x, y, 128, g.Call(GameFn::make_colour_rgb, 7, 5, 7), rim, false);
    g.Call(GameFn::draw_set_colour, rim);
    const double thing = g.Self(GameVar::thing).Real();
    g.Script(qvl_Script_draw_circle_curve, x, y, 128, 24, 5 * thing, 360, 16, true);
    g.Script(qvl_Script_draw_circle_curve, x, y, 128, 3, 25 * thing, 360, 16, true);
    g.Self(GameVar::thing) += 0.0001;

    const CValue phase = g.Self(GameVar::thing);
    const double wview = g.Builtin(GameVar::view_wview, 0).Real(), hview = g.Builtin(GameVar::view_hview, 0).Real();
    const double width = g.Self(GameVar::tempWidth).Real();
    double k = 0;
    do {
        g.Script(qvl_Script_draw_sprite_wave_ext, 195, 0, k * width, 2 * hview + 8, false, 200, 4, phase, 1, -1, kWhite,
                 1, 4);
        k += 1;
    } while (Game_Less(k * width, wview));
    const CValue alpha = g.Builtin(GameVar::background_alpha, 0);
    g.Script(qvl_Script_draw_sprite_wave_ext, 194, 0, 0, 2 * hview - 8, false, 503, 8, phase, 1, -1, kWhite, alpha, 2);
    g.Script(qvl_Script_draw_sprite_wave_ext, 196, 0, wview, 2 * hview - 8, false, 499, 8, phase, 1, -1, kWhite, alpha,
             2);
}
