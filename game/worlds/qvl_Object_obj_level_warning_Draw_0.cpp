#include "game/worlds/Worlds_Warning.h"

// Nothing in the room: the warning draws on the GUI layer only.
void qvl_Object_obj_level_warning_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    (void)g;
}
