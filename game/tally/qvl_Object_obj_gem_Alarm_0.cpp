#include "game/support/Game.h"

// The drop: thrown up and to the right, then left to gravity.
void qvl_Object_obj_gem_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::hspeed, 2);
    g.SetBuiltin(GameVar::vspeed, -4);
    g.Self(GameVar::isFalling) = 2;
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_17, 17, false, 0.2);
}
