#include "game/support/Game.h"

// The row's value goes into OPTION_FULLSCREEN and the window follows it at
// once.
void qvl_Object_obj_option_OPTION_FULLSCREEN_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::OPTION_FULLSCREEN) = g.Self(GameVar::value);
    g.Call(GameFn::window_set_fullscreen, g.Global(GameVar::OPTION_FULLSCREEN));
}
