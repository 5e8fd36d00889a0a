#include "game/support/Game.h"

// The row shows PARTICLE_TOGGLE as it is at the start of the frame.
void qvl_Object_obj_option_PARTICLE_TOGGLE_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = g.Global(GameVar::PARTICLE_TOGGLE);
}
