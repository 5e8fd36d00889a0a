#include "game/support/Game.h"

// The row shows OPTION_SHAKE as it is at the start of the frame.
void qvl_Object_obj_option_OPTION_SHAKE_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = g.Global(GameVar::OPTION_SHAKE);
}
