#include "game/support/Game.h"

// User event 4: invite friends to the active session.
void qvl_Object_obj_xboxOne_Other_14(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::xboxone_matchmaking_send_invites, g.Global(GameVar::gHostAccount), g.Self(GameVar::active_session),
           "Hello!");
}
