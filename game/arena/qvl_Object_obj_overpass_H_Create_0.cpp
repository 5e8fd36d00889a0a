#include "game/arena/Arena_Overpass.h"

// An overpass in the world's sprite, in front of what lies under it.
void qvl_Object_obj_overpass_H_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Overpass::Create(g, GameVar::tilePassH);
}
