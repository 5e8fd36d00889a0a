#include "game/lan/Lan_Protocol.h"

// Outside network play each room end closes the game's socket (the step
// opens a fresh one).
void qvl_Object_obj_network_setup_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Global(GameVar::gNetworked), 1)) return;
    if (Lan::HasSocket(g)) g.Call(GameFn::network_destroy, g.Global(GameVar::mUDPSocket));
    g.Global(GameVar::mUDPSocket) = -1;
}
