#include "game/support/Game.h"

// A menu panel slides in black, on its far frame, until it arrives.
void qvl_Object_obj_PARENT_menu_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::isArrived) = 0;
    g.SetBuiltin(GameVar::image_blend, 0);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, 2);
}
