#include "game/arena/Arena_Shield.h"

// After all the step's movement the shield sits on its character; without
// one it breaks where it is.
void qvl_Object_obj_shield_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue parent(g.Self(GameVar::parent));
    if (g.Call(GameFn::instance_exists, parent).Truth()) {
        g.SetBuiltin(GameVar::x, g.BuiltinOf(Game_Target(parent), GameVar::x));
        g.SetBuiltin(GameVar::y, g.BuiltinOf(Game_Target(parent), GameVar::y));
    } else if (!Game_Greater(g.Self(GameVar::wasHit), 0.5)) {
        Shield::Break(g);
    }
}
