#include "game/support/Game.h"

// A still block with one of four looks, chosen once.
void qvl_Object_obj_block_menu_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, g.Call(GameFn::irandom, 3));
}
