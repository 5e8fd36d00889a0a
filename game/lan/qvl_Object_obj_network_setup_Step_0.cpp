#include "game/lan/Lan_Protocol.h"

using namespace Lan;

namespace {

void DestroyAll(CGameCode& g, int object)
{
    for (CInstance* instance : g.With(object)) {
        (void)instance;
        g.Call(GameFn::instance_destroy);
    }
}

// The game's socket, while no client has one of its own: for a host, bound
// to the discovery port on every address, so that the join requests and the
// clients' packets sent to that port arrive; otherwise one that hears only
// the broadcasts to that port (shared with the other copies on this
// machine), so that no copy merely looking for hosts takes the datagrams
// meant for a host here.  A live server keeps its socket; a socket of the
// other kind is replaced; a failed bind is tried again a second later.
void OpenSocket(CGameCode& g, bool host)
{
    if (g.Call(GameFn::instance_exists, kClient).Truth()) return;
    if (HasSocket(g)) {
        if (Game_Truth(g.Self(GameVar::socket_hosts)) == host) return;
        g.Call(GameFn::network_destroy, g.Global(GameVar::mUDPSocket));
        g.Global(GameVar::mUDPSocket) = -1;
        g.Self(GameVar::socket_retry) = 0;
    }
    if (Game_Greater(g.Self(GameVar::socket_retry), 0)) {
        g.Self(GameVar::socket_retry) -= g.Builtin(GameVar::delta_time);
        return;
    }
    const CValue port(g.Self(GameVar::UDPBroadcastPort));
    g.Global(GameVar::mUDPSocket) = host ? g.Call(GameFn::network_create_socket_ext, 1, port)
                                         : g.Call(GameFn::network_create_socket_broadcast, port);
    g.Self(GameVar::socket_hosts) = host ? 1 : 0;
    if (Game_Less(g.Global(GameVar::mUDPSocket), 0)) {
        g.Global(GameVar::mUDPSocket) = -1;
        g.Self(GameVar::socket_retry) = 1000000;
    }
}

// Sends again every reliable packet unacknowledged for longer than
// `packet_resend_time`, under a fresh header (a new sequence number).
void Resend(CGameCode& g)
{
    const int32_t count = g.Self(GameVar::num_buffers).Int();
    const double delta = g.Builtin(GameVar::delta_time).Real();
    int32_t i = g.Self(GameVar::current_buffer).Int();
    for (int32_t k = 0; k < count; ++k) {
        i = i + 1 > count - 1 ? 0 : i + 1;
        if (Game_Equal(g.Self(GameVar::buffer_ack_array).Read(i), -1)) continue;
        g.Self(GameVar::buffer_ack_array).Write(i) += delta;
        if (!Game_Greater(g.Self(GameVar::buffer_ack_array).Read(i), g.Self(GameVar::packet_resend_time))) continue;
        g.Self(GameVar::buffer_ack_array).Write(i) = 0;
        const CValue buffer(g.Self(GameVar::buffer_array).Read(i));
        g.Call(GameFn::buffer_seek, buffer, kSeekStart, 0);
        g.Call(GameFn::buffer_read, buffer, kU32);
        const double id = g.Call(GameFn::buffer_read, buffer, kU16).Real();
        const double sequence = g.Call(GameFn::buffer_read, buffer, kU16).Real();
        const CValue map(g.Self(GameVar::ack_buffer_map));
        const CValue size(g.Self(GameVar::buffer_size_array).Read(i));
        if (Game_Truth(g.Global(GameVar::gServer))) {
            CInstance* server = First(g, kServer);
            int32_t slot = -1;
            if (server) {
                for (int32_t s = 0; s < Of(server, GameVar::MAX_CLIENTS).Int(); ++s)
                    if (Game_Equal(Of(server, GameVar::client_id_array).Read(s), id)) {
                        slot = s;
                        break;
                    }
            }
            g.Call(GameFn::ds_map_delete, map, Key(g, id, sequence).c_str());
            if (slot == -1) {
                g.Self(GameVar::buffer_ack_array).Write(i) = -1;
                continue;
            }
            g.Script(qvl_Script_scr_setup_network_buffer, slot, 1, buffer);
            g.Call(GameFn::network_send_udp, g.Global(GameVar::mUDPSocket),
                   CValue(Of(server, GameVar::ip_array).Read(slot)), CValue(Of(server, GameVar::port_array).Read(slot)),
                   buffer, size);
            const double fresh = RValue_ToReal(&Of(server, GameVar::local_seq_array).Read(slot)) - 1;
            g.Call(GameFn::ds_map_add, map, Key(g, id, fresh < 0 ? 65535 : fresh).c_str(), i);
        } else {
            CInstance* client = First(g, kClient);
            g.Call(GameFn::ds_map_delete, map, Key(g, id, sequence).c_str());
            if (!client) {
                g.Self(GameVar::buffer_ack_array).Write(i) = -1;
                continue;
            }
            const double clientId = Of(client, GameVar::client_id).Real();
            g.Call(GameFn::ds_map_delete, map, Key(g, clientId, sequence).c_str());
            g.Script(qvl_Script_scr_setup_network_buffer, -1, 1, buffer);
            g.Call(GameFn::network_send_udp, g.Global(GameVar::mUDPSocket), CValue(Of(client, GameVar::serverIP)),
                   CValue(Of(client, GameVar::serverPort)), buffer, size);
            const double fresh = Of(client, GameVar::seq).Real() - 1;
            g.Call(GameFn::ds_map_add, map, Key(g, clientId, fresh < 0 ? 65535 : fresh).c_str(), i);
        }
    }
}

// Forgets servers not heard for longer than `broadcast_timeout`.
void AgeServers(CGameCode& g)
{
    const CValue timeouts(g.Self(GameVar::SERVER_TIMEOUT));
    const double delta = g.Builtin(GameVar::delta_time).Real();
    for (int32_t i = 0; i < g.Call(GameFn::ds_list_size, timeouts).Int();) {
        const double t = g.Call(GameFn::ds_list_find_value, timeouts, i).Real() + delta;
        if (Game_Greater(t, g.Self(GameVar::broadcast_timeout).Real())) {
            g.Call(GameFn::ds_list_delete, g.Global(GameVar::SERVER_LIST), i);
            g.Call(GameFn::ds_list_delete, g.Global(GameVar::SERVER_NAMES), i);
            g.Call(GameFn::ds_list_delete, timeouts, i);
            continue;
        }
        g.Call(GameFn::ds_list_replace, timeouts, i, t);
        ++i;
    }
}

}  // namespace

