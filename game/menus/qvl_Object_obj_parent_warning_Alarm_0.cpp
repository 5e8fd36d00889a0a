#include "game/support/Game.h"

// The close has run its course.
void qvl_Object_obj_parent_warning_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::instance_destroy);
}
