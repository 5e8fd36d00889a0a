#include "game/support/Game.h"

// Whoever played the match may have no pad: besides a pad's A, Enter, Escape
// or a click of the left mouse button starts the close.
void qvl_Object_obj_warning_host_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kEnter = 13, kEscape = 27, kLeft = 1;
    if (Game_Equal(g.Builtin(GameVar::alarm, 0), -1) &&
        (g.Call(GameFn::keyboard_check_pressed, kEnter).Truth() ||
         g.Call(GameFn::keyboard_check_pressed, kEscape).Truth() ||
         g.Call(GameFn::mouse_check_button_pressed, kLeft).Truth())) {
        g.SetBuiltin(GameVar::alarm, 20, 0);
        g.Call(GameFn::audio_play_sound, GameSnd::snd_39, 20, false);
    }
    g.Call(GameFn::event_inherited);
}
