#include "game/support/Game.h"

// The row shows FX_WAVE as it is at the start of the frame.
void qvl_Object_obj_option_FX_WAVE_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = g.Global(GameVar::FX_WAVE);
}
