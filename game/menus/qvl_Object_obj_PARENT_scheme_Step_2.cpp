#include "game/support/Game.h"

// Scheme scenery shows the frame the global scheme selects, 0 until a scheme
// is chosen, and never animates.
void qvl_Object_obj_PARENT_scheme_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    CCell scheme = g.Global(GameVar::sprite_scheme);
    if (!scheme.IsSet()) scheme = 0;
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, scheme);
}
