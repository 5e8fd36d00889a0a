#pragma once
// The shield's break, shared by its step (a foreign bullet) and its end step
// (its character gone): once only, the ring unwinds and is removed 20 steps
// later.

#include "game/support/Game.h"

namespace Shield {

inline void Break(CGameCode& g)
{
    g.Self(GameVar::wasHit) = 1;
    g.SetBuiltin(GameVar::alarm, 20, 1);
    g.Self(GameVar::rampupgoal) = 0;
    g.Self(GameVar::ii) = -4;
    g.Self(GameVar::r) = 64;
    g.Self(GameVar::bones) = 8;
}

}  // namespace Shield
