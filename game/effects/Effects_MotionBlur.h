#pragma once
// The trail walk shared by the two motion blur scripts.

#include <cmath>

#include "Files/Function/Function_Maths.h"
#include "game/support/Game.h"

// Draws the trail of the running script's caller with `copy`(x, y, alpha):
// nothing while the caller stands still; otherwise copies every 3 pixels from
// the far end of the trail (argument0 long, towards argument1 degrees) back
// to the caller, each with the caller's alpha shared out over the copies.  A
// short trail whose share is 1 or more first gets one copy at the caller and
// the share halved; a trail of no length one copy at the caller's own alpha.
// The working values stay on the caller (length, step, dir, px, py, a, i).
template <class Copy>
void Effects_MotionBlur(CGameScript& g, Copy copy)
{
    if (!Game_Greater(std::fabs(g.Builtin(GameVar::speed).Real()), 0)) return;
    g.Self(GameVar::length) = g.Arg(0);
    if (!Game_Greater(g.Self(GameVar::length).Real(), 0)) {
        copy(g.Builtin(GameVar::x).Real(), g.Builtin(GameVar::y).Real(), g.Builtin(GameVar::image_alpha).Real());
        return;
    }
    g.Self(GameVar::step) = 3;
    g.Self(GameVar::dir) = Math_DegToRad(g.Arg(1).Real());
    g.Self(GameVar::px) = std::cos(g.Self(GameVar::dir).Real());
    g.Self(GameVar::py) = -std::sin(g.Self(GameVar::dir).Real());
    CCell a = g.Self(GameVar::a);
    a = g.Builtin(GameVar::image_alpha).Real() / (g.Self(GameVar::length).Real() / g.Self(GameVar::step).Real());
    if (Game_GreaterEqual(a.Real(), 1)) {
        copy(g.Builtin(GameVar::x).Real(), g.Builtin(GameVar::y).Real(), a.Real());
        a = a.Real() / 2;
    }
    CCell i = g.Self(GameVar::i);
    for (i = g.Self(GameVar::length); Game_GreaterEqual(i.Real(), 0); i -= g.Self(GameVar::step).Real()) {
        copy(g.Builtin(GameVar::x).Real() + g.Self(GameVar::px).Real() * i.Real(),
             g.Builtin(GameVar::y).Real() + g.Self(GameVar::py).Real() * i.Real(), a.Real());
    }
}
