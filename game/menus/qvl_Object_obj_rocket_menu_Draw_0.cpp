#include "game/support/Game.h"

// A black rocket silhouette, three times its size, pointing up.
void qvl_Object_obj_rocket_menu_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_75, 1, g.Call(GameFn::floor, g.Builtin(GameVar::x)),
           g.Call(GameFn::floor, g.Builtin(GameVar::y)), 3, 3, 90, 0, 1);
}
