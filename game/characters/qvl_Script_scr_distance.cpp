#include <cmath>

#include "game/support/Game.h"

// The distance from (x1, y1) to (x2, y2).
RValue* qvl_Script_scr_distance(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double dx = g.Arg(2).Real() - g.Arg(0).Real(), dy = g.Arg(3).Real() - g.Arg(1).Real();
    return g.Return(std::sqrt(dx * dx + dy * dy));
}
