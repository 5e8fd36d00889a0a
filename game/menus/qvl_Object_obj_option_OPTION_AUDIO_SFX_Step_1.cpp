#include "game/support/Game.h"

// The row's slider (the parent's Begin Step), then OPTION_AUDIO_SFX into the row.
void qvl_Object_obj_option_OPTION_AUDIO_SFX_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::value) = g.Global(GameVar::OPTION_AUDIO_SFX);
}
