#include "game/support/Game.h"

// Getting ready to fly into the winning gem: the gem shakes until it takes
// off.  A dropping gem stays out of it.
void qvl_Object_obj_gem_Alarm_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Equal(g.Self(GameVar::isFalling), 0)) return;
    g.Self(GameVar::absorbState) = 1;
    g.SetBuiltin(GameVar::x, g.Builtin(GameVar::x).Real() - 2);
    g.SetBuiltin(GameVar::alarm, g.Call(GameFn::irandom_range, 15, 45), 2);
}
