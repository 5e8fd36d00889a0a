#include "game/support/Game.h"

// scr_create_rift(x, y, direction, speed): a rift there, drifting that way,
// in the caller's colour (its `image_blend`); the caller owns it and has one
// more rift alive (`myRift`) until it fades.
RValue* qvl_Script_scr_create_rift(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CValue rift = g.Call(GameFn::instance_create, g.Arg(0), g.Arg(1), GameObj::obj_rift);
    g.SetBuiltinOf(Game_Target(rift), GameVar::direction, g.Arg(2));
    g.SetBuiltinOf(Game_Target(rift), GameVar::speed, g.Arg(3));
    g.SetVar(rift, GameVar::c_colour, g.Builtin(GameVar::image_blend));
    g.SetVar(rift, GameVar::parent, g.Builtin(GameVar::id));
    g.Self(GameVar::myRift) += 1;
    return g.Return();
}
