#include "game/support/Game.h"

// A quarter degree a step: a full turn of the tube in 1440 steps, 360 itself
// drawn once before the turn starts again at 0.25.
void qvl_Object_obj_effect_neptunian_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::rotate) += 0.25;
    if (Game_Greater(g.Self(GameVar::rotate).Real(), 360)) g.Self(GameVar::rotate) = 0.25;
}
