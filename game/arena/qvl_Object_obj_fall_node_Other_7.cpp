#include "game/support/Game.h"

// The crumble has run its course: the fall node goes, silently.
void qvl_Object_obj_fall_node_Other_7(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_kill_object);
}
