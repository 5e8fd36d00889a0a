#include "game/lan/Lan_Protocol.h"

// The host goes: network play ends and nothing pending is resent later.
void qvl_Object_obj_server_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::gServer) = 0;
    g.Global(GameVar::gNetworked) = 0;
    g.Call(GameFn::buffer_delete, g.Self(GameVar::broadcast_buffer));
    Lan::EmptyPool(g);
}
