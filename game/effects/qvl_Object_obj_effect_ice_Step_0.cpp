#include "game/support/Game.h"

// The layers slide half a unit a step until they have gone the whole ground's
// length (then they start again at -0.5); the drum turns a fortieth of a
// degree a step and starts again at 0.1 when it reaches 360.
void qvl_Object_obj_effect_ice_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::scroll) -= 0.5;
    const double end = (g.Self(GameVar::_y).Real() - 1000) - g.Self(GameVar::_h).Real() - 1000;
    if (Game_LessEqual(g.Self(GameVar::scroll).Real(), end)) g.Self(GameVar::scroll) = -0.5;
    g.Self(GameVar::rotate) += 0.025;
    if (Game_GreaterEqual(g.Self(GameVar::rotate).Real(), 360)) g.Self(GameVar::rotate) = 0.1;
}
