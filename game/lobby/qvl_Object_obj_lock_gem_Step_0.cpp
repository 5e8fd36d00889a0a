#include "game/support/Game.h"

// Shows the slot's lock state (0 open, 1 browsing, 2 locked in); every change
// pops it to 1.25 times its size, easing back by 30 % a step.
void qvl_Object_obj_lock_gem_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_NotEqual(g.Builtin(GameVar::image_xscale), 1))
        g.SetBuiltin(GameVar::image_xscale, g.Call(GameFn::lerp, g.Builtin(GameVar::image_xscale), 1, 0.3));
    g.SetBuiltin(GameVar::image_yscale, g.Builtin(GameVar::image_xscale));
    const CValue state = g.Var(g.Self(GameVar::parent), GameVar::myLockedState);
    if (Game_NotEqual(g.Builtin(GameVar::image_index), state)) {
        g.SetBuiltin(GameVar::image_index, state);
        g.SetBuiltin(GameVar::image_xscale, 1.25);
    }
}
