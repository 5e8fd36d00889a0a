#include "game/effects/Effects_Backdrop.h"

// First every border block of the arena as a pillar reaching in front of and
// behind the room plane (fogged toward black on a rare level, always drawn
// with the normal blend), then the station box and its sliding shaft.
void qvl_Object_obj_effect_spacestation_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Backdrop_Start(g, 0, Backdrop_ControllerAngle(g));
    g.Call(GameFn::draw_set_colour, 16777215);

    const bool rare = Game_Truth(g.Global(GameVar::isRareLevel));
    const CValue pillarFog = rare ? CValue(0.0) : g.Var(GameObj::obj_effect_parent, GameVar::c_blend);
    Backdrop_Fog(g, 1, pillarFog, 1500, 2000);
    const SBackdropView view = Backdrop_View(g);
    g.Self(GameVar::_x) = view.x;
    g.Self(GameVar::_y) = view.y - g.Self(GameVar::_o).Real();
    g.Call(GameFn::draw_set_blend_mode, 0);  // bm_normal

    for ([[maybe_unused]] CInstance* block : g.With(GameObj::obj_block)) {
        if (!Game_Truth(g.Self(GameVar::isBorder))) continue;
        g.Self(GameVar::margin) =
            48 * (g.Self(GameVar::image_xscale_mock).Real() + g.Self(GameVar::image_yscale_mock).Real()) / 2;
        g.Self(GameVar::height) = -128;
        g.Self(GameVar::bottom) = -128;
        const double m = g.Self(GameVar::margin).Real(), h = g.Self(GameVar::height).Real();
        const double d = g.Self(GameVar::bottom).Real(), k = g.Self(GameVar::myHeight).Real();
        const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
        Backdrop_DrawWalls(g, x - m, y - m, x + m, y + m, -h + k, d + k, g.Self(GameVar::tex1), 1, 0.95);
        g.Call(GameFn::d3d_draw_floor, x - m - 1, y - m - 1, -h + k, x + m + 1, y + m + 1, -h + k,
               g.Self(GameVar::tex2), 1, 1);
        Backdrop_DrawWalls(g, x - m, y - m, x + m, y + m, d + k, 5 * h + k, g.Self(GameVar::tex3), 1, 1);
    }

    Backdrop_Fog(g, 0, pillarFog, 1500, 2000);
    Backdrop_AlphaTest(g, 40);
    if (rare) g.Call(GameFn::draw_set_blend_mode_ext, 1, 9);
    const CValue colour = g.Self(GameVar::c_blend);
    Backdrop_Fog(g, 1, colour, 1000, 2500);

    const double x1 = g.Self(GameVar::_x).Real(), y1 = g.Self(GameVar::_y).Real();
    const double x2 = g.Self(GameVar::_w).Real(), y2 = g.Self(GameVar::_h).Real();
    const double height = g.Self(GameVar::height).Real(), bottom = g.Self(GameVar::bottom).Real();
    const CValue repeat = g.Self(GameVar::_t), box = g.Self(GameVar::tex1), shaft = g.Self(GameVar::tex2);
    g.Call(GameFn::d3d_draw_wall, x2, y1, -height, x1, y1, bottom, box, repeat, repeat);
    g.Call(GameFn::d3d_draw_wall, x2, y2, -height, x1, y2, bottom, box, repeat, repeat);
    g.Call(GameFn::d3d_draw_wall, x1, y2, -height, x1, y1, bottom, box, repeat, repeat);
    g.Call(GameFn::d3d_draw_wall, x2, y2, -height, x2, y1, bottom, box, repeat, repeat);
    g.Call(GameFn::d3d_draw_floor, x1, y1, -height, x2, y2, -height, -1, 1, 1);

    // The shaft in two overlapping segments, from -height - scroll to
    // bottom + height - scroll: with scroll wrapping at the box's depth the
    // texture seems to slide away endlessly.
    const double p = g.Self(GameVar::padding).Real(), s = g.Self(GameVar::scroll).Real();
    const double r = repeat.Real();
    Backdrop_DrawWalls(g, x1 - p, y1 - p, x2 + p, y2 + p, -height - s, bottom - s, shaft, r, r);
    Backdrop_DrawWalls(g, x1 - p, y1 - p, x2 + p, y2 + p, -s, bottom + height - s, shaft, r, r);

    Backdrop_Finish(g, colour, 1000, 2500);
}
