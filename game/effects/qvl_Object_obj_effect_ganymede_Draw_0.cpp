#include "game/effects/Effects_Backdrop.h"
#include "game/effects/Effects_Drums.h"

// A square tunnel seen end-on, moved to (tx, ty + 150) and 1000 towards the
// camera: a fixed inner tube, around it a tube `padding` wider in two
// overlapping segments that slide away with `scroll`, and an untextured floor
// far behind, all in fog that starts at the camera.
void qvl_Object_obj_effect_ganymede_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Effects_ShiftedFrameStart(g, 0, 1800);
    const CValue fog(g.Self(GameVar::c_blend));

    const auto [w, h, length, bottom] = Effects_DrumSize(g);
    const double p = g.Self(GameVar::padding).Real(), s = g.Self(GameVar::scroll).Real();
    const CValue repeat(g.Self(GameVar::_t));
    g.Call(GameFn::d3d_transform_set_identity);
    g.Call(GameFn::d3d_transform_add_translation, g.Self(GameVar::tx), g.Self(GameVar::ty).Real() + 150, 1000);
    g.Call(GameFn::d3d_draw_cylinder, w * -0.5, h * -0.5, -length, w / 2, h / 2, bottom, g.Self(GameVar::tex1), repeat,
           repeat, 0, 16);
    g.Call(GameFn::d3d_draw_cylinder, w * -0.5 - p, h * -0.5 - p, -length - s, w / 2 + p, h / 2 + p, bottom - s,
           g.Self(GameVar::tex2), repeat, repeat, 0, 16);
    g.Call(GameFn::d3d_draw_cylinder, w * -0.5 - p, h * -0.5 - p, -s, w / 2 + p, h / 2 + p, bottom + length - s,
           g.Self(GameVar::tex2), repeat, repeat, 0, 16);
    g.Call(GameFn::d3d_transform_set_identity);

    const double x0 = g.Self(GameVar::_x).Real(), y0 = g.Self(GameVar::_y).Real();
    g.Call(GameFn::d3d_draw_floor, x0 - 1000, y0 - 1500, -1900, w + 1000, h + 1500, -1900, -1, 1, 1);

    Backdrop_Finish(g, fog, 0, 1800);
}
