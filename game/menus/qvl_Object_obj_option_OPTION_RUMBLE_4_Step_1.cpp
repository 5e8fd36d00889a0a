#include "game/support/Game.h"

// The row shows entry 3 of OPTION_RUMBLE.
void qvl_Object_obj_option_OPTION_RUMBLE_4_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = g.Global(GameVar::OPTION_RUMBLE).Read(3);
}
