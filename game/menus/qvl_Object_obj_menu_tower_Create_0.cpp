#include "game/support/Game.h"

// The tower's wave phase and the width its strips are tiled by.
void qvl_Object_obj_menu_tower_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) = 0;
    g.Self(GameVar::tempWidth) = g.Call(GameFn::sprite_get_width, GameSpr::spr_195);
}
