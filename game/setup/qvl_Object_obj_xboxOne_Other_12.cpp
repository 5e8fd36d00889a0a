#include "game/setup/xboxOne_Host.h"

// User event 2: search for a session to join; the game counts as a networked
// client whatever the search answers.
void qvl_Object_obj_xboxOne_Other_12(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!XboxOne_HostReady(g)) return;
    g.Call(GameFn::xboxone_matchmaking_find, g.Global(GameVar::gHostAccount), g.Self(GameVar::match_session_template_name),
           g.Self(GameVar::match_session_hopper_name), g.Self(GameVar::match_sda_template_name));
    g.Global(GameVar::gNetworked) = 1;
    g.Global(GameVar::gServer) = 0;
}
