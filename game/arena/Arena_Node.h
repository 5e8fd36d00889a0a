#pragma once
// What the three node kinds share: their start (floor tile, drift and colour
// phases), the drift of the drawn node round its cell, and the slowly
// cycling pale colour they are drawn in.

#include <cmath>

#include "game/support/Game.h"

namespace Node {

constexpr int kFloor = GameObj::obj_backfield;

// Creates the node's floor tile (its id given back) and the start values.
inline CValue Create(CGameCode& g)
{
    const CValue floor = g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), kFloor);
    g.Self(GameVar::t) = g.Call(GameFn::irandom, 360);
    g.Self(GameVar::r) = g.Call(GameFn::irandom, 64);
    g.Self(GameVar::g) = g.Call(GameFn::irandom, 64);
    g.Self(GameVar::b) = g.Call(GameFn::irandom, 64);
    g.Self(GameVar::increment) = g.Call(GameFn::degtorad, 2);
    g.Self(GameVar::amplitude) = 2;
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, 0);
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    g.Self(GameVar::xx) = x;
    g.Self(GameVar::yy) = y;
    g.Self(GameVar::xxx) = x;
    g.Self(GameVar::yyy) = y;
    return floor;
}

inline void Drift(CGameCode& g)
{
    g.Self(GameVar::t) += g.Self(GameVar::increment);
    const double t = g.Self(GameVar::t).Real(), amplitude = g.Self(GameVar::amplitude).Real();
    g.Self(GameVar::shifty) = amplitude * std::sin(t + M_PI / 2);
    g.Self(GameVar::shiftx) = amplitude * std::sin(t);
    g.Self(GameVar::yy) += g.Builtin(GameVar::vspeed);
    g.Self(GameVar::yyy) = g.Self(GameVar::yy).Real() + g.Self(GameVar::shifty).Real();
    g.Self(GameVar::xx) += g.Builtin(GameVar::hspeed);
    g.Self(GameVar::xxx) = g.Self(GameVar::xx).Real() + g.Self(GameVar::shiftx).Real();
}

// Advances the colour phases and draws the node's fixed sprite at its
// drifting position in the colour they give.
inline void Draw(CGameCode& g, int sprite, const CValue& alpha)
{
    for (const LinkNameRecord* phase : {&GameVar::r, &GameVar::g, &GameVar::b})
        g.Self(*phase) += g.Self(GameVar::increment);
    g.Self(GameVar::shiftr) = 64 * std::sin(g.Self(GameVar::r).Real());
    g.Self(GameVar::shiftg) = 64 * std::sin(g.Self(GameVar::g).Real() + M_PI / 2);
    g.Self(GameVar::shiftb) = 64 * std::sin(g.Self(GameVar::b).Real() + 3 * M_PI / 4);
    g.Self(GameVar::temp_colour) = g.Call(GameFn::make_colour_rgb, std::trunc(190 + g.Self(GameVar::shiftr).Real()),
                                          std::trunc(190 + g.Self(GameVar::shiftg).Real()),
                                          std::trunc(190 + g.Self(GameVar::shiftb).Real()));
    g.Call(GameFn::draw_sprite_ext, sprite, g.Builtin(GameVar::image_index), g.Self(GameVar::xxx),
           g.Self(GameVar::yyy), 1, 1, 0, g.Self(GameVar::temp_colour), alpha);
}

}  // namespace Node
