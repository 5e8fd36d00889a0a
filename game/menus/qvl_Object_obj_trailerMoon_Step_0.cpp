#include "game/support/Game.h"

// A moon more than 100 pixels beyond its radius above the room is gone.
void qvl_Object_obj_trailerMoon_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Less(g.Builtin(GameVar::y).Real(), 0 - (g.Self(GameVar::r).Real() + 100)))
        g.Call(GameFn::instance_destroy);
}
