#include "game/support/Game.h"

// The "< BACK" label: a random bobbing phase, resting at its placed height.
void qvl_Object_obj_back_to_menu_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::t) = g.Call(GameFn::irandom, 360);
    g.Self(GameVar::shifty) = 0;
    g.Self(GameVar::yy) = g.Builtin(GameVar::y);
    g.Self(GameVar::yyy) = g.Builtin(GameVar::y);
    g.Self(GameVar::increment) = g.Call(GameFn::degtorad, 3);
    g.Self(GameVar::amplitude) = 8;
}
