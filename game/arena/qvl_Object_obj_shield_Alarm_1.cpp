#include "game/support/Game.h"

// The broken shield goes.
void qvl_Object_obj_shield_Alarm_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_kill_object);
}
