#include "game/effects/Effects_Backdrop.h"

// Ganymede's tunnel: an inner tube wearing background 21, an outer one wearing
// background 18, teal fog; the floor's extent comes from the view's corner.
void qvl_Object_obj_effect_ganymede_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    const SBackdropView v = Backdrop_View(g);
    g.Self(GameVar::scroll) = 0;
    g.Self(GameVar::tex1) = g.Call(GameFn::background_get_texture, GameBack::bg_21);
    g.Self(GameVar::tex2) = g.Call(GameFn::background_get_texture, GameBack::bg_18);
    g.Self(GameVar::c_blend) = g.Call(GameFn::make_colour_rgb, 14, 49, 61);
    g.Self(GameVar::_x) = v.x;
    g.Self(GameVar::_o) = (v.w - v.h) / 2;
    g.Self(GameVar::_y) = v.y - g.Self(GameVar::_o).Real();
    g.Self(GameVar::_w) = 1000;
    g.Self(GameVar::_h) = 1000;
    g.Self(GameVar::_t) = 1;
    g.Self(GameVar::tx) = 1000;
    g.Self(GameVar::ty) = 1250;
    g.Self(GameVar::padding) = 8;
    g.Self(GameVar::height) = 1600;
    g.Self(GameVar::bottom) = 96;
}
