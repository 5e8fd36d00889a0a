#include "game/support/Game.h"

// scr_steptowards(value, target, step): the value moved by one step towards
// the target.  The step is not limited to the distance left: a step larger
// than that passes the target.
RValue* qvl_Script_scr_steptowards(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double value = g.Arg(0).Real(), target = g.Arg(1).Real(), step = g.Arg(2).Real();
    if (Game_Greater(value, target)) return g.Return(value - step);
    if (Game_Less(value, target)) return g.Return(value + step);
    return g.Return(g.Arg(1));
}
