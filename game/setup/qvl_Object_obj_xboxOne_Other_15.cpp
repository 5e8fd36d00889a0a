/*
 * Stops the host's matchmaking and resets multiplayer_state to 0, with no host check.
 */
#include "game/support/Game.h"

// User event 5: stop matchmaking.
void qvl_Object_obj_xboxOne_Other_15(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::xboxone_matchmaking_stop, g.Global(GameVar::gHostAccount));
    g.Self(GameVar::multiplayer_state) = 0;
}
