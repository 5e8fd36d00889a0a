#include "game/support/Game.h"

// Exchanges its own copies of the two arguments: the caller's values stay
// as they were and nothing is returned.
RValue* qvl_Script_scr_swap(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    g.CopyArguments();
    const CValue a(g.Arg(0));
    g.Arg(0) = g.Arg(1);
    g.Arg(1) = a;
    return g.Return();
}
