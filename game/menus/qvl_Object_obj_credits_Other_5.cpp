#include "game/support/Game.h"

// Leaving the credits: the menu music comes back while the credits music
// fades away; neither is stopped.
void qvl_Object_obj_credits_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::audio_sound_gain, 2, g.Global(GameVar::OPTION_AUDIO_MUSIC).Real() / 100, 2000);
    g.Call(GameFn::audio_sound_gain, 3, 0, 3000);
}
