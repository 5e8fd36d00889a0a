#include "game/support/Game.h"

// The platform set-up draws nothing.
void qvl_Object_obj_x_platform_setup_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
