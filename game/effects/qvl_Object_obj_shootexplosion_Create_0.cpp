#include "game/support/Game.h"

// The shot burst is shown at twice its sprite's size, unturned.
void qvl_Object_obj_shootexplosion_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_sprite_transform, 2, 2, 0, 0);
}
