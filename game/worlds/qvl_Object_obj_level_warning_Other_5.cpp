#include "game/worlds/Worlds_Warning.h"

// Leaving for the arena: the level's music starts again from its beginning,
// looping, at the player's music volume at once; the warning's loop stops.
void qvl_Object_obj_level_warning_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (const auto music = Worlds_LevelMusic(g)) {
        g.Call(GameFn::audio_stop_sound, *music);
        g.Call(GameFn::audio_play_sound, *music, 20, true);
        g.Call(GameFn::audio_sound_gain, *music, g.Global(GameVar::OPTION_AUDIO_MUSIC).Real() / 100, 0);
    }
    g.Call(GameFn::audio_play_sound, GameSnd::snd_29, 15, false);
    g.Call(GameFn::audio_stop_sound, GameSnd::snd_7);
}
