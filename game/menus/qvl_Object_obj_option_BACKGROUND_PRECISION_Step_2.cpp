#include "game/support/Game.h"

// The row's 1 to 10 stored as the cell size 1.0 to 0.1.
void qvl_Object_obj_option_BACKGROUND_PRECISION_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::BACKGROUND_PRECISION) = (10 - (g.Self(GameVar::value).Real() - 1)) / 10;
}
