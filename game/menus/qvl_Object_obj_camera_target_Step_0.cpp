#include "game/support/Game.h"

// Walks 20 pixels a step down to the guide and sticks to it; a guide above
// is joined in one step.
void qvl_Object_obj_camera_target_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!g.Call(GameFn::instance_exists, GameObj::obj_intro_guide).Truth()) return;
    const CValue guideY = g.BuiltinOf(157, GameVar::y);
    if (Game_Greater(guideY, g.Builtin(GameVar::y)))
        g.SetBuiltin(GameVar::y, g.Builtin(GameVar::y).Real() + 20);
    else
        g.SetBuiltin(GameVar::y, guideY);
}
