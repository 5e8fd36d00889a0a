#include "game/support/Game.h"

// The template skin: the parent's placeholders, set again.
void qvl_Object_opt_optSkin_TEMPLATE_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    for (int key = -1; key <= 6; ++key) g.Call(GameFn::ds_map_set, g.Self(GameVar::skinList), key, 0);
}
