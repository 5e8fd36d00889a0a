#include <cmath>

#include "game/support/Game.h"

// The marker glides onto its character (towards a point 16 pixels below it)
// and ends once it is within 3 pixels of the character on both axes.  A
// marker whose character is gone ends at once.
void qvl_Object_obj_spawnChar_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const int32_t target = g.Self(GameVar::target).Int();
    if (!g.Call(GameFn::instance_exists, target).Truth()) {
        g.Call(GameFn::instance_destroy);
        return;
    }
    const double tx = g.BuiltinOf(target, GameVar::x).Real(), ty = g.BuiltinOf(target, GameVar::y).Real();
    const double x = (g.Builtin(GameVar::x).Real() * 4 + tx) / 5;
    const double y = (g.Builtin(GameVar::y).Real() * 4 + (ty + 16)) / 5;
    g.SetBuiltin(GameVar::x, x);
    g.SetBuiltin(GameVar::y, y);
    if (Game_Less(std::fabs(x - tx) - 3, 0) && Game_Less(std::fabs(y - ty) - 3, 0)) g.Call(GameFn::instance_destroy);
}
