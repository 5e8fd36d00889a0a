#include "game/support/Game.h"

namespace {
}

// scr_smokePuff(ratio): a small white puff on the segment from other to self,
// ratio times as far from other as from self (1: the midpoint), at a random
// angle and a random size kept in proportion.  The caller's o_temp keeps the
// puff's id.
RValue* qvl_Script_scr_smokePuff(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double ratio = g.Arg(0).Real();
    const double x =
        (g.Builtin(GameVar::x).Real() * ratio + g.BuiltinOf(TARGET_OTHER, GameVar::x).Real()) / (ratio + 1);
    const double y =
        (g.Builtin(GameVar::y).Real() * ratio + g.BuiltinOf(TARGET_OTHER, GameVar::y).Real()) / (ratio + 1);
    g.Self(GameVar::o_temp) = g.Call(GameFn::instance_create, x, y, GameObj::obj_shootexplosion_small);
    const CValue puff = g.Self(GameVar::o_temp);
    g.SetVar(puff, GameVar::r, 255);
    g.SetVar(puff, GameVar::g, 255);
    g.SetVar(puff, GameVar::b, 255);
    g.SetBuiltinOf(Game_Target(puff), GameVar::image_angle, g.Call(GameFn::irandom, 360));
    const CValue scale = g.Call(GameFn::random_range, 0.75, 1.25);
    g.SetBuiltinOf(Game_Target(puff), GameVar::image_xscale, scale);
    g.SetBuiltinOf(Game_Target(puff), GameVar::image_yscale, scale);
    return g.Return();
}
