#pragma once
// Sending a game message to every client of a LAN server: for each client
// slot of obj_server whose address is set, the header writer's buffer (a
// slot for which it has no free buffer is skipped: nothing is written, sent
// or sized), the payload, the datagram, and for a reliable message the size
// kept for resending.  The header writer leaves its pool index in the
// caller's `send_buffer_index`.

#include "game/support/Game.h"

namespace Lan {

constexpr int kNetworkSetup = GameObj::obj_network_setup;   // obj_network_setup
constexpr int kServer = GameObj::obj_server;                // obj_server
constexpr int kU8 = 1, kU16 = 3, kBool = 10, kString = 11;  // buffer_write types

// The message kind named by obj_network_setup's variable.
inline CValue Kind(CGameCode& g, const LinkNameRecord& kind) { return g.Var(kNetworkSetup, kind); }

template <class Payload>
void SendToClients(CGameCode& g, bool reliable, Payload&& writePayload)
{
    for (int32_t i = 0; i < g.Var(kServer, GameVar::MAX_CLIENTS).Int(); ++i) {
        const CValue ips = g.Var(kServer, GameVar::ip_array);
        if (!Game_NotEqual(ips.Read(i), 0)) continue;
        const CValue buffer = reliable ? g.Script(qvl_Script_scr_setup_network_buffer, i, 1)
                                       : g.Script(qvl_Script_scr_setup_network_buffer, i);
        if (Game_Equal(buffer, -1)) continue;
        g.Self(GameVar::send_buffer) = buffer;
        writePayload(buffer);
        const CValue size = g.Call(GameFn::buffer_tell, buffer);
        const CValue ports = g.Var(kServer, GameVar::port_array);
        g.Call(GameFn::network_send_udp, g.Global(GameVar::mUDPSocket), ips.Read(i), ports.Read(i), buffer, size);
        if (!reliable) continue;
        const int32_t index = g.Self(GameVar::send_buffer_index).Int();
        for (CInstance* setup : g.With(kNetworkSetup)) {
            (void)setup;
            g.Self(GameVar::buffer_size_array).Write(index) = size;
        }
    }
}

inline void Write(CGameCode& g, const CValue& buffer, int type, const CValue& value)
{
    g.Call(GameFn::buffer_write, buffer, type, value);
}

}  // namespace Lan
