/*
 * Creates a matchmaking session owned by a signed-in host. When the create call answers 0 or more,
 * the game is marked as a networked server and multiplayer_state moves to 3.
 */
#include "game/setup/xboxOne_Host.h"

// User event 1: create a session with the host as its owner.
void qvl_Object_obj_xboxOne_Other_11(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!XboxOne_HostReady(g)) return;
    CValue created = g.Call(GameFn::xboxone_matchmaking_create, g.Global(GameVar::gHostAccount),
                            g.Self(GameVar::match_visibility), g.Self(GameVar::match_session_template_name),
                            g.Self(GameVar::match_session_hopper_name), g.Self(GameVar::match_sda_template_name));
    // A negative answer leaves every flag as it was.
    if (!Game_GreaterEqual(created, 0)) return;
    g.Global(GameVar::gNetworked) = 1;
    g.Global(GameVar::gServer) = 1;
    g.Self(GameVar::multiplayer_state) = 3;
}
