#include "game/support/Game.h"

// What the row changed this frame goes into PARTICLE_TOGGLE.
void qvl_Object_obj_option_PARTICLE_TOGGLE_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::PARTICLE_TOGGLE) = g.Self(GameVar::value);
}
