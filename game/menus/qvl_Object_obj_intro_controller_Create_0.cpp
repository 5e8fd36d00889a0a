#include "game/support/Game.h"

// The controller card, centred on the third page, ticking every 15 steps at
// first.
void qvl_Object_obj_intro_controller_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double page = g.Builtin(GameVar::view_hview, 0).Real();
    g.SetBuiltin(GameVar::x, g.Builtin(GameVar::view_xview, 0).Real() + g.Builtin(GameVar::view_wview, 0).Real() / 2);
    g.SetBuiltin(GameVar::y, 2 * page + page / 2);
    g.Self(GameVar::sfxTimerMax) = 15;
    g.Self(GameVar::sfxTimer) = g.Self(GameVar::sfxTimerMax);
}
