#include "game/support/Game.h"

// A flying gem touching the gem it flies to merges into it 5 steps later;
// further contacts meanwhile change nothing.
void qvl_Object_obj_gem_Collision_33(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue target(g.Self(GameVar::target));
    if (Game_Equal(target, -4)) return;
    const CValue otherId = g.BuiltinOf(-2, GameVar::id);
    if (!Game_Equal(otherId, target) || !Game_Equal(g.Builtin(GameVar::alarm, 3), -1)) return;
    g.SetBuiltin(GameVar::alarm, 5, 3);
    g.Self(GameVar::target2) = otherId;
}
