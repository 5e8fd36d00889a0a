#include "game/lan/Lan_Protocol.h"

using namespace Lan;

// The anchor of LAN play: resets the LAN globals, sets the protocol's
// constants and message kinds, makes the pool of 96 send buffers and the
// discovery lists (at most `MAX_SERVERS` hosts).  The game's socket is
// opened by the step.
void qvl_Object_obj_network_setup_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    for (const LinkNameRecord* flag :
         {&GameVar::gNetworked, &GameVar::gServer, &GameVar::gServerStateChanged, &GameVar::gServerRoomChanged,
          &GameVar::gHostLeft})
        g.Global(*flag) = 0;
    g.SetBuiltin(GameVar::x, -g.Builtin(GameVar::room_width).Real());
    g.SetBuiltin(GameVar::y, -g.Builtin(GameVar::room_height).Real());
    g.Self(GameVar::UDPBroadcastPort) = 31313;
    g.Self(GameVar::create_server) = 0;
    g.Self(GameVar::client_join) = 0;
    g.Self(GameVar::server_ip) = "0.0.0.0";
    g.Global(GameVar::mUDPSocket) = -1;
    g.Self(GameVar::network_version) = 1;
    g.Self(GameVar::num_buffers) = 96;
    for (int32_t i = g.Self(GameVar::num_buffers).Int() - 1; i >= 0; --i) {
        g.Self(GameVar::buffer_ack_array).Write(i) = -1;
        g.Self(GameVar::buffer_size_array).Write(i) = 0;
        g.Self(GameVar::buffer_array).Write(i) = g.Call(GameFn::buffer_create, 256, 0, 1);
    }
    g.Self(GameVar::current_buffer) = 0;
    g.Self(GameVar::ack_buffer_map) = g.Call(GameFn::ds_map_create);
    g.Self(GameVar::packet_resend_time) = 1000000;
    g.Self(GameVar::timeout_value) = 5000000;
    g.Self(GameVar::keep_alive_time) = 1000000;
    for (int32_t i = 31; i >= 0; --i) g.Self(GameVar::ack_field_accessors).Write(i) = g.Call(GameFn::power, 2, 31 - i);
    g.Global(GameVar::SERVER_LIST) = g.Call(GameFn::ds_list_create);
    g.Global(GameVar::SERVER_NAMES) = g.Call(GameFn::ds_list_create);
    g.Self(GameVar::SERVER_TIMEOUT) = g.Call(GameFn::ds_list_create);
    g.Self(GameVar::broadcast_timeout) = 2500000;
    // The most hosts the discovery list holds; the datagrams the game's
    // socket brought since the last step, and whether it brought more than
    // that in the last (a flood, in which silence says nothing).
    g.Self(GameVar::MAX_SERVERS) = 32;
    g.Self(GameVar::datagrams_heard) = 0;
    g.Self(GameVar::socket_flooded) = 0;
    const LinkNameRecord* kinds[] = {&GameVar::KEEP_ALIVE,         &GameVar::KEY_CMD,
                                     &GameVar::CLIENT_REQUEST_JOIN, &GameVar::SEND_NAME,
                                     &GameVar::SERVER_ROOM_CHANGE, &GameVar::PLAYER_LOBBY_STATE,
                                     &GameVar::SERVER_LEVEL_MOVE,  &GameVar::SERVER_LEVEL_CONFIRM,
                                     &GameVar::NEXT_STAGE,         &GameVar::PLAYER_KILL,
                                     &GameVar::PLAYER_UPDATE,      &GameVar::BULLET_UPDATE};
    for (int i = 0; i < 12; ++i) g.Self(*kinds[i]) = i + 1;
    g.Self(GameVar::SERVER_BC) = g.Call(GameFn::irandom_range, 225, 255);
    // The game's socket: opened by the step while there is none, a failed
    // bind retried after `socket_retry` microseconds; `socket_hosts` is 1
    // for a host's socket, 0 for one that only hears broadcasts.
    g.Self(GameVar::socket_retry) = 0;
    g.Self(GameVar::socket_hosts) = 0;
    // The host of the public-address page ("my-ip.php"); empty: no request.
    g.Self(GameVar::public_ip_host) = "";
}
