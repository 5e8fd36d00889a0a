#include "game/support/Game.h"

// A moon turns from a random phase; its radius is 192.
void qvl_Object_obj_trailerMoon_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) = g.Call(GameFn::irandom, 360);
    g.Self(GameVar::r) = 192;
}
