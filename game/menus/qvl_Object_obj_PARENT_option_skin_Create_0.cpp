#include "game/support/Game.h"

// A skin's map from a list row's values to the texts shown for them: the
// keys -1 to 6, each a placeholder 0 until a skin names it.
void qvl_Object_obj_PARENT_option_skin_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::skinList) = g.Call(GameFn::ds_map_create);
    for (int key = -1; key <= 6; ++key) g.Call(GameFn::ds_map_set, g.Self(GameVar::skinList), key, 0);
}
