#include "game/support/Game.h"

#include <cmath>

// Closes a tenth of the way to the view's centre each step: the nearer frame
// within 500 pixels, and within 10 the panel has arrived: white, frame 0, and
// the menu music starts unless it plays already.  A panel above the room goes.
void qvl_Object_obj_PARENT_menu_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double centre = g.Builtin(GameVar::view_wport, 0).Real() / 2;
    if (Game_NotEqual(g.Builtin(GameVar::x).Real(), centre)) {
        const double x = (9 * g.Builtin(GameVar::x).Real() + centre) / 10;
        g.SetBuiltin(GameVar::x, x);
        if (Game_Less(std::fabs(x - centre), 500) && !g.Self(GameVar::isArrived).Truth())
            g.SetBuiltin(GameVar::image_index, 1);
        if (Game_Less(std::fabs(x - centre), 10) && !g.Self(GameVar::isArrived).Truth()) {
            g.SetBuiltin(GameVar::image_blend, -1);
            g.SetBuiltin(GameVar::image_index, 0);
            if (!g.Call(GameFn::audio_is_playing, GameSnd::snd_2).Truth())
                g.Call(GameFn::audio_play_sound, GameSnd::snd_2, 20, true);
            g.Self(GameVar::isArrived) = 1;
        }
    }
    if (Game_Less(g.Builtin(GameVar::y), 0)) g.Call(GameFn::instance_destroy);
}
