#include "game/lan/Lan_Protocol.h"

using namespace Lan;

// The joining side: the server chosen in the menu's list (the first one when
// no main menu is there to choose), a socket of its own in place of the
// game's listening one, network play on, and the join request (reliable,
// with client id 0).  The pool starts empty.  With no server found there is
// nowhere to send the request: the copy sends nothing (no request, so no
// resends either) and waits as it does for a server that does not answer.
void qvl_Object_obj_client_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    CInstance* setup = First(g, kNetworkSetup);
    g.Self(GameVar::client_id) = 0;
    g.Self(GameVar::serverIP) = setup ? CValue(Of(setup, GameVar::server_ip)) : CValue("0.0.0.0");
    g.Self(GameVar::serverPort) = 0;
    g.Self(GameVar::seq) = g.Call(GameFn::irandom_range, 1, 65535);
    g.Self(GameVar::ack) = 0;
    g.Self(GameVar::ack_field) = 0;
    g.Self(GameVar::time_since_last_send) = 0;
    g.Self(GameVar::time_since_last_receive) = 0;
    g.Self(GameVar::accepted_this_step) = 0;
    g.Self(GameVar::host_gone) = 0;
    const CValue list = g.Global(GameVar::SERVER_LIST);
    if (setup && !g.Call(GameFn::ds_list_empty, list).Truth()) {
        const CValue row = g.Call(GameFn::instance_exists, GameObj::obj_start).Truth()
                               ? g.Var(GameObj::obj_start, GameVar::menu_select)
                               : CValue(0);
        g.Self(GameVar::serverIP) = g.Call(GameFn::ds_list_find_value, list, row);
        g.Self(GameVar::serverPort) = Of(setup, GameVar::UDPBroadcastPort);
    }
    if (HasSocket(g)) g.Call(GameFn::network_destroy, g.Global(GameVar::mUDPSocket));
    g.Global(GameVar::mUDPSocket) = g.Call(GameFn::network_create_socket, 1);
    g.Global(GameVar::gNetworked) = 1;
    EmptyPool(g);
    if (!setup || !Game_Greater(g.Self(GameVar::serverPort), 0)) return;

    const CValue buffer = g.Script(qvl_Script_scr_setup_network_buffer, -1, 1);
    if (Game_Equal(buffer, -1)) return;
    g.Call(GameFn::buffer_write, buffer, kU8, Of(setup, GameVar::CLIENT_REQUEST_JOIN));
    Send(g, buffer, g.Self(GameVar::serverIP), g.Self(GameVar::serverPort), true);
}
