#include "game/support/Game.h"

// Entering the options screen: the menu music stops.
void qvl_Object_obj_Options_control_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::audio_stop_sound, GameSnd::snd_2);
}
