#include "game/support/Game.h"

// Draw End: the controller draws nothing here.
void qvl_Object_CONTROLLER_Draw_73(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
