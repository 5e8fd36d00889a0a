#include "game/support/Game.h"

// Bilinear interpolation between four corner values: argument0 at (0, 0),
// argument1 at (1, 0), argument2 at (0, 1), argument3 at (1, 1), at the
// parameters (argument4, argument5); parameters outside 0 to 1 extrapolate.
RValue* qvl_Script_bilerp(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CValue top = g.Call(GameFn::lerp, g.Arg(0), g.Arg(1), g.Arg(4));
    const CValue bottom = g.Call(GameFn::lerp, g.Arg(2), g.Arg(3), g.Arg(4));
    return g.Return(g.Call(GameFn::lerp, top, bottom, g.Arg(5)));
}
