#pragma once
// The outcome code user events 1 and 2 act on: `externalEvent` (from the
// LAN server) in place of `localEvent` whenever it is set.

#include <cmath>

#include "Files/Function/Function_Maths.h"
#include "game/support/Game.h"

namespace Outcome {

struct Code {
    int value;
    bool external;
};

inline Code Read(CGameCode& g)
{
    const double external = g.Self(GameVar::externalEvent).Real();
    if (std::fabs(external) > Math_GetEpsilon()) return {int(external), true};
    return {g.Self(GameVar::localEvent).Int(), false};
}

}  // namespace Outcome
