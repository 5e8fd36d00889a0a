#include "game/arena/Arena_Overpass.h"

// The frame that joins this overpass to its neighbours left and right.
void qvl_Object_obj_overpass_H_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Overpass::Frame(g, 17, 96, 0);
}
