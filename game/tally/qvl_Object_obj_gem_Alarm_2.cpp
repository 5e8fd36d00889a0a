/*
 * Ends the pre-flight shake and starts the gem's glide towards its target.
 */
#include "game/support/Game.h"

// Take-off towards the winning gem.
void qvl_Object_obj_gem_Alarm_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    // Step shakes only while this is 1, so 2 stops the shaking.
    g.Self(GameVar::absorbState) = 2;
    // While set, each step moves the gem a tenth of the way to its target.
    g.Self(GameVar::flyTime) = 1;
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_49, 20, false, 0.25);
}
