#include "game/support/Game.h"

#include <string>

// A bullet of another owner: a small explosion halfway between the two, in the
// average of their colours (each bullet of the pair makes one a step).  Two
// menu bullets are one object meeting itself, which the runner reports for
// the pair in both orders; `met` (emptied by the step) keeps it to one
// explosion per bullet and partner a step.
void qvl_Object_obj_bullet_menu_Collision_35(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Other(GameVar::actual_id), g.Self(GameVar::actual_id))) return;
    std::string partner = ",";
    partner += std::to_string(g.other->i_id);
    partner += ',';
    const std::string met = g.Self(GameVar::met).Text();
    if (met.find(partner) != std::string::npos) return;
    g.Self(GameVar::met) = (met + partner).c_str();
    const double mx = (g.Builtin(GameVar::x).Real() + g.BuiltinOf(TARGET_OTHER, GameVar::x).Real()) / 2;
    const double my = (g.Builtin(GameVar::y).Real() + g.BuiltinOf(TARGET_OTHER, GameVar::y).Real()) / 2;
    const CValue blast = g.Call(GameFn::instance_create, mx, my, GameObj::obj_shootexplosion_small);
    g.SetVar(blast, GameVar::r, (g.Self(GameVar::r).Real() + g.Other(GameVar::r).Real()) / 2);
    g.SetVar(blast, GameVar::g, (g.Self(GameVar::g).Real() + g.Other(GameVar::g).Real()) / 2);
    g.SetVar(blast, GameVar::b, (g.Self(GameVar::b).Real() + g.Other(GameVar::b).Real()) / 2);
}
