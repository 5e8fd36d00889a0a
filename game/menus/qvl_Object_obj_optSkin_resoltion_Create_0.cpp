#include <string>

#include "game/support/Game.h"

// The "Resolution" row's texts: each of the six window sizes of
// display_supported as "WIDTH X HEIGHT" (1280 X 720 for index 0).
void qvl_Object_obj_optSkin_resoltion_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    const CValue map = g.Self(GameVar::skinList);
    for (int key = 0; key <= 5; ++key) g.Call(GameFn::ds_map_set, map, key, 0);
    const CCell sizes = g.Global(GameVar::display_supported);
    for (int key = 0; key <= 5; ++key) {
        const std::string text = std::string(g.Call(GameFn::string, sizes.Read(key, 0)).Text()) + " X " +
                                 g.Call(GameFn::string, sizes.Read(key, 1)).Text();
        g.Call(GameFn::ds_map_set, map, key, text.c_str());
    }
}
