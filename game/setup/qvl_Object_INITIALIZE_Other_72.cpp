#include "game/support/Game.h"

// Every save and load result (an audio group's among them): the first room
// is left once both audio groups are loaded and both interface fonts exist.
void qvl_Object_INITIALIZE_Other_72(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(1);
    if (g.Call(GameFn::audio_group_is_loaded, 1).Truth() && g.Call(GameFn::audio_group_is_loaded, 2).Truth() &&
        g.Call(GameFn::font_exists, g.Global(GameVar::fnt_notice)).Truth() &&
        g.Call(GameFn::font_exists, g.Global(GameVar::fnt_futura)).Truth()) {
        g.Line(2);
        g.Call(GameFn::room_goto_next);
    }
}
