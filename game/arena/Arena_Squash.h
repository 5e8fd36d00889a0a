#pragma once
// The squash factors arena pieces are drawn with: springing back to 1 in
// steps of 0.05, and a squash along another instance's course.

#include "game/support/Game.h"

namespace Squash {

// First down towards 1 from above, then (with the new values) up from below.
inline void SpringBack(CGameCode& g)
{
    CCell x = g.Self(GameVar::image_xscale_mock), y = g.Self(GameVar::image_yscale_mock);
    if (Game_Greater(x, 1)) x -= 0.05;
    if (Game_Greater(y, 1)) y -= 0.05;
    if (Game_Less(x, 1)) x += 0.05;
    if (Game_Less(y, 1)) y += 0.05;
}

// Squashes to `factor` along the other instance's direction: x for 0 or 180,
// y for 90 or 270; any other direction changes nothing.
inline void AlongOther(CGameCode& g, double factor)
{
    const double d = g.BuiltinOf(TARGET_OTHER, GameVar::direction).Real();
    if (Game_Equal(d, 0) || Game_Equal(d, 180))
        g.Self(GameVar::image_xscale_mock) = factor;
    else if (Game_Equal(d, 90) || Game_Equal(d, 270))
        g.Self(GameVar::image_yscale_mock) = factor;
}

// The piece's own sprite and frame at its squash factors, white, opaque.
inline void Draw(CGameCode& g)
{
    g.Call(GameFn::draw_sprite_ext, g.Builtin(GameVar::sprite_index), g.Builtin(GameVar::image_index),
           g.Builtin(GameVar::x), g.Builtin(GameVar::y), g.Self(GameVar::image_xscale_mock),
           g.Self(GameVar::image_yscale_mock), 0, 16777215, 1);
}

// The two debris halves a destroyed block or piston throws.
inline void Debris(CGameCode& g)
{
    constexpr int kTop = GameObj::obj_block_top, kBottom = GameObj::obj_block_bot;
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    g.Call(GameFn::instance_create, x, y, kTop);
    g.Call(GameFn::instance_create, x, y, kBottom);
}

}  // namespace Squash

namespace Squash {

// A debris half's step: gravity down, a spin that speeds up (sense +1 or
// -1), shrinking and fading until it is gone in its 20th step.
inline void Fly(CGameCode& g, int sense)
{
    g.SetBuiltin(GameVar::gravity, 0.5);
    g.SetBuiltin(GameVar::gravity_direction, 270);
    g.Self(GameVar::spinspeed) += g.Call(GameFn::random_range, 0.25, 0.75);
    g.SetBuiltin(GameVar::image_angle,
                 g.Builtin(GameVar::image_angle).Real() + sense * g.Self(GameVar::spinspeed).Real());
    g.SetBuiltin(GameVar::image_xscale, g.Builtin(GameVar::image_xscale).Real() - 0.025);
    g.SetBuiltin(GameVar::image_yscale, g.Builtin(GameVar::image_yscale).Real() - 0.025);
    g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() - 0.05);
    if (Game_LessEqual(g.Builtin(GameVar::image_alpha), 0)) g.Call(GameFn::instance_destroy);
}

}  // namespace Squash
