#include "game/arena/Arena_Squash.h"

// The bouncer's frame at its squash factors.
void qvl_Object_obj_bouncer_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::Draw(g);
}
