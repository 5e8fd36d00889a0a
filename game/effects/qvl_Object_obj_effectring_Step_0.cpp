#include "game/support/Game.h"

// The ring only probes for tiles: it goes in its first step.
void qvl_Object_obj_effectring_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_kill_object);
}
