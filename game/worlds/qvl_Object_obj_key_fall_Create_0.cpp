#include "game/worlds/Worlds_Nodes.h"

// The key jumps up 5 pixels a step, showing frame 1 of its sprite.
void qvl_Object_obj_key_fall_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, 1);
    g.SetBuiltin(GameVar::vspeed, -5);
    g.Self(GameVar::rotateSpeed) = 0;
}
