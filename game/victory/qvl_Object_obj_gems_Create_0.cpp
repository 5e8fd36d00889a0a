#include "game/support/Game.h"

// A score gem, pale cyan and of no slot until the display gives it one.
void qvl_Object_obj_gems_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::c_temp) = g.Call(GameFn::make_colour_rgb, 128, 255, 255);
    g.Self(GameVar::player_id) = 999;
}
