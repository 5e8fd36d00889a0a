#include "game/support/Game.h"

// Covers the whole room at the current opacity, then steps the opacity.  Once
// the rectangle is opaque the room being left is recorded and the target room
// requested; at four-fifths the fade's sound starts unless it already plays.
void qvl_Object_obj_fade_black_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_set_colour, g.Self(GameVar::colour));
    g.Call(GameFn::draw_set_alpha, g.Self(GameVar::alpha));
    g.Call(GameFn::draw_rectangle, 0, 0, g.Builtin(GameVar::room_width), g.Builtin(GameVar::room_height), false);
    g.Self(GameVar::alpha) += g.Self(GameVar::increment);
    g.Call(GameFn::draw_set_alpha, 1);
    // An opacity that steps past 1 without meeting it (an increment of 0.03)
    // ends the fade too, so the screen never stays black for good.
    if (Game_GreaterEqual(g.Self(GameVar::alpha), 1)) {
        g.Global(GameVar::roomPrevious) = g.Builtin(GameVar::room);
        g.Call(GameFn::room_goto, g.Self(GameVar::target));
    } else if (Game_Equal(g.Self(GameVar::alpha), 0.8) && !g.Call(GameFn::audio_is_playing, GameSnd::snd_38).Truth()) {
        g.Call(GameFn::audio_play_sound, GameSnd::snd_38, 10, false);
    }
}
