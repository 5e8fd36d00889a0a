#include "game/arena/Arena_Overpass.h"

// Shadows either side of the overpass, then the overpass.
void qvl_Object_obj_overpass_V_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Overpass::Shadow(g, -4, 0);
    Overpass::Shadow(g, 4, 0);
    g.Call(GameFn::draw_self);
}
