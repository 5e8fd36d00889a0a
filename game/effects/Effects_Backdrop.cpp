/*
 * Helpers that every 3D backdrop's draw event calls around its scene. They read view 0 fresh on
 * each call, switch into a perspective projection and back to the view's orthographic one, and
 * scale fog distances by `screenConst`. They also write the box and tube sizes that later draw
 * calls read back from the instance's own variables, so a create event must call the setter before
 * any draw event reads those variables.
 */
#include "game/effects/Effects_Backdrop.h"

SBackdropView Backdrop_View(const CGameCode& g)
{
    return {g.Builtin(GameVar::view_xview, 0).Real(), g.Builtin(GameVar::view_yview, 0).Real(),
            g.Builtin(GameVar::view_wview, 0).Real(), g.Builtin(GameVar::view_hview, 0).Real()};
}

CValue Backdrop_ControllerAngle(const CGameCode& g) { return g.Var(GameObj::CONTROLLER, GameVar::t1); }

void Backdrop_AlphaTest(const CGameCode& g, double ref)
{
    g.Call(GameFn::draw_set_alpha_test, 1);
    g.Call(GameFn::draw_set_alpha_test_ref_value, ref);
}

void Backdrop_Start(const CGameCode& g, double yOffset, const CValue& angle)
{
    const SBackdropView v = Backdrop_View(g);
    g.Call(GameFn::d3d_start);
    // The corner is the view's far corner and the size is negative, so the rectangle spans back to
    // the view's own corner. For example, view (0, 0, 1024, 768) with `yOffset` 0 gives (1024,
    // 768, -1024, -768).
    g.Call(GameFn::d3d_set_projection_perspective, v.x + v.w, v.y + v.h + yOffset, -v.w, -v.h, angle);
}

void Backdrop_Fog(const CGameCode& g, double on, const CValue& colour, double nearDistance, double farDistance)
{
    const double scale = g.Global(GameVar::screenConst).Real();
    // With `screenConst` 2, fog from 1000 to 2800 becomes 2000 to 5600.
    g.Call(GameFn::d3d_set_fog, on, colour, nearDistance * scale, farDistance * scale);
}

void Backdrop_Finish(const CGameCode& g, const CValue& colour, double nearDistance, double farDistance)
{
    // Fog is turned off while still in 3D mode, before d3d_end.
    Backdrop_Fog(g, 0, colour, nearDistance, farDistance);
    g.Call(GameFn::d3d_end);
    const SBackdropView v = Backdrop_View(g);
    g.Call(GameFn::d3d_set_projection_ortho, v.x, v.y, v.w, v.h, g.Builtin(GameVar::view_angle, 0));
    Backdrop_AlphaTest(g, 0);
    g.Call(GameFn::draw_set_blend_mode, 0);  // bm_normal
}

void Backdrop_SetViewBox(const CGameCode& g)
{
    const SBackdropView v = Backdrop_View(g);
    // For a 1024×768 view, `o` is 128.
    const double o = (v.w - v.h) / 2;
    g.Self(GameVar::_x) = v.x;
    g.Self(GameVar::_o) = o;
    g.Self(GameVar::_y) = v.y;
    // With that view at (0, 0), `_w` = 1024 - 128 - 96 = 800 and `_h` = 1024 - 0 + 0 + 128 = 1152.
    g.Self(GameVar::_w) = v.x + v.w - o - 96;
    g.Self(GameVar::_h) = v.w - v.x + v.y + o;
}

void Backdrop_DrawWalls(const CGameCode& g, double x1, double y1, double x2, double y2, double z1, double z2,
                        const CValue& texture, double hrepeat, double vrepeat)
{
    g.Call(GameFn::d3d_draw_wall, x1, y1, z1, x2, y1, z2, texture, hrepeat, vrepeat);
    g.Call(GameFn::d3d_draw_wall, x1, y2, z1, x2, y2, z2, texture, hrepeat, vrepeat);
    g.Call(GameFn::d3d_draw_wall, x1, y1, z1, x1, y2, z2, texture, hrepeat, vrepeat);
    g.Call(GameFn::d3d_draw_wall, x2, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat);
}

void Backdrop_SetTube(const CGameCode& g)
{
    const SBackdropView view = Backdrop_View(g);
    // Every size here is fixed. Only `_x` and `_y` come from the view.
    g.Self(GameVar::height) = 1800;
    g.Self(GameVar::bottom) = 1800;
    g.Self(GameVar::_x) = view.x;
    g.Self(GameVar::_y) = view.y;
    g.Self(GameVar::_w) = 1800;
    g.Self(GameVar::_h) = 1800;
    g.Self(GameVar::_t) = 1;
    g.Self(GameVar::tx) = 1000;
    g.Self(GameVar::ty) = 1250;
}

void Backdrop_DrawTubeScene(const CGameCode& g, const CValue& texture, double nearDistance, double farDistance,
                            double floorRight)
{
    // The colour is read once, so the fog turned on here and turned off in the close use the same
    // value.
    const CValue colour = g.Self(GameVar::c_blend);
    Backdrop_Fog(g, 1, colour, nearDistance, farDistance);
    const double w = g.Self(GameVar::_w).Real(), h = g.Self(GameVar::_h).Real();
    const double z = -g.Self(GameVar::height).Real();
    const CValue repeat = g.Self(GameVar::_t);
    g.Call(GameFn::d3d_transform_set_identity);
    g.Call(GameFn::d3d_transform_set_rotation_z, g.Self(GameVar::rotate));
    g.Call(GameFn::d3d_transform_add_translation, g.Self(GameVar::tx), g.Self(GameVar::ty), 0);
    // The cylinder is built centred on the origin, from (-900, -900, -1800) to (900, 900, 1800),
    // so the rotation turns it about its own axis before the translation moves it.
    g.Call(GameFn::d3d_draw_cylinder, w * -0.5, h * -0.5, z, w / 2, h / 2, g.Self(GameVar::bottom), texture, repeat,
           repeat, 0, 48);
    // The transform is reset so that the floor ignores the tube's rotation and translation.
    g.Call(GameFn::d3d_transform_set_identity);
    const double x = g.Self(GameVar::_x).Real(), y = g.Self(GameVar::_y).Real();
    g.Call(GameFn::d3d_draw_floor, x - 1000, y - 1000, z, w + floorRight, h + 1000, z, -1, 1, 1);
    Backdrop_Finish(g, colour, nearDistance, farDistance);
}
