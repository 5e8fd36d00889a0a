#include "game/setup/xboxOne_Host.h"

// User event 0: start matchmaking for the host.
void qvl_Object_obj_xboxOne_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!XboxOne_HostReady(g)) return;
    if (Game_GreaterEqual(g.Call(GameFn::xboxone_matchmaking_start, g.Global(GameVar::gHostAccount)), 0))
        g.Self(GameVar::multiplayer_state) = 2;
}
