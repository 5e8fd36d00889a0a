#include "game/arena/Arena_Squash.h"

// The debris falls back, turning one way ever faster, shrinking and fading
// until it goes.
void qvl_Object_obj_block_top_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::Fly(g, +1);
}
