#include "game/support/Game.h"

void qvl_Object_obj_bullet_menu_Collision_35(CInstance* self, CInstance* other);

// Menu bullets are no game bullets, yet meet each other as game bullets do.
void qvl_Object_obj_bullet_menu_Collision_59(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    qvl_Object_obj_bullet_menu_Collision_35(g.self, g.other);
}
