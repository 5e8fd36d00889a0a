#include "game/arena/Arena_Squash.h"

// A character bounced off the block (other): a harder squash along its
// travel.
void qvl_Object_obj_block_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::AlongOther(g, 0.7);
}
