#include "game/support/Game.h"

// scr_clamp(value, minimum, maximum): the value limited to the range.  The
// maximum is tested first, so a minimum above the maximum gives the maximum
// for every value above it.
RValue* qvl_Script_scr_clamp(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double value = g.Arg(0).Real();
    if (Game_Greater(value, g.Arg(2).Real())) return g.Return(g.Arg(2));
    if (Game_Less(value, g.Arg(1).Real())) return g.Return(g.Arg(1));
    return g.Return(g.Arg(0));
}
