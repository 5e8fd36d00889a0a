#include "game/menus/OptionsScreen.h"

// Entering the options screen: the menu music stops, and the pointer's place
// in the window is noted, so that the rows and tabs follow the mouse only once
// the player uses it here (Options_PointerUsed).
void qvl_Object_obj_Options_control_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::audio_stop_sound, GameSnd::snd_2);
    g.Global(GameVar::optPointerX) = g.Call(GameFn::window_mouse_get_x);
    g.Global(GameVar::optPointerY) = g.Call(GameFn::window_mouse_get_y);
    g.Global(GameVar::optPointerUsed) = 0;
}
