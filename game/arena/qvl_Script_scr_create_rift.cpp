#include "game/support/Game.h"

// scr_create_rift(x, y, direction, speed): a rift there, moving that way, in
// the caller's colour (its `image_blend`, and `r`, `g`, `b` from its `c`).
// Stand-in until the coins and rifts: the owner and the caller's rift count are not kept yet.
RValue* qvl_Script_scr_create_rift(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CValue rift = g.Call(GameFn::instance_create, g.Arg(0), g.Arg(1), 48);
    g.SetBuiltinOf(Game_Target(rift), GameVar::direction, g.Arg(2));
    g.SetBuiltinOf(Game_Target(rift), GameVar::speed, g.Arg(3));
    g.SetBuiltinOf(Game_Target(rift), GameVar::image_blend, g.Builtin(GameVar::image_blend));
    const CValue c = g.Self(GameVar::c);
    g.SetVar(rift, GameVar::r, g.Call(GameFn::colour_get_red, c));
    g.SetVar(rift, GameVar::g, g.Call(GameFn::colour_get_green, c));
    g.SetVar(rift, GameVar::b, g.Call(GameFn::colour_get_blue, c));
    return g.Return();
}
