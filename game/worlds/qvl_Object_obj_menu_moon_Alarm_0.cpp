#include "game/worlds/Worlds_MenuMoon.h"

// Every 180 steps from the impact on: a ring pulse in the winner's colour
// from the view's centre, with its sound.
void qvl_Object_obj_menu_moon_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::alarm, 180, 0);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_23, 1000, false);
    const double cx = g.Builtin(GameVar::view_xview, 0).Real() + g.Builtin(GameVar::view_wview, 0).Real() / 2;
    const double cy = g.Builtin(GameVar::view_yview, 0).Real() + g.Builtin(GameVar::view_hview, 0).Real() / 2;
    Worlds_MakeRing(g, cx, cy, 0, 10, 10, 1, g.Self(GameVar::c_win));
}
