#include "game/support/Game.h"

// Draw GUI: the controller draws nothing here.
void qvl_Object_CONTROLLER_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
