#include "game/support/Game.h"

// What the row changed this frame goes into OPTION_SUICIDE.
void qvl_Object_obj_option_OPTION_SUICIDE_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::OPTION_SUICIDE) = g.Self(GameVar::value);
}
