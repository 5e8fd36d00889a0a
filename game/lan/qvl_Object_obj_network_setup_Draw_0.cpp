#include "game/support/Game.h"

// The anchor draws nothing.
void qvl_Object_obj_network_setup_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
