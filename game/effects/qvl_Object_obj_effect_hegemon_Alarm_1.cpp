#include "game/support/Game.h"

// A flicker timer: `lightning` alternates between 0 and 1, staying 1 for 5
// steps and 0 for 30 to 90.  Nothing draws from it.
void qvl_Object_obj_effect_hegemon_Alarm_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Self(GameVar::lightning), 1))
        g.SetBuiltin(GameVar::alarm, 30 + g.Call(GameFn::irandom, 60).Real(), 1);
    else
        g.SetBuiltin(GameVar::alarm, 5, 1);
    g.Self(GameVar::lightning) = 1 - g.Self(GameVar::lightning).Real();
}
