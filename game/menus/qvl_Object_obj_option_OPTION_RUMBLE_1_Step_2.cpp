#include "game/support/Game.h"

// The row's value goes into entry 0 of OPTION_RUMBLE, no other.
void qvl_Object_obj_option_OPTION_RUMBLE_1_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::OPTION_RUMBLE).Write(0) = g.Self(GameVar::value);
}
