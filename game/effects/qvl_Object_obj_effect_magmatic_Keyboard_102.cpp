#include "game/support/Game.h"

// Held numeric keypad 6: the tube's axis moves right by 5 units a step.
void qvl_Object_obj_effect_magmatic_Keyboard_102(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tx) += 5;
}
