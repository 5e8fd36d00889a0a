#include "game/support/Game.h"

// The row's level goes into OPTION_AUDIO_MASTER and sets the master gain in
// every frame.
void qvl_Object_obj_option_OPTION_AUDIO_MASTER_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Global(GameVar::OPTION_AUDIO_MASTER) = g.Self(GameVar::value);
    g.Call(GameFn::audio_master_gain, g.Self(GameVar::value).Real() / 100);
}
