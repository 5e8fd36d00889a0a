#include "game/support/Game.h"

// A block marked to fall starts dropping.
void qvl_Object_obj_block_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Self(GameVar::willFall), 1)) g.Self(GameVar::falling) = 1;
}
