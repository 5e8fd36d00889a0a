/*
 * Runs a floor piston as a small state machine on toggle, image_speed and countdown. When toggle
 * is 0 and the frame is 0, a character on the piston arms it. Once nothing overlaps it, the piston
 * plays forward at depth -12. On its last frame it stops, creates a block in its place and starts
 * countdown from countdownMax. When countdown reaches 0, that block is destroyed and the animation
 * plays backwards to frame 0.
 */
#include "game/support/Game.h"

// The piston cycle: armed by a character standing on it, rising once
// nothing is on it, a block for 60 steps, then sinking; gone (with debris)
// once the round is decided.
void qvl_Object_obj_block_piston_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    auto over = [&](int object) { return g.Call(GameFn::place_meeting, x, y, object).Truth(); };
    const double frame = g.Builtin(GameVar::image_index).Real();
    bool armed = false;
    if (Game_Equal(g.Self(GameVar::toggle), 0) && over(GameObj::obj_char) && Game_Equal(frame, 0)) {
        g.Self(GameVar::toggle) = 1;
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_36, 9, 0, 0.5);
        // armed keeps the rise from starting in the same step the piston is armed.
        armed = true;
    }
    // A bullet on the piston also holds back the rise; depth -12 draws the rising piston in front.
    if (!armed && Game_Equal(g.Self(GameVar::toggle), 1) && !over(GameObj::obj_char) && !over(GameObj::obj_bullet)) {
        g.SetBuiltin(GameVar::image_speed, 1);
        g.SetBuiltin(GameVar::depth, -12);
    }
    // The image_speed check tells the end of a rise apart from the reverse playback, which also
    // passes the last frame.
    if (Game_Equal(g.Self(GameVar::toggle), 1) &&
        Game_Equal(g.Builtin(GameVar::image_index), g.Builtin(GameVar::image_number).Real() - 1) &&
        Game_Greater(g.Builtin(GameVar::image_speed), 0)) {
        g.Self(GameVar::toggle) = 0;
        g.SetBuiltin(GameVar::image_speed, 0);
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_35, 10, 0, 0.5);
        g.Call(GameFn::instance_create, x, y, GameObj::obj_block);
        g.Self(GameVar::countdown) = g.Self(GameVar::countdownMax);
    }
    // Stopping the reverse at frame 0 returns the piston to the state that the arming check needs.
    if (Game_Equal(g.Builtin(GameVar::image_index), 0) && Game_Less(g.Builtin(GameVar::image_speed), 0))
        g.SetBuiltin(GameVar::image_speed, 0);
    if (Game_Greater(g.Self(GameVar::countdown), 0)) {
        g.Self(GameVar::countdown) -= 1;
        if (Game_Equal(g.Self(GameVar::countdown), 0)) {
            for (CInstance* block : g.With(g.Call(GameFn::instance_place, x, y, GameObj::obj_block))) {
                (void)block;
                g.Call(GameFn::instance_destroy);
            }
            g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_37, 11, 0, 0.5);
            g.SetBuiltin(GameVar::depth, 0);
            g.SetBuiltin(GameVar::image_speed, -1);
        }
    }
    if (g.Call(GameFn::instance_exists, GameObj::WINNER).Truth()) g.Call(GameFn::instance_destroy);
}
