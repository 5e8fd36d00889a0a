#include "game/support/Game.h"

// The Windows platform object needs no set-up of its own.
void qvl_Object_obj_windows_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
