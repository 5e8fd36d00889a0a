#include "game/effects/Effects_Backdrop.h"

// The space station: a box of textured walls around the arena with an
// untextured floor 1600 units behind it, and inside it a shaft whose
// texture slides away from the camera.
void qvl_Object_obj_effect_spacestation_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::scroll) = 0;
    g.Self(GameVar::tex1) = g.Call(GameFn::background_get_texture, GameBack::bg_13);
    g.Self(GameVar::tex2) = g.Call(GameFn::background_get_texture, GameBack::bg_14);
    g.Self(GameVar::c_blend) = g.Call(GameFn::make_colour_rgb, 24, 16, 23);
    g.Self(GameVar::padding) = 8;
    g.Self(GameVar::height) = 1600;
    g.Self(GameVar::bottom) = 32;
    Backdrop_SetViewBox(g);
    g.Self(GameVar::_t) = 1;
}
