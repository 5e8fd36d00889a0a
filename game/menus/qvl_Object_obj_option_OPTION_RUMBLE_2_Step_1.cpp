#include "game/support/Game.h"

// The row shows entry 1 of OPTION_RUMBLE.
void qvl_Object_obj_option_OPTION_RUMBLE_2_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = g.Global(GameVar::OPTION_RUMBLE).Read(1);
}
