#include "game/effects/Effects_Backdrop.h"

// The ice world: an untextured ground far behind the arena, three textured
// layers above it sliding at one, two and three times the same speed, and a
// large eight-sided drum lying along the room's y axis, spinning slowly.
void qvl_Object_obj_effect_ice_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::scroll) = 0;
    g.Self(GameVar::rotate) = 0;
    g.Self(GameVar::tex1) = g.Call(GameFn::background_get_texture, GameBack::bg_18);
    g.Self(GameVar::tex2) = g.Call(GameFn::background_get_texture, GameBack::bg_30);
    g.Self(GameVar::c_blend) = g.Call(GameFn::make_colour_rgb, 14, 49, 61);
    g.Self(GameVar::height) = 1600;
    g.Self(GameVar::bottom) = 96;
    Backdrop_SetViewBox(g);
    g.Self(GameVar::_t) = 1;
    g.Self(GameVar::tx) = 1000;
    g.Self(GameVar::ty) = 1250;
}
