#include "game/effects/Effects_Backdrop.h"
#include "game/effects/Effects_Drums.h"

// Two drums lying across the picture, their axes along y at depth 1200: a
// closed eight-sided drum turning with `rotate`, fogged to black, and around
// it an open sixteen-sided sleeve, `padding` larger on every side, turning a
// quarter as fast and drawn without fog.
void qvl_Object_obj_effect_shrek_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Effects_ShiftedFrameStart(g, 1000, 1700);
    const CValue fog(g.Self(GameVar::c_blend));

    const auto [w, h, length, bottom] = Effects_DrumSize(g);
    const double y = g.Self(GameVar::ty).Real() + 500;
    const CValue repeat(g.Self(GameVar::_t));
    g.Call(GameFn::d3d_transform_set_identity);
    Effects_DrumTransform(g, g.Self(GameVar::rotate).Real(), y);
    g.Call(GameFn::d3d_draw_cylinder, w * -0.5, h * -0.5, length * -0.5, w / 2, h / 2, bottom, g.Self(GameVar::tex1),
           repeat, repeat, 1, 8);
    g.Call(GameFn::d3d_transform_set_identity);

    Backdrop_Fog(g, 0, fog, 1000, 1700);
    const double p = g.Self(GameVar::padding).Real();
    g.Call(GameFn::d3d_transform_set_identity);
    Effects_DrumTransform(g, g.Self(GameVar::rotate).Real() / 4, y);
    g.Call(GameFn::d3d_draw_cylinder, w * -0.5 - p, h * -0.5 - p, length * -0.5, w / 2 + p, h / 2 + p, bottom,
           g.Self(GameVar::tex2), 32, 32, 0, 16);
    g.Call(GameFn::d3d_transform_set_identity);

    // The fog is off already: the frame closes without switching it again.
    g.Call(GameFn::d3d_end);
    const SBackdropView v = Backdrop_View(g);
    g.Call(GameFn::d3d_set_projection_ortho, v.x, v.y, v.w, v.h, g.Builtin(GameVar::view_angle, 0));
    Backdrop_AlphaTest(g, 0);
    g.Call(GameFn::draw_set_blend_mode, 0);  // bm_normal
}
