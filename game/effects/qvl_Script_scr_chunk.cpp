#include "game/support/Game.h"

namespace {
}

// scr_chunk(x, y, direction, speed, subimage): a piece of debris flying off
// in the direction, turned 135 degrees back from it; its id.
RValue* qvl_Script_scr_chunk(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CValue c = g.Call(GameFn::instance_create, g.Arg(0), g.Arg(1), GameObj::obj_chunk);
    for (CInstance* chunk : g.With(c)) {
        (void)chunk;
        g.SetBuiltin(GameVar::direction, g.Arg(2));
        g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::direction).Real() - 135);
        g.SetBuiltin(GameVar::speed, g.Arg(3));
        g.SetBuiltin(GameVar::image_index, g.Arg(4));
    }
    return g.Return(c);
}
