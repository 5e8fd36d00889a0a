#include "game/support/Game.h"

// The piece fades out over about 100 steps, ever faster downwards.
void qvl_Object_obj_backfield_small_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() - 0.01);
    g.SetBuiltin(GameVar::vspeed, g.Builtin(GameVar::vspeed).Real() + 24);
    if (Game_LessEqual(g.Builtin(GameVar::image_alpha).Real(), 0)) g.Call(GameFn::instance_destroy);
}
