#include "game/support/Game.h"

// The cell size 1.0 to 0.1 shown as 1 to 10.
void qvl_Object_obj_option_BACKGROUND_PRECISION_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = 10 - 10 * g.Global(GameVar::BACKGROUND_PRECISION).Real() + 1;
}
