#include "game/worlds/Worlds_Nodes.h"

// Gone once below the view; meanwhile it spins ever faster and gravity pulls
// it down by half a pixel a step more each step.
void qvl_Object_obj_key_fall_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Greater(g.Builtin(GameVar::y).Real(),
                     g.Builtin(GameVar::view_yview, 0).Real() + g.Builtin(GameVar::view_hview, 0).Real()))
        g.Call(GameFn::instance_destroy);
    g.Self(GameVar::rotateSpeed) += 0.1;
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() + g.Self(GameVar::rotateSpeed).Real());
    g.SetBuiltin(GameVar::vspeed, g.Builtin(GameVar::vspeed).Real() + 0.5);
}
