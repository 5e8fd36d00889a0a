#include "game/lan/Lan_Protocol.h"

using namespace Lan;

namespace {

void KeepAlive(CGameCode& g, CInstance* setup)
{
    const CValue buffer = g.Script(qvl_Script_scr_setup_network_buffer, -1);
    if (Game_Equal(buffer, -1)) return;
    g.Call(GameFn::buffer_write, buffer, kU8, Of(setup, GameVar::KEEP_ALIVE));
    Send(g, buffer, g.Self(GameVar::serverIP), g.Self(GameVar::serverPort), false);
}

}  // namespace

// Once the client knows its id: a keep-alive in each step in which it
// accepted a packet (so the server hears the acknowledgement before it
// resends), and after each second without a send.  A silent server is never
// given up.
void qvl_Object_obj_client_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Self(GameVar::client_id), 0)) return;
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup) return;
    if (Game_Truth(g.Self(GameVar::accepted_this_step))) {
        g.Self(GameVar::accepted_this_step) = 0;
        KeepAlive(g, setup);
    }
    g.Self(GameVar::time_since_last_send) += g.Builtin(GameVar::delta_time);
    if (Game_Greater(g.Self(GameVar::time_since_last_send), Of(setup, GameVar::keep_alive_time))) {
        KeepAlive(g, setup);
        g.Self(GameVar::time_since_last_send) = 0;
    }
    g.Self(GameVar::time_since_last_receive) += g.Builtin(GameVar::delta_time);
}
