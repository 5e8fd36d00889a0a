#include "game/support/Game.h"

// The row's level goes into OPTION_AUDIO_SFX and sets the effects group's gain (audio group 2) in
// every frame.
void qvl_Object_obj_option_OPTION_AUDIO_SFX_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Global(GameVar::OPTION_AUDIO_SFX) = g.Self(GameVar::value);
    g.Call(GameFn::audio_group_set_gain, 2, g.Self(GameVar::value).Real() / 100, 1);
}
