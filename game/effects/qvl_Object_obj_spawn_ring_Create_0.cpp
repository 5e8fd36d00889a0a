#include "game/support/Game.h"

#include "Files/Function/Function_Maths.h"

// A player start's ring: untinted, bobbing 2 pixels from a random phase, and
// showing its fading upper ring for its first 30 steps.
void qvl_Object_obj_spawn_ring_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::r) = 0;
    g.Self(GameVar::g) = 0;
    g.Self(GameVar::b) = 0;
    g.Self(GameVar::target_y) = 0;
    g.Self(GameVar::yoffset) = 0;
    g.Self(GameVar::t) = g.Call(GameFn::irandom, 360);
    g.Self(GameVar::increment) = Math_DegToRad(2);
    g.Self(GameVar::amplitude) = 2;
    g.Self(GameVar::yy) = g.Builtin(GameVar::y);
    g.Self(GameVar::yyy) = g.Builtin(GameVar::y);
    g.Self(GameVar::trigger) = 1;
    g.Self(GameVar::trigger2) = 1;
    g.Self(GameVar::triggerTime) = 30;
    g.Self(GameVar::triggerAlpha) = 1.5;
}
