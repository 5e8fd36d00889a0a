#include "game/support/Game.h"

// 1 when (x, y) lies strictly inside the box (left, top, right, bottom): a
// point on an edge is outside.
RValue* qvl_Script_scr_coords_in_box(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double x = g.Arg(0).Real(), y = g.Arg(1).Real();
    const bool inside = Game_Less(g.Arg(2).Real(), x) && Game_Less(g.Arg(3).Real(), y) &&
                        Game_Less(x, g.Arg(4).Real()) && Game_Less(y, g.Arg(5).Real());
    return g.Return(inside ? 1 : 0);
}