// The menu's requests become a server or a client (a server only once the
// game's socket is open); then the resend upkeep while network play is on,
// and the ageing of the discovered servers in every role (but while the
// socket is flooded), so that no host heard once stays listed for good.
void qvl_Object_obj_network_setup_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const bool host = Game_Truth(g.Self(GameVar::create_server));
    if (host) DestroyAll(g, kClient);
    OpenSocket(g, host || Game_Truth(g.Global(GameVar::gServer)));
    if (host) {
        if (!g.Call(GameFn::instance_exists, kServer).Truth() && HasSocket(g))
            g.Call(GameFn::instance_create, -g.Builtin(GameVar::room_width).Real(),
                   -g.Builtin(GameVar::room_height).Real(), kServer);
    } else if (Game_Truth(g.Self(GameVar::client_join))) {
        if (Game_Truth(g.Global(GameVar::gServer))) DestroyAll(g, kServer);
        if (!g.Call(GameFn::instance_exists, kClient).Truth())
            g.Call(GameFn::instance_create, -g.Builtin(GameVar::room_width).Real(),
                   -g.Builtin(GameVar::room_height).Real(), kClient);
    }
    if (Game_Truth(g.Global(GameVar::gNetworked))) Resend(g);
    // A socket that brought more datagrams since the last step than the
    // list holds hosts is flooded: it drops what it has no room for, any
    // sender's among them, so a sender's silence says nothing.  The list
    // keeps its hosts, and a host its clients, until the flood is over.
    g.Self(GameVar::socket_flooded) = Game_Greater(g.Self(GameVar::datagrams_heard), g.Self(GameVar::MAX_SERVERS));
    g.Self(GameVar::datagrams_heard) = 0;
    if (!Game_Truth(g.Self(GameVar::socket_flooded))) AgeServers(g);
}
