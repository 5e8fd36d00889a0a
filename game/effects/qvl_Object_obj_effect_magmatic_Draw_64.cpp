#include "game/support/Game.h"

// Draw GUI: nothing over the view.
void qvl_Object_obj_effect_magmatic_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
