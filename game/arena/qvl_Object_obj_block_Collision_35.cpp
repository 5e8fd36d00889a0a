#include "game/support/Game.h"

// A bullet over the block holds it slightly enlarged.
void qvl_Object_obj_block_Collision_35(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::image_xscale_mock) = 1.1;
    g.Self(GameVar::image_yscale_mock) = 1.1;
}
