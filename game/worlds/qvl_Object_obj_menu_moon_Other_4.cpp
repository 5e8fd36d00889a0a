#include "game/worlds/Worlds_MenuMoon.h"

using namespace MenuMoon;

// The level's music fades out over three seconds (when a world was played)
// under the looping victory track; the menu scenery goes.
void qvl_Object_obj_menu_moon_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (const auto music = Worlds_LevelMusic(g)) g.Call(GameFn::audio_sound_gain, *music, 0, 3000);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_3, 20, true);
    for (CInstance* scenery : g.With(kScenery)) {
        (void)scenery;
        g.Call(GameFn::instance_destroy);
    }
}
