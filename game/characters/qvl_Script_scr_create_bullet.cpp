#include "game/support/Game.h"

// A new bullet at the caller's position: its Create runs first, then it
// gets its course, its owner's slot and colour, the caller as its parent and
// the caller's character.  Gives the bullet's id.
RValue* qvl_Script_scr_create_bullet(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CValue bullet =
        g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_bullet);
    const int32_t id = bullet.Int();
    g.SetBuiltinOf(id, GameVar::direction, g.Arg(0));
    g.SetBuiltinOf(id, GameVar::speed, g.Arg(1));
    g.SetVar(id, GameVar::actual_id, g.Arg(2));
    g.SetVar(id, GameVar::c, g.Arg(3));
    g.SetVar(id, GameVar::parent, g.Builtin(GameVar::id));
    g.SetVar(id, GameVar::charSelect, g.Self(GameVar::charSelect));
    return g.Return(bullet);
}
