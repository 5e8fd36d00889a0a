#include "game/effects/Effects_Backdrop.h"

// The neptunian world: one huge textured tube about (1000, 1250) reaching
// from 1800 units behind the arena to 1800 in front of it, closed far behind
// by an untextured floor, in teal fog.
void qvl_Object_obj_effect_neptunian_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::rotate) = 0;
    g.Self(GameVar::tex1) = g.Call(GameFn::background_get_texture, 19);
    g.Self(GameVar::c_blend) = g.Call(GameFn::make_colour_rgb, 14, 49, 61);
    g.Self(GameVar::height) = 1800;
    g.Self(GameVar::bottom) = 1800;
    const SBackdropView view = Backdrop_View(g);
    g.Self(GameVar::_x) = view.x;
    g.Self(GameVar::_y) = view.y;
    g.Self(GameVar::_w) = 1800;
    g.Self(GameVar::_h) = 1800;
    g.Self(GameVar::_t) = 1;
    g.Self(GameVar::tx) = 1000;
    g.Self(GameVar::ty) = 1250;
}
