#include "game/arena/Arena_Squash.h"

// A block at its squash factors; a border block is drawn by the backdrop.
void qvl_Object_obj_block_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Self(GameVar::isBorder), 1)) return;
    Squash::Draw(g);
}
