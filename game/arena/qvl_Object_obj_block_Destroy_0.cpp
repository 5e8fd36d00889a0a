#include "game/arena/Arena_Squash.h"

// A destroyed block throws its two halves; its floor tile stays.
void qvl_Object_obj_block_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::Debris(g);
}
