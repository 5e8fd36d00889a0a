#include "game/support/Game.h"

// Held numeric keypad 2: the tube's axis moves down by 5 units a step.
void qvl_Object_obj_effect_magmatic_Keyboard_98(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::ty) += 5;
}
