#include "game/support/Game.h"

// A flag flipped: 0 for a true value (above 0.5), 1 otherwise.
RValue* qvl_Script_scr_toggle(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    return g.Return(Game_Greater(g.Arg(0).Real(), 0.5) ? 0 : 1);
}
