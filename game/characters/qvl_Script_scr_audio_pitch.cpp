#include "game/support/Game.h"

// scr_audio_pitch(sound, priority, loop, spread): plays the sound and sets
// its pitch to a uniform value in [1 - spread / 2, 1 + spread / 2).  The
// sound's handle is not returned.
RValue* qvl_Script_scr_audio_pitch(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CValue sound = g.Call(GameFn::audio_play_sound, g.Arg(0), g.Arg(1), g.Arg(2));
    const double spread = g.Arg(3).Real();
    const double pitch = (1 - spread / 2) + g.Call(GameFn::random, spread).Real();
    g.Call(GameFn::audio_sound_pitch, sound, pitch);
    return g.Return();
}
