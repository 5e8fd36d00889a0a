#include "game/support/Game.h"

namespace {
constexpr int kBlendNormal = 0;  // bm_normal
constexpr int kWhite = 16777215;
}

// The ring grows once per drawn frame (it has no step), draws itself with
// draw_circle_curve and ends once its radius passes twice the width of view
// 0's port; it is drawn once more in that frame.  Blend mode and colour are
// left normal and white for whoever draws next.
void qvl_Object_obj_ring_expand_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::r) += g.Self(GameVar::rInc);
    g.Self(GameVar::bones) += g.Self(GameVar::bonesInc);
    g.Self(GameVar::ang) += g.Self(GameVar::angInc);
    g.Self(GameVar::angAdd) += g.Self(GameVar::angAddInc);
    g.Self(GameVar::width) += g.Self(GameVar::widthInc);
    g.Call(GameFn::draw_set_colour, g.Self(GameVar::colour));
    g.Call(GameFn::draw_set_blend_mode_ext, g.Self(GameVar::blend1), g.Self(GameVar::blend2));
    g.Script(qvl_Script_draw_circle_curve, g.Builtin(GameVar::x), g.Builtin(GameVar::y), g.Self(GameVar::r),
             g.Self(GameVar::bones), g.Self(GameVar::ang), g.Self(GameVar::angAdd), g.Self(GameVar::width),
             g.Self(GameVar::outline));
    g.Call(GameFn::draw_set_blend_mode, kBlendNormal);
    g.Call(GameFn::draw_set_colour, kWhite);
    if (Game_Greater(g.Self(GameVar::r).Real(), 2 * g.Builtin(GameVar::view_wport, 0).Real()))
        g.Call(GameFn::instance_destroy);
}
