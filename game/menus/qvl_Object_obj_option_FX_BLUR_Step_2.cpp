#include "game/support/Game.h"

// What the row changed this frame goes into FX_BLUR.
void qvl_Object_obj_option_FX_BLUR_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::FX_BLUR) = g.Self(GameVar::value);
}
