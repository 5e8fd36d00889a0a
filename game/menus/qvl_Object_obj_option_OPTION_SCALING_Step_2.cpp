#include "game/support/Game.h"

// What the row changed this frame goes into OPTION_SCALING; a match reads it
// when it sets up its arena.
void qvl_Object_obj_option_OPTION_SCALING_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::OPTION_SCALING) = g.Self(GameVar::value);
}
