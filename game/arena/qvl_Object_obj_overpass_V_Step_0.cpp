#include "game/arena/Arena_Overpass.h"

// The frame that joins this overpass to its neighbours above and below.
void qvl_Object_obj_overpass_V_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Overpass::Frame(g, 18, 0, 96);
}
