#include "game/effects/Effects_Backdrop.h"

namespace {

// The parallax layers: how many times the scroll each one slides, how far
// in front of two thirds of the depth it lies, and its texture repeats.
struct SIceLayer {
    double speed, lift, repeats;
};
constexpr SIceLayer kLayers[] = {{1, 50, 3}, {2, 25, 2}, {3, 10, 1}};

}  // namespace

// The drum (a quarter turn about x lays its axis along y, the turn about y
// then spins it), the ground, and the three layers, the fastest deepest.
void qvl_Object_obj_effect_ice_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Backdrop_AlphaTest(g, 40);
    Backdrop_Start(g, 0, Backdrop_ControllerAngle(g));
    const CValue colour = g.Self(GameVar::c_blend);
    Backdrop_Fog(g, 1, colour, 2000, 2700);
    const SBackdropView view = Backdrop_View(g);
    g.Self(GameVar::_x) = view.x;
    g.Self(GameVar::_y) = view.y - g.Self(GameVar::_o).Real();

    const double w = g.Self(GameVar::_w).Real(), h = g.Self(GameVar::_h).Real();
    const double height = g.Self(GameVar::height).Real();
    const CValue repeat = g.Self(GameVar::_t);
    g.Call(GameFn::d3d_transform_set_identity);
    g.Call(GameFn::d3d_transform_set_rotation_x, 90);
    g.Call(GameFn::d3d_transform_add_rotation_y, g.Self(GameVar::rotate));
    g.Call(GameFn::d3d_transform_add_translation, g.Self(GameVar::tx), g.Self(GameVar::ty).Real() + 900, -1500);
    g.Call(GameFn::d3d_draw_cylinder, w * -0.5, h * -0.5, -1.5 * height, w / 2, h / 2,
           g.Self(GameVar::bottom).Real() + 1.5 * height, g.Self(GameVar::tex1), repeat, repeat, 1, 8);
    g.Call(GameFn::d3d_transform_set_identity);

    const double x = g.Self(GameVar::_x).Real(), y = g.Self(GameVar::_y).Real();
    g.Call(GameFn::d3d_draw_floor, x - 1000, y - 1000, -height, w + 1000, h + 1000, -height, -1, 1, 1);
    const double scroll = g.Self(GameVar::scroll).Real();
    const CValue layers = g.Self(GameVar::tex2);
    for (const SIceLayer& layer : kLayers) {
        const double z = (-2 * height) / 3 + layer.lift, shift = layer.speed * scroll;
        g.Call(GameFn::d3d_draw_floor, x - 1000, y - 1000 + shift, z, w + 1000, h + 1000 + shift, z, layers,
               layer.repeats, layer.repeats);
    }
    Backdrop_Finish(g, colour, 1000, 1700);
}
