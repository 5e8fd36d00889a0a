#include "game/support/Game.h"

// The row shows entry 2 of OPTION_RUMBLE.
void qvl_Object_obj_option_OPTION_RUMBLE_3_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = g.Global(GameVar::OPTION_RUMBLE).Read(2);
}
