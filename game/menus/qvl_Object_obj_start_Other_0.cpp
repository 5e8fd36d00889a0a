#include "game/support/Game.h"

// A menu that has fallen out of the room is done.
void qvl_Object_obj_start_Other_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_kill_object);
}
