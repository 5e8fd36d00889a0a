#include <cmath>

#include "game/arena/Arena_Bullet.h"
#include "game/arena/Arena_Shield.h"

// The ring turns and eases towards its arc.  A bullet within 54 pixels that
// is not its character's breaks it (once, with a sound) and, if a shield may
// still send it back, is reversed with the sounds, swell and burst of a
// bounce.
void qvl_Object_obj_shield_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::a) += g.Self(GameVar::ii);
    if (Game_Greater(g.Self(GameVar::a).Real() - 360, 0)) g.Self(GameVar::a) -= 360;
    g.Self(GameVar::rampup) = g.Call(GameFn::lerp, g.Self(GameVar::rampup),
                                     360 * g.Self(GameVar::rampupgoal).Real(), g.Self(GameVar::rampupgain));
    g.Self(GameVar::oTemp) = g.Call(GameFn::collision_circle, g.Builtin(GameVar::x), g.Builtin(GameVar::y), 54,
                                    Bullet::kBullet, 1, 1);
    const CValue bullet(g.Self(GameVar::oTemp));
    if (!Game_Greater(std::fabs(bullet.Real() + 4), 0)) return;
    const CValue parent(g.Self(GameVar::parent));
    if (g.Call(GameFn::instance_exists, parent).Truth() &&
        Game_Equal(g.Var(bullet, GameVar::actual_id), g.Var(parent, GameVar::actual_id)))
        return;
    if (!Game_Greater(g.Self(GameVar::wasHit), 0.5)) {
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_42, 19, 0, 0.1);
        Shield::Break(g);
    }
    for (CInstance* b : g.With(bullet)) {
        (void)b;
        if (!Game_Greater(g.Self(GameVar::can_bounce_shield), 0.5)) continue;
        g.Self(GameVar::hasLooped) = 1;
        g.Self(GameVar::can_hit) = 1;
        Bullet::Reverse(g);
        g.Self(GameVar::can_bounce_shield) = 0;
        Bullet::BounceSounds(g);
        Bullet::Swell(g);
        Bullet::Burst(g);
    }
}
