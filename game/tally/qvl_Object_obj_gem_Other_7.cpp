#include "game/support/Game.h"

// The appearing animation is over: the gem stays on its last frame.
void qvl_Object_obj_gem_Other_7(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, g.Builtin(GameVar::image_number).Real() - 1);
}
