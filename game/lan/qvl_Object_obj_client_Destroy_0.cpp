#include "game/lan/Lan_Protocol.h"

// The client goes: its socket is closed and forgotten (the set-up object
// opens the listening one again), and nothing pending is resent later.
void qvl_Object_obj_client_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Lan::HasSocket(g)) g.Call(GameFn::network_destroy, g.Global(GameVar::mUDPSocket));
    g.Global(GameVar::mUDPSocket) = -1;
    Lan::EmptyPool(g);
}
