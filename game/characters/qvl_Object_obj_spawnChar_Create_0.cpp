#include "game/support/Game.h"

// A spawn marker: no character yet (its creator names it), white, and an
// alarm that ends it after 15 steps at the latest.
void qvl_Object_obj_spawnChar_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::target) = -4;
    g.Self(GameVar::c_self) = 16777215;
    g.SetBuiltin(GameVar::alarm, 15, 0);
}
