#pragma once
// Four pairs of sparks thrown out sideways from the character's course, at
// 70 to 110 degrees either side of its direction, in the given colour.

#include "game/support/Game.h"

namespace Sparks {

inline void Throw(CGameCode& g, const CValue& red, const CValue& green, const CValue& blue)
{
    for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), 4); g.Self(GameVar::i) += 1) {
        const double direction = g.Builtin(GameVar::direction).Real();
        const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
        g.Script(qvl_Script_scr_particle, x, y, direction + 70 + g.Call(GameFn::irandom, 40).Real(), 2, red, green,
                 blue, 0.05, 0.5, 0.5, 0.5, 1);
        g.Script(qvl_Script_scr_particle, x, y, direction - 70 - g.Call(GameFn::irandom, 40).Real(), 2, red, green,
                 blue, 0.05, 0.5, 0.5, 0.5, 1);
    }
}

// The character's colour channels, from its colour value.
inline void ThrowInColourOf(CGameCode& g, const CValue& colour)
{
    Throw(g, g.Call(GameFn::colour_get_red, colour), g.Call(GameFn::colour_get_green, colour),
          g.Call(GameFn::colour_get_blue, colour));
}

}  // namespace Sparks
