#include "game/support/Game.h"

// The score pop-up fades out over twenty steps while its motion slows.
void qvl_Object_obj_fadeNumber_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() - 0.05);
    g.SetBuiltin(GameVar::speed, g.Builtin(GameVar::speed).Real() * 0.8);
    if (Game_LessEqual(g.Builtin(GameVar::image_alpha).Real(), 0)) g.Call(GameFn::instance_destroy);
}
