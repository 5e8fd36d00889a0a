#include "game/support/Game.h"

// Draw end: nothing; the backdrops inherit it.
void qvl_Object_obj_effect_parent_Draw_73(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
