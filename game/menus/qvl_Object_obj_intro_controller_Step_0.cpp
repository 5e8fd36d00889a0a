#include "game/support/Game.h"

// Gone once the view has left it more than 50 pixels behind; while its centre
// is within 400 pixels of the view's top it ticks, a little faster each time.
void qvl_Object_obj_intro_controller_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double y = g.Builtin(GameVar::y).Real(), top = g.Builtin(GameVar::view_yview, 0).Real();
    if (Game_Less(y, top - 50)) g.Call(GameFn::instance_destroy);
    if (!Game_Less(y, top + 400)) return;
    g.Self(GameVar::sfxTimer) -= 1;
    if (Game_LessEqual(g.Self(GameVar::sfxTimer), 0)) {
        g.Self(GameVar::sfxTimer) = g.Self(GameVar::sfxTimerMax);
        g.Self(GameVar::sfxTimerMax) /= 1.01;
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_20, 20, false, 1.2);
    }
}
