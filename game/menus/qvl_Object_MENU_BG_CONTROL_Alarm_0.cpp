#include "game/support/Game.h"

// The menu music, looping at the music volume, unless it plays already.
void qvl_Object_MENU_BG_CONTROL_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (g.Call(GameFn::audio_is_playing, GameSnd::snd_2).Truth()) return;
    g.Call(GameFn::audio_play_sound, GameSnd::snd_2, 21, true);
    g.Call(GameFn::audio_sound_gain, 2, g.Global(GameVar::OPTION_AUDIO_MUSIC).Real() / 100, 1);
}
