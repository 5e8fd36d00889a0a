#include "game/support/Game.h"

// A rift opens from nothing, nearly opaque; its maker gives its colour.
void qvl_Object_obj_rift_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::c_colour) = -4;
    g.SetBuiltin(GameVar::image_alpha, 0.9);
    g.SetBuiltin(GameVar::image_xscale, 0);
    g.SetBuiltin(GameVar::image_yscale, 0);
}
