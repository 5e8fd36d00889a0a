#include "game/support/Game.h"

// (value): the value as it is.  Nothing in the game calls it.
RValue* qvl_Script_scr_getNetworkCommand(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    return g.Return(CValue(g.Arg(0)));
}
