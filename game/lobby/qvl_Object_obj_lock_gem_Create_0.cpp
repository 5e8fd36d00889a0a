#include "game/support/Game.h"

// A lock icon whose frame follows its join slot's lock state.
void qvl_Object_obj_lock_gem_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
}
