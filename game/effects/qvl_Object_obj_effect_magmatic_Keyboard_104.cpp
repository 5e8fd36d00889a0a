#include "game/support/Game.h"

// Held numeric keypad 8: the tube's axis moves up by 5 units a step.
void qvl_Object_obj_effect_magmatic_Keyboard_104(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::ty) -= 5;
}
