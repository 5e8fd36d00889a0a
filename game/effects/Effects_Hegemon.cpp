/*
 * Moves the hegemon bands' centre round a circle and spawns rings there in the player-slot colour.
 */
#include "game/effects/Effects_Hegemon.h"

#include <cmath>

CValue Hegemon_NewRing(const CGameCode& g)
{
    return g.Call(GameFn::instance_create, g.Self(GameVar::xxx), g.Self(GameVar::yyy), kRingExpand);
}

CValue Hegemon_BandColour(const CGameCode& g)
{
    // The result indexes the global `a_c_player` array.
    const int slot = Game_Truth(g.Global(GameVar::isRareLevel)) ? 3 : 2;
    return CValue(g.Global(GameVar::a_c_player).Read(slot));
}

void Hegemon_NextCentre(const CGameCode& g)
{
    g.Self(GameVar::t) += g.Self(GameVar::inc);
    const double t = g.Self(GameVar::t).Real(), amplitude = g.Self(GameVar::amplitude).Real();
    // Angles are in radians. With amplitude 10 and `t` 0, the centre is (`xx` + 10, `yy`).
    g.Self(GameVar::xxx) = g.Self(GameVar::xx).Real() + amplitude * std::cos(t);
    g.Self(GameVar::yyy) = g.Self(GameVar::yy).Real() + amplitude * std::sin(t);
}
