/*
 * Sets the master gain and the gains of audio groups 1 and 2 from the three option globals, read
 * as percentages: 100 gives gain 1, 50 gives 0.5.
 */
#include "game/support/Game.h"

// Room end: the mixer follows the three volume options.
void qvl_Object_INITIALIZE_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(1);
    g.Call(GameFn::audio_master_gain, g.Global(GameVar::OPTION_AUDIO_MASTER).Real() / 100);
    g.Line(2);
    g.Call(GameFn::audio_group_set_gain, 1, g.Global(GameVar::OPTION_AUDIO_MUSIC).Real() / 100, 1);
    g.Line(3);
    g.Call(GameFn::audio_group_set_gain, 2, g.Global(GameVar::OPTION_AUDIO_SFX).Real() / 100, 1);
}
