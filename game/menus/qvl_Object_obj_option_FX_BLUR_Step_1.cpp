#include "game/support/Game.h"

// The row shows FX_BLUR as it is at the start of the frame.
void qvl_Object_obj_option_FX_BLUR_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = g.Global(GameVar::FX_BLUR);
}
