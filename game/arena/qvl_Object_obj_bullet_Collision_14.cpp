#include "game/arena/Arena_Bullet.h"

// A moving piston sends the bullet back with a white burst (the bullet's own
// `r`, `g`, `b`); a piston at rest lets it through.
void qvl_Object_obj_bullet_Collision_14(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Greater(g.BuiltinOf(TARGET_OTHER, GameVar::image_speed), 0)) return;
    g.Self(GameVar::can_bounce_two) = 0;
    g.Self(GameVar::can_hit) = 1;
    Bullet::Reverse(g);
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_21, 9, 0, 0.5);
    g.Self(GameVar::image_xscale_mock) = 1.5;
    g.Self(GameVar::image_yscale_mock) = 1.5;
    Bullet::Burst(g, g.Self(GameVar::r), g.Self(GameVar::g), g.Self(GameVar::b));
}
