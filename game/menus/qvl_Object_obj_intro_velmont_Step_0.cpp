#include "game/support/Game.h"

// Gone once the view has left it more than 50 pixels behind.
void qvl_Object_obj_intro_velmont_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Less(g.Builtin(GameVar::y).Real(), g.Builtin(GameVar::view_yview, 0).Real() - 50))
        g.Call(GameFn::instance_destroy);
}
