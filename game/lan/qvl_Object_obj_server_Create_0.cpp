#include "game/lan/Lan_Protocol.h"

using namespace Lan;

// The host: its client slots, its name, and, when the game's socket is open,
// it goes live: network play on, the first name broadcast a step later, its
// own token broadcast (to learn its LAN address) and, when a page host is
// set, the request for its public address.  The pool starts empty, and the
// hosts this copy heard are forgotten.
void qvl_Object_obj_server_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::httpGetIP) = -1;
    g.Self(GameVar::mLANIP) = "";
    g.Self(GameVar::mPublicIP) = "";
    g.Self(GameVar::mServerName) = "KELDAN";
    g.Self(GameVar::broadcast_buffer) = g.Call(GameFn::buffer_create, kDiscoveryBufferSize, 0, 1);
    g.Self(GameVar::send_buffer) = 0;
    g.Self(GameVar::MAX_CLIENTS) = 3;
    const int32_t clients = g.Self(GameVar::MAX_CLIENTS).Int();
    for (const LinkNameRecord* array :
         {&GameVar::ip_array, &GameVar::client_id_array, &GameVar::port_array, &GameVar::local_seq_array,
          &GameVar::ack_array, &GameVar::ack_field_array, &GameVar::incoming_timeout_array,
          &GameVar::outgoing_timeout_array, &GameVar::named_array, &GameVar::name_timeout_array})
        g.Self(*array).Write(clients) = 0;
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup) return;
    g.Self(GameVar::timeout_value) = Of(setup, GameVar::timeout_value);
    g.Self(GameVar::keep_alive_time) = Of(setup, GameVar::keep_alive_time);
    g.Self(GameVar::server_broadcast_cooldown) = 45;
    // Microseconds a new client has to send its name before its slot is
    // freed.
    g.Self(GameVar::name_timeout) = 3000000;
    EmptyPool(g);
    ForgetServers(g, setup);
    if (!HasSocket(g)) return;

    g.Global(GameVar::gNetworked) = 1;
    g.Global(GameVar::gServer) = 1;
    g.SetBuiltin(GameVar::alarm, 1, 0);
    const CValue buffer(g.Self(GameVar::broadcast_buffer));
    g.Call(GameFn::buffer_seek, buffer, kSeekStart, 0);
    g.Call(GameFn::buffer_write, buffer, kU32, Tag(g, setup));
    g.Call(GameFn::buffer_write, buffer, kU16, kDiscoveryMarker);
    g.Call(GameFn::buffer_write, buffer, kU8, Of(setup, GameVar::SERVER_BC));
    g.Call(GameFn::network_send_broadcast, g.Global(GameVar::mUDPSocket), Of(setup, GameVar::UDPBroadcastPort), buffer,
           g.Call(GameFn::buffer_tell, buffer));
    const CValue host(Of(setup, GameVar::public_ip_host));
    if (host.Text()[0] != '\0') {
        const std::string url = std::string("http://") + host.Text() + "/my-ip.php";
        g.Self(GameVar::httpGetIP) = g.Call(GameFn::http_get, url.c_str());
    }
}
