#include "game/support/Game.h"

// Held numeric keypad 4: the tube's axis moves left by 5 units a step.
void qvl_Object_obj_effect_magmatic_Keyboard_100(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tx) -= 5;
}
