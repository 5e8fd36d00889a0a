#include "game/support/Game.h"

// The backdrops' common create event: their own create events run it first;
// it sets nothing they read.
void qvl_Object_obj_effect_parent_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
