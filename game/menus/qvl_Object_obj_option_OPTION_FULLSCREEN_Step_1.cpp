#include "game/support/Game.h"

// The row shows OPTION_FULLSCREEN, which the window is asked to follow.
void qvl_Object_obj_option_OPTION_FULLSCREEN_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = g.Global(GameVar::OPTION_FULLSCREEN);
    g.Call(GameFn::window_set_fullscreen, g.Global(GameVar::OPTION_FULLSCREEN));
}
