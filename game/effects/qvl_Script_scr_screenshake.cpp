#include "game/support/Game.h"

// scr_screenshake(): one random jolt of the camera, a whole number of pixels
// from -8 to 8 on each axis (the vertical one drawn first), added to the
// caller's accumulated displacements.  The caller eases them back and owns
// the shake's timers.
RValue* qvl_Script_scr_screenshake(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    g.Self(GameVar::amounty1) = -8 + g.Call(GameFn::round, g.Call(GameFn::random, 16)).Real();
    g.Self(GameVar::amountx1) = -8 + g.Call(GameFn::round, g.Call(GameFn::random, 16)).Real();
    g.Self(GameVar::yDisplacement) += g.Self(GameVar::amounty1);
    g.Self(GameVar::xDisplacement) += g.Self(GameVar::amountx1);
    return g.Return();
}
