#include "game/support/Game.h"

namespace {
// The scales are kept in single precision: twenty steps of 0.05 from 1 come
// to 1.999999, not 2.  The turning points allow for that rounding, so that
// the nova turns in the step it reaches 2 and ends in the step it reaches 0.
constexpr double kScaleSlack = 1e-5;
}  // namespace

// The nova swells to twice its size (0.05 a step), plays its sound when it
// gets there, then shrinks away (0.1 a step) and ends.  Beside that it counts
// down the rumble its creator started and stops that pad when the count runs
// out.  The tint is taken every step, so the creator may change it any time.
void qvl_Object_obj_nova_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_blend,
                 g.Call(GameFn::make_colour_rgb, g.Self(GameVar::r), g.Self(GameVar::g), g.Self(GameVar::b)));
    if (Game_Truth(g.Self(GameVar::stage_two))) {
        g.SetBuiltin(GameVar::image_xscale, g.Builtin(GameVar::image_xscale).Real() - 0.1);
        g.SetBuiltin(GameVar::image_yscale, g.Builtin(GameVar::image_yscale).Real() - 0.1);
        if (Game_LessEqual(g.Builtin(GameVar::image_xscale).Real(), kScaleSlack)) g.Call(GameFn::instance_destroy);
    } else {
        g.SetBuiltin(GameVar::image_xscale, g.Builtin(GameVar::image_xscale).Real() + 0.05);
        g.SetBuiltin(GameVar::image_yscale, g.Builtin(GameVar::image_yscale).Real() + 0.05);
        if (Game_GreaterEqual(g.Builtin(GameVar::image_xscale).Real() + kScaleSlack, 2)) {
            g.Self(GameVar::stage_two) = 1;
            g.Call(GameFn::audio_play_sound, GameSnd::snd_29, 10, false);
        }
    }
    CCell timer = g.Self(GameVar::rumble_timer);
    if (Game_Greater(timer.Real(), 0)) {
        timer -= 1;
        if (Game_Equal(timer.Real(), 0)) g.Call(GameFn::gamepad_set_vibration, g.Self(GameVar::actual_id), 0, 0);
    }
}
