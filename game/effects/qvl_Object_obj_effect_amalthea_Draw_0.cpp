#include "game/effects/Effects_Backdrop.h"
#include "game/effects/Effects_Drums.h"

// Two open sixteen-sided drums lying across the picture, their axes along y
// at depth 1200, the inner one 100 inside the outer on every side; they turn
// against each other by a quarter of `rotate`, both in black fog.
void qvl_Object_obj_effect_amalthea_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Effects_ShiftedFrameStart(g, 1000, 1700);
    const CValue fog(g.Self(GameVar::c_blend));

    const auto [w, h, length, bottom] = Effects_DrumSize(g);
    const double y = g.Self(GameVar::ty).Real() + 1000;
    g.Call(GameFn::d3d_transform_set_identity);
    Effects_DrumTransform(g, g.Self(GameVar::rotate).Real() / 4, y);
    g.Call(GameFn::d3d_draw_cylinder, w * -0.5, h * -0.5, -length, w / 2, h / 2, bottom, g.Self(GameVar::tex1), 32, 32,
           0, 16);
    g.Call(GameFn::d3d_transform_set_identity);
    g.Call(GameFn::d3d_transform_set_identity);
    Effects_DrumTransform(g, g.Self(GameVar::rotate).Real() * -0.25, y);
    g.Call(GameFn::d3d_draw_cylinder, w * -0.5 + 100, h * -0.5 + 100, -length, w / 2 - 100, h / 2 - 100, bottom,
           g.Self(GameVar::tex2), 32, 32, 0, 16);
    g.Call(GameFn::d3d_transform_set_identity);

    Backdrop_Finish(g, fog, 1000, 1700);
}
