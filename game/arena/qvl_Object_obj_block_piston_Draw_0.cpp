#include "game/arena/Arena_Squash.h"

// The piston's frame at its squash factors.
void qvl_Object_obj_block_piston_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::Draw(g);
}
