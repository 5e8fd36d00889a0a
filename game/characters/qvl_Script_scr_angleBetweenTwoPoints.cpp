#include <cmath>

#include "game/support/Game.h"

// The direction from (x1, y1) to (x2, y2) in degrees, y pointing down (a
// point straight above gives 90), between -180 and 180.
RValue* qvl_Script_scr_angleBetweenTwoPoints(CInstance* self, CInstance* other, RValue* result, int argc,
                                             RValue** args)
{
    GAME_SCRIPT(g);
    const double dx = g.Arg(2).Real() - g.Arg(0).Real(), dy = g.Arg(3).Real() - g.Arg(1).Real();
    return g.Return(-57.2957795130823 * std::atan2(dy, dx));
}
