#include "game/support/Game.h"

// A ring where a character died kicks the tile downwards.
void qvl_Object_obj_backfield_Collision_43(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::m_vspeed) += 3;
}
