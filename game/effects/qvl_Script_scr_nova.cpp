#include "game/support/Game.h"

namespace {
}

// scr_nova(x, y, r, g, b, slot): the burst a dying character leaves, in its
// colour, with a rumble of that player's pad (when allowed) that the burst
// itself stops; its id.
RValue* qvl_Script_scr_nova(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CValue n = g.Call(GameFn::instance_create, g.Arg(0), g.Arg(1), GameObj::obj_nova);
    for (CInstance* nova : g.With(n)) {
        (void)nova;
        g.Self(GameVar::r) = g.Arg(2);
        g.Self(GameVar::g) = g.Arg(3);
        g.Self(GameVar::b) = g.Arg(4);
        g.Self(GameVar::actual_id) = g.Arg(5);
        const double strength = 0.9 * g.Global(GameVar::gRumbleStrength).Real();
        g.Script(qvl_Script_scr_rumble, g.Arg(5), strength, strength, 10);
        g.SetBuiltin(GameVar::visible, 1);
    }
    return g.Return(n);
}
