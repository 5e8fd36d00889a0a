#include "game/support/Game.h"

// Leaving the options screen, by whatever route: every setting goes into
// "settings.ini", and the menu music comes back at the music level chosen,
// over three seconds.
void qvl_Object_obj_Options_control_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Script(qvl_Script_scr_saveGame);
    g.Call(GameFn::audio_sound_gain, 2, g.Global(GameVar::OPTION_AUDIO_MUSIC).Real() / 100, 3000);
}
