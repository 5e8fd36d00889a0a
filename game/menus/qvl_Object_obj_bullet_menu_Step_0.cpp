/*
 * Runs once per step, in this order: empty the partner record, tint and turn the sprite, emit
 * trail particles, handle the bounce latch, check off-screen removal, advance the tail. The
 * particle helper passes its single scale as both x and y scale.
 */
#include "game/support/Game.h"

namespace {

// One trail or burst particle in the bullet's colour (white for the core).
void Particle(CGameCode& g, double direction, double speed, double r, double gr, double b, double decay,
              double scale, double alpha, int frame)
{
    g.Script(qvl_Script_scr_particle, g.Builtin(GameVar::x), g.Builtin(GameVar::y), direction, speed, r, gr, b, decay,
             scale, scale, alpha, frame);
}

}  // namespace

// Colour and heading, a particle trail, a bounce off any bullet it meets
// (game or menu bullet; not again until the two have parted), removal past
// the far edge, and the tail's animation.
void qvl_Object_obj_bullet_menu_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    // Emptied every step, so the collision handler's one-explosion-per-partner record lasts one
    // step only.
    g.Self(GameVar::met) = "";
    const double r = g.Self(GameVar::r).Real(), gr = g.Self(GameVar::g).Real(), b = g.Self(GameVar::b).Real();
    g.SetBuiltin(GameVar::image_blend, g.Call(GameFn::make_colour_rgb, r, gr, b));
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::direction));

    double dir = g.Builtin(GameVar::direction).Real();
    // Trail particles leave backwards within ±10 degrees: heading 0 gives directions 170 to 190.
    // The third particle spreads ±20 degrees and moves faster.
    Particle(g, dir + 170 + g.Call(GameFn::irandom, 20).Real(), 0.5, r, gr, b, 0.025, 2, 0.15, 3);
    Particle(g, dir + 170 + g.Call(GameFn::irandom, 20).Real(), 0.5, 255, 255, 255, 0.025, 0.1, 0.75, 0);
    Particle(g, dir + 160 + g.Call(GameFn::irandom, 40).Real(), 2, r, gr, b, 0.025, 0.5, 0.75, 0);

    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    const bool touching = g.Call(GameFn::place_meeting, x, y, GameObj::obj_bullet).Truth() ||
                          g.Call(GameFn::place_meeting, x, y, GameObj::obj_bullet_menu).Truth();
    // can_bounce is a latch that allows a bounce only on the first step of a contact. It stays 0
    // while anything overlaps and returns to 1 once nothing does, so a lingering overlap cannot
    // flip the speeds back each step.
    if (touching && g.Self(GameVar::can_bounce).Int() > 0) {
        g.Self(GameVar::can_bounce) = 0;
        g.SetBuiltin(GameVar::hspeed, -g.Builtin(GameVar::hspeed).Real());
        g.SetBuiltin(GameVar::vspeed, -g.Builtin(GameVar::vspeed).Real());
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_21, 9, false, 0.5);
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_18, 9, false, 0.5);
        g.SetBuiltin(GameVar::image_xscale, 1.5);
        g.SetBuiltin(GameVar::image_yscale, 1.5);
        // The direction is read again after both speeds are negated, which turns the heading by
        // 180. The burst then fans sideways from the new heading: heading 180 gives 250 to 290 and
        // 70 to 110.
        dir = g.Builtin(GameVar::direction).Real();
        for (int i = 0; i < 4; ++i) {
            Particle(g, dir + 70 + g.Call(GameFn::irandom, 40).Real(), 2, r, gr, b, 0.05, 0.5, 0.5, 1);
            Particle(g, dir - 70 - g.Call(GameFn::irandom, 40).Real(), 2, r, gr, b, 0.05, 0.5, 0.5, 1);
        }
    } else if (!touching) {
        g.Self(GameVar::can_bounce) = 1;
    }

    const double w = g.Builtin(GameVar::view_wport, 0).Real();
    dir = g.Builtin(GameVar::direction).Real();
    // A bullet is removed only on the side it travels toward: heading exactly 0 past the port
    // width plus 64, or heading exactly 180 left of x 0. Any other heading is never removed here.
    if (Game_Greater(x.Real(), w + 64) && Game_Equal(dir, 0)) g.Call(GameFn::instance_destroy);
    if (Game_Less(x.Real(), 0) && Game_Equal(dir, 180)) g.Call(GameFn::instance_destroy);

    // At 0.2 per step the tail passes 7 after about 36 steps and wraps to 0.
    g.Self(GameVar::tail_anim) += 0.2;
    if (Game_Greater(g.Self(GameVar::tail_anim), 7)) g.Self(GameVar::tail_anim) = 0;
}
