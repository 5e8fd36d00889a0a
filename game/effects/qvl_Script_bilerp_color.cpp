#include "game/support/Game.h"

// Bilinear interpolation between four corner colours (the corners and
// parameters as bilerp takes them), each colour byte on its own.
RValue* qvl_Script_bilerp_color(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CValue top = g.Call(GameFn::merge_colour, g.Arg(0), g.Arg(1), g.Arg(4));
    const CValue bottom = g.Call(GameFn::merge_colour, g.Arg(2), g.Arg(3), g.Arg(4));
    return g.Return(g.Call(GameFn::merge_colour, top, bottom, g.Arg(5)));
}
