#include "game/support/Game.h"

// Keeps its first frame.
void qvl_Object_obj_menu_backfield_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
}
