#include "game/arena/Arena_Squash.h"

// A character squashes the bouncer along its course.
void qvl_Object_obj_bouncer_Collision_8(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::AlongOther(g, 0.9);
}
