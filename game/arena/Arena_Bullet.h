#pragma once
// What the bullets' bounces share (the bullet's step and piston collision,
// and the shield that sends a bullet back): the reverse, the two bounce
// sounds, the swell, the burst of particles to both sides and the explosion.

#include "game/support/Game.h"

namespace Bullet {

constexpr int kBullet = GameObj::obj_bullet, kShootExplosion = GameObj::obj_shootexplosion;

// The bullet turns back: both speed components change sign, the speed stays.
inline void Reverse(CGameCode& g)
{
    g.SetBuiltin(GameVar::hspeed, g.Builtin(GameVar::hspeed).Real() * -1);
    g.SetBuiltin(GameVar::vspeed, g.Builtin(GameVar::vspeed).Real() * -1);
}

// The pitched bounce sounds, 21 then 18.
inline void BounceSounds(CGameCode& g)
{
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_21, 9, 0, 0.5);
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_18, 9, 0, 0.5);
}

// The built-in scales (and with them the collision mask) at 1.5.
inline void Swell(CGameCode& g)
{
    g.SetBuiltin(GameVar::image_xscale, 1.5);
    g.SetBuiltin(GameVar::image_yscale, 1.5);
}

// Four pairs of particles thrown off to both sides of the current direction
// in the colour (red, green, blue); the counter is the instance's `i`.
inline void Burst(CGameCode& g, const CValue& red, const CValue& green, const CValue& blue)
{
    for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), 4); g.Self(GameVar::i) += 1) {
        const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
        const double d = g.Builtin(GameVar::direction).Real();
        g.Script(qvl_Script_scr_particle, x, y, d + 70 + g.Call(GameFn::irandom, 40).Real(), 2, red, green, blue,
                 0.05, 0.5, 0.5, 0.5, 1);
        g.Script(qvl_Script_scr_particle, x, y, d - 70 - g.Call(GameFn::irandom, 40).Real(), 2, red, green, blue,
                 0.05, 0.5, 0.5, 0.5, 1);
    }
}

// The burst in the colour `c` of the instance it runs on.
inline void Burst(CGameCode& g)
{
    const CValue c(g.Self(GameVar::c));
    Burst(g, g.Call(GameFn::colour_get_red, c), g.Call(GameFn::colour_get_green, c),
          g.Call(GameFn::colour_get_blue, c));
}

// A shot explosion where the bullet is.
inline void Explosion(CGameCode& g)
{
    g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), kShootExplosion);
}

// Two bullets meeting both turn back: this one (self) and `partner`, with
// the flags, sounds, swell, bursts and explosion of a clash.  `pointer`
// (the overlap clash) also records the partner in `bounce_pointer`.
inline void Clash(CGameCode& g, const CValue& partner, bool pointer)
{
    const int32_t p = Game_Target(partner);
    g.Self(GameVar::can_bounce) = 0;
    g.SetVar(p, GameVar::can_bounce, 0);
    if (pointer) {
        g.Self(GameVar::bounce_pointer) = g.BuiltinOf(p, GameVar::id);
    } else {
        g.Self(GameVar::can_bounce_shield) = 1;
        g.SetVar(p, GameVar::can_bounce_shield, 1);
    }
    g.Self(GameVar::hasLooped) = 1;
    g.SetVar(p, GameVar::hasLooped, 1);
    g.Self(GameVar::can_hit) = 1;
    g.SetVar(p, GameVar::can_hit, 1);
    Reverse(g);
    g.SetBuiltinOf(p, GameVar::hspeed, g.BuiltinOf(p, GameVar::hspeed).Real() * -1);
    g.SetBuiltinOf(p, GameVar::vspeed, g.BuiltinOf(p, GameVar::vspeed).Real() * -1);
    BounceSounds(g);
    Swell(g);
    g.SetBuiltinOf(p, GameVar::image_xscale, 1.5);
    g.SetBuiltinOf(p, GameVar::image_yscale, 1.5);
    Burst(g);
    for (CInstance* other : g.With(p)) {
        (void)other;
        Burst(g);
    }
    Explosion(g);
}

}  // namespace Bullet
