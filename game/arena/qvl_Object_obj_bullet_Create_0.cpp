/*
 * Sets up a new bullet: bounce flags armed but hitting off, a pitched launch sound, a 1.25 pop-in
 * squash, a random still frame, zeroed statistics and lane-tending state, a white burst colour, no
 * owner yet, and a leading marker created at its position.
 */
#include "game/support/Game.h"

// A new shot: its flags, sound, pop-in size, statistics counters, a random
// frame, no owner yet (the shooter's values follow), and its leading marker.
void qvl_Object_obj_bullet_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::can_hit) = 0;
    g.Self(GameVar::can_bounce) = 1;
    g.Self(GameVar::can_bounce_two) = 1;
    g.Self(GameVar::can_bounce_shield) = 1;
    g.Self(GameVar::bounce_pointer) = 999;
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_43, 8, 0, 0.5);
    g.Self(GameVar::image_xscale_mock) = 1.25;
    g.Self(GameVar::image_yscale_mock) = 1.25;
    // Destroy sends the end-of-flight report only while updateSent is 0, and the step flushes the
    // distance statistic each time 300 passes have been counted.
    g.Self(GameVar::updateSent) = 0;
    g.Self(GameVar::distanceToSend) = 300;
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, g.Call(GameFn::irandom, g.Builtin(GameVar::image_number)));
    g.Self(GameVar::tail_anim) = 0;
    g.Self(GameVar::myRift) = -4;
    g.Self(GameVar::distance_travelled) = 0;
    g.Self(GameVar::num_kills) = 0;
    g.Self(GameVar::double_sent) = 0;
    g.Self(GameVar::r) = 255;
    g.Self(GameVar::g) = 255;
    g.Self(GameVar::b) = 255;
    g.Self(GameVar::actual_id) = -1;
    g.Self(GameVar::parent) = -4;
    g.Self(GameVar::hasLooped) = 0;
    g.Self(GameVar::tendStarted) = 0;
    g.Self(GameVar::tendHasStarted) = 0;
    g.Self(GameVar::tendLimit_bot) = 3;
    g.Self(GameVar::tendLimit_top) = 3;
    // Step_1 keeps this marker behind the bullet, and Destroy removes it.
    g.Self(GameVar::child) =
        g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_leadingBullet);
}
