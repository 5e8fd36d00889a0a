#include "game/support/Game.h"

// A bullet of another owner: a small explosion halfway between the two, in the
// average of their colours (each bullet of the pair makes one).
void qvl_Object_obj_bullet_menu_Collision_35(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Other(GameVar::actual_id), g.Self(GameVar::actual_id))) return;
    const double mx = (g.Builtin(GameVar::x).Real() + g.BuiltinOf(TARGET_OTHER, GameVar::x).Real()) / 2;
    const double my = (g.Builtin(GameVar::y).Real() + g.BuiltinOf(TARGET_OTHER, GameVar::y).Real()) / 2;
    const CValue blast = g.Call(GameFn::instance_create, mx, my, 46);
    g.SetVar(blast, GameVar::r, (g.Self(GameVar::r).Real() + g.Other(GameVar::r).Real()) / 2);
    g.SetVar(blast, GameVar::g, (g.Self(GameVar::g).Real() + g.Other(GameVar::g).Real()) / 2);
    g.SetVar(blast, GameVar::b, (g.Self(GameVar::b).Real() + g.Other(GameVar::b).Real()) / 2);
}
