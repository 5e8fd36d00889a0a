#include "game/support/Game.h"

// Carries no behaviour.
void qvl_Object_obj_player_control_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
