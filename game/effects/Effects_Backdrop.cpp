#include "game/effects/Effects_Backdrop.h"

namespace {

constexpr int32_t kController = 28;  // CONTROLLER

}  // namespace

SBackdropView Backdrop_View(const CGameCode& g)
{
    return {g.Builtin(GameVar::view_xview, 0).Real(), g.Builtin(GameVar::view_yview, 0).Real(),
            g.Builtin(GameVar::view_wview, 0).Real(), g.Builtin(GameVar::view_hview, 0).Real()};
}

CValue Backdrop_ControllerAngle(const CGameCode& g) { return g.Var(kController, GameVar::t1); }

void Backdrop_AlphaTest(const CGameCode& g, double ref)
{
    g.Call(GameFn::draw_set_alpha_test, 1);
    g.Call(GameFn::draw_set_alpha_test_ref_value, ref);
}

void Backdrop_Start(const CGameCode& g, double yOffset, const CValue& angle)
{
    const SBackdropView v = Backdrop_View(g);
    g.Call(GameFn::d3d_start);
    g.Call(GameFn::d3d_set_projection_perspective, v.x + v.w, v.y + v.h + yOffset, -v.w, -v.h, angle);
}

void Backdrop_Fog(const CGameCode& g, double on, const CValue& colour, double nearDistance, double farDistance)
{
    const double scale = g.Global(GameVar::screenConst).Real();
    g.Call(GameFn::d3d_set_fog, on, colour, nearDistance * scale, farDistance * scale);
}

void Backdrop_Finish(const CGameCode& g, const CValue& colour, double nearDistance, double farDistance)
{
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
    const double o = (v.w - v.h) / 2;
    g.Self(GameVar::_x) = v.x;
    g.Self(GameVar::_o) = o;
    g.Self(GameVar::_y) = v.y;
    g.Self(GameVar::_w) = v.x + v.w - o - 96;
    g.Self(GameVar::_h) = v.w - v.x + v.y + o;
}
