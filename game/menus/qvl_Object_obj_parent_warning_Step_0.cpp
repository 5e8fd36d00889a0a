#include "game/support/Game.h"

// A gamepad's A button starts the 20-step close; `as` is the close's progress.
void qvl_Object_obj_parent_warning_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Builtin(GameVar::alarm, 0), -1) && g.Script(qvl_Script_scr_checkAllControllers, 32769).Truth()) {
        g.SetBuiltin(GameVar::alarm, 20, 0);
        g.Call(GameFn::audio_play_sound, GameSnd::snd_39, 20, false);
    }
    const CValue alarm = g.Builtin(GameVar::alarm, 0);
    g.Self(GameVar::as) = Game_Equal(alarm, -1) ? 0.0 : 1 - alarm.Real() / 20;
}
