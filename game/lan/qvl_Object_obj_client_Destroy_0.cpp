#include "game/lan/Lan_KeptWords.h"
#include "game/lan/Lan_Protocol.h"

// The client goes: its socket is closed and forgotten (the set-up object
// opens the listening one again), nothing pending is resent later, and the
// host's words it kept for a paused room go.
void qvl_Object_obj_client_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Lan::HasSocket(g)) g.Call(GameFn::network_destroy, g.Global(GameVar::mUDPSocket));
    g.Global(GameVar::mUDPSocket) = -1;
    Lan::EmptyPool(g);
    LanClient_DropKept(g);
}
