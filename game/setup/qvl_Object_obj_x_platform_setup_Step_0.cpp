#include "game/support/Game.h"

// Waits for the Steam statistics; once they are ready, reads the
// achievements and statistics (user event 1, which sets gSteamAPI, so this
// runs once) and loads the progress again (user event 0).
void qvl_Object_obj_x_platform_setup_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(1);
    if (Game_Equal(g.Global(GameVar::gConsole), 0) && Game_Equal(g.Global(GameVar::gSteamAPI), 0) &&
        g.Call(GameFn::steam_initialised).Truth() && g.Call(GameFn::steam_stats_ready).Truth()) {
        g.Line(2);
        g.Call(GameFn::event_user, 1);
        g.Line(3);
        g.Call(GameFn::event_user, 0);
    }
}
