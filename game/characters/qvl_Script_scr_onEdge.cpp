#include "game/support/Game.h"

// 1 when x or y lies on the edge lines 96 or 576, else 0.
RValue* qvl_Script_scr_onEdge(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double x = g.Arg(0).Real(), y = g.Arg(1).Real();
    const bool edge = Game_Equal(x, 96) || Game_Equal(y, 576) || Game_Equal(x, 576) || Game_Equal(y, 96);
    return g.Return(edge ? 1 : 0);
}
