#include "game/support/Game.h"

// What the row changed this frame goes into OPTION_SHAKE.
void qvl_Object_obj_option_OPTION_SHAKE_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::OPTION_SHAKE) = g.Self(GameVar::value);
}
