#include "game/support/Game.h"

// The merge: the winning gem gains the power of this one and pulses; this one
// goes (without a burst).
void qvl_Object_obj_gem_Alarm_3(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::audio_play_sound, g.Call(GameFn::choose, 53, 54, 55, 56), 19, false);
    const CValue into(g.Self(GameVar::target2));
    g.SetVar(into, GameVar::myPower, g.Var(into, GameVar::myPower).Real() + 1);
    g.SetBuiltinOf(into.Int(), GameVar::image_xscale, 3.5);
    g.Call(GameFn::instance_destroy);
}
