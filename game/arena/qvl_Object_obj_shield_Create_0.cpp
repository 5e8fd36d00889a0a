#include "game/support/Game.h"

// A white ring of five segments at a random angle, growing in slowly; it
// tightens after 180 steps.  Whoever makes it gives its character and colour.
void qvl_Object_obj_shield_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::c_blend) = 16777215;
    g.Self(GameVar::r) = 64;
    g.Self(GameVar::w) = 12;
    g.Self(GameVar::a) = g.Call(GameFn::irandom, 360);
    g.Self(GameVar::ii) = 4;
    g.Self(GameVar::parent) = -4;
    g.Self(GameVar::bones) = 5;
    g.Self(GameVar::rampup) = 0;
    g.Self(GameVar::rampupgain) = 0.01;
    g.Self(GameVar::rampupgoal) = 1;
    g.SetBuiltin(GameVar::alarm, 180, 0);
    g.Self(GameVar::wasHit) = 0;
}
