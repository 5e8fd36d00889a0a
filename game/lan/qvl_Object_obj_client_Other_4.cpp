#include "game/lan/Lan_KeptWords.h"
#include "game/lan/Lan_Protocol.h"

// The host's words kept for a paused room are about that room: a copy that
// left it by itself (its pause's "Main Menu") drops them.  A client that
// gave its host up is done once the copy is back in the menu room: network
// play ends there, and the menu says why.
void qvl_Object_obj_client_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    LanClient_DropKept(g);
    if (!Game_Truth(g.Self(GameVar::host_gone)) || !Game_Equal(g.Builtin(GameVar::room), GameRoom::MENU)) return;
    g.Global(GameVar::gNetworked) = 0;
    g.Call(GameFn::instance_destroy);
}
