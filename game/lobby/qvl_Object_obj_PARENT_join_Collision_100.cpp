#include "game/support/Game.h"

// A panel takes the player of a join slot it touches.
void qvl_Object_obj_PARENT_join_Collision_100(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::player_id) = g.Other(GameVar::player_id);
}
