#include "game/support/Game.h"

// End step: the drawn height moves by the tile's vertical speed.
void qvl_Object_obj_backfield_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::m_y) += g.Self(GameVar::m_vspeed);
}
