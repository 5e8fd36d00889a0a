#include "game/support/Game.h"

// The marker's time is up.
void qvl_Object_obj_spawnChar_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_kill_object);
}
