#include "game/support/Game.h"

// User event 3: leave the active session.
void qvl_Object_obj_xboxOne_Other_13(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::xboxone_matchmaking_session_leave, g.Self(GameVar::active_session));
    g.Self(GameVar::multiplayer_state) = 8;
}
