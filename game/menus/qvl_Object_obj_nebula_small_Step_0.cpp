#include "game/support/Game.h"

// Stays put on the screen while the view moves.
void qvl_Object_obj_nebula_small_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::y, g.Self(GameVar::originalY).Real() + g.Builtin(GameVar::view_yview, 0).Real());
    g.SetBuiltin(GameVar::x, g.Self(GameVar::originalX).Real() + g.Builtin(GameVar::view_xview, 0).Real());
}
