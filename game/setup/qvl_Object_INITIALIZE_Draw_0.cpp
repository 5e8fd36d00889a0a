#include "game/support/Game.h"

// The start-up object draws nothing.
void qvl_Object_INITIALIZE_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
