#include "game/arena/Arena_Overpass.h"

// A shadow below the overpass, then the overpass.
void qvl_Object_obj_overpass_H_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Overpass::Shadow(g, 0, 8);
    g.Call(GameFn::draw_self);
}
