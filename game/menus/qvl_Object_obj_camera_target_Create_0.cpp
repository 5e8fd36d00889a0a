#include "game/support/Game.h"

// In the intro the target walks after a descent guide, made here.
void qvl_Object_obj_camera_target_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Call(GameFn::room_get_name, g.Builtin(GameVar::room)), "INTRO"))
        g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_intro_guide);
}
