#include "game/support/Game.h"

// The author card, centred on the second page.
void qvl_Object_obj_intro_velmont_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double page = g.Builtin(GameVar::view_hview, 0).Real();
    g.SetBuiltin(GameVar::x, g.Builtin(GameVar::view_xview, 0).Real() + g.Builtin(GameVar::view_wview, 0).Real() / 2);
    g.SetBuiltin(GameVar::y, page + page / 2);
}
