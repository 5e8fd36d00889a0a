#include "game/effects/Effects_Backdrop.h"

// The neptunian world: one huge textured tube about (1000, 1250) reaching
// from 1800 units behind the arena to 1800 in front of it, closed far behind
// by an untextured floor, in teal fog.
void qvl_Object_obj_effect_neptunian_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::rotate) = 0;
    g.Self(GameVar::tex1) = g.Call(GameFn::background_get_texture, GameBack::bg_19);
    g.Self(GameVar::c_blend) = g.Call(GameFn::make_colour_rgb, 14, 49, 61);
    Backdrop_SetTube(g);
}
