#include "game/arena/Arena_Squash.h"

// A destroyed piston throws its two halves.
void qvl_Object_obj_block_piston_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::Debris(g);
}
