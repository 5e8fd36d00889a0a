#include "game/worlds/Worlds_Warning.h"

// The cover starts to lift.
void qvl_Object_obj_level_warning_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::fadeInIsStarted) = 1;
}
