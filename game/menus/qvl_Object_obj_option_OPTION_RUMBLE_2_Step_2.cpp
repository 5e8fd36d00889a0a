#include "game/support/Game.h"

// The row's value goes into entry 1 of OPTION_RUMBLE, no other.
void qvl_Object_obj_option_OPTION_RUMBLE_2_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::OPTION_RUMBLE).Write(1) = g.Self(GameVar::value);
}
