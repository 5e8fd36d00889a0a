#include "game/support/Game.h"

// The mirrored panel: it waits one sprite width beyond the room's right edge.
void qvl_Object_obj_menu_join_left_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.SetBuiltin(GameVar::image_xscale, -1);
    g.SetBuiltin(GameVar::x, g.Builtin(GameVar::room_width).Real() - g.Builtin(GameVar::sprite_width).Real());
}
