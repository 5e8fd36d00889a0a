#include "game/effects/Effects_Backdrop.h"

// The magmatic world: a huge textured tube about (1000, 1250), closed far
// behind by an untextured floor, in red fog; the keypad moves its axis.
void qvl_Object_obj_effect_magmatic_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::rotate) = 0;
    g.Self(GameVar::scroll) = 0;
    g.Self(GameVar::tex2) = g.Call(GameFn::background_get_texture, GameBack::bg_34);
    g.Self(GameVar::c_blend) = g.Call(GameFn::make_colour_rgb, 96, 16, 23);
    g.Self(GameVar::padding) = 8;
    Backdrop_SetTube(g);
}
