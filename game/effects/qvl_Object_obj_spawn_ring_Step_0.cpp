#include "game/support/Game.h"

#include <cmath>

// The ring bobs on a sine and, from its first step, counts down the fade of
// its upper ring: after 30 steps that ring is no longer shown.
void qvl_Object_obj_spawn_ring_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::t) += g.Self(GameVar::increment);
    g.Self(GameVar::yoffset) = g.Self(GameVar::amplitude).Real() * std::sin(g.Self(GameVar::t).Real() + 1.5707963267949);
    if (Game_Truth(g.Self(GameVar::trigger2))) {
        g.Self(GameVar::triggerTime) -= 1;
        g.Self(GameVar::triggerAlpha) -= 0.0666666666666667;
        if (Game_LessEqual(g.Self(GameVar::triggerTime).Real(), 0)) g.Self(GameVar::trigger) = 0;
    }
}
