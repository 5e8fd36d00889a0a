#include "game/support/Game.h"

namespace {
}

// scr_particle(x, y, direction, speed, r, g, b, decay, xscale, yscale, alpha,
// subimage): a coloured particle 51 depth units behind the caller, while
// particles are switched on; its id.  With particles off nothing is made and
// the caller's result is left as it was.
RValue* qvl_Script_scr_particle(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    if (!Game_Truth(g.Global(GameVar::PARTICLE_TOGGLE))) return g.Return();
    const CValue p = g.Call(GameFn::instance_create, g.Arg(0), g.Arg(1), GameObj::obj_particle);
    const double depth = g.Builtin(GameVar::depth).Real() + 50;
    for (CInstance* particle : g.With(p)) {
        (void)particle;
        g.SetBuiltin(GameVar::direction, g.Arg(2));
        g.SetBuiltin(GameVar::image_angle, g.Arg(2).Real() + 180);
        g.SetBuiltin(GameVar::speed, g.Arg(3));
        g.Self(GameVar::r) = g.Arg(4);
        g.Self(GameVar::g) = g.Arg(5);
        g.Self(GameVar::b) = g.Arg(6);
        g.SetBuiltin(GameVar::image_alpha, g.Arg(10));
        g.SetBuiltin(GameVar::image_index, g.Arg(11));
        g.SetBuiltin(GameVar::visible, 1);
        g.SetBuiltin(GameVar::depth, depth + 1);
        g.Self(GameVar::decay) = g.Arg(7);
        g.SetBuiltin(GameVar::image_xscale, g.Arg(8));
        g.SetBuiltin(GameVar::image_yscale, g.Arg(9));
    }
    return g.Return(p);
}
