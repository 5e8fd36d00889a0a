#include "game/arena/Arena_Squash.h"

// A character over the block squashes it along its travel.
void qvl_Object_obj_block_Collision_8(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::AlongOther(g, 0.9);
}
