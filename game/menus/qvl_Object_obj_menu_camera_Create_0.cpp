#include "game/support/Game.h"

// The camera glides slower in the intro; it brings its own target along.
void qvl_Object_obj_menu_camera_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const bool intro = Game_Equal(g.Call(GameFn::room_get_name, g.Builtin(GameVar::room)), "INTRO");
    g.Self(GameVar::lerpConst) = intro ? 0.02 : 0.05;
    g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_camera_target);
}
