#include "game/support/Game.h"

// The burst ends with its animation.
void qvl_Object_obj_shootexplosion_Other_7(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_kill_object);
}
