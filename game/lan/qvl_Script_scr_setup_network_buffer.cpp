#include "game/lan/Lan_Protocol.h"

using namespace Lan;

// Starts a LAN packet: (client slot, [reliable], [pool buffer]).  Takes the
// next free pool buffer (or rewrites the header of the given one, for a
// resend), writes the 14-byte header for the peer, files a new reliable
// packet for acknowledgement, advances the peer's sequence number (65535 is
// followed by 0) and resets its last-send timer.  The pool index is left in
// the caller's `size_assign` and `send_buffer_index`.  -1 when no buffer is
// free, or there is no set-up object or peer to write for.  The server or
// client side is chosen by `gServer`.
RValue* qvl_Script_scr_setup_network_buffer(CInstance* self, CInstance* other, RValue* result, int argc,
                                            RValue** args)
{
    GAME_SCRIPT(g);
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup) return g.Return(-1);
    const int32_t count = Of(setup, GameVar::num_buffers).Int();
    CValue buffer = -1;
    if (g.ArgumentCount() < 3 || Game_Equal(g.Arg(2), -1)) {
        CCell current = Of(setup, GameVar::current_buffer);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t c = current.Int();
            if (Game_Less(Of(setup, GameVar::buffer_ack_array).Read(c), 0)) {
                buffer = CValue(Of(setup, GameVar::buffer_array).Read(c));
                g.Self(GameVar::size_assign) = c;
                break;
            }
            current = c + 1 > count - 1 ? 0 : c + 1;
        }
    } else {
        buffer = CValue(g.Arg(2));
        for (int32_t i = 0; i < count; ++i) {
            if (Game_Equal(Of(setup, GameVar::buffer_array).Read(i), buffer)) {
                g.Self(GameVar::size_assign) = i;
                break;
            }
        }
    }
    if (Game_Equal(buffer, -1)) return g.Return(-1);

    const bool server = Game_Truth(g.Global(GameVar::gServer));
    CInstance* peer = First(g, server ? kServer : kClient);
    if (!peer) return g.Return(-1);
    const int32_t slot = g.Arg(0).Int();
    double id, sequence, ack, bits;
    if (server) {
        id = RValue_ToReal(&Of(peer, GameVar::client_id_array).Read(slot));
        sequence = RValue_ToReal(&Of(peer, GameVar::local_seq_array).Read(slot));
        ack = RValue_ToReal(&Of(peer, GameVar::ack_array).Read(slot));
        bits = RValue_ToReal(&Of(peer, GameVar::ack_field_array).Read(slot));
    } else {
        id = Of(peer, GameVar::client_id).Real();
        sequence = Of(peer, GameVar::seq).Real();
        ack = Of(peer, GameVar::ack).Real();
        bits = Of(peer, GameVar::ack_field).Real();
    }
    g.Self(GameVar::send_buffer_index) = g.Self(GameVar::size_assign);

    g.Call(GameFn::buffer_seek, buffer, kSeekStart, 0);
    g.Call(GameFn::buffer_write, buffer, kU32, Tag(g, setup));
    g.Call(GameFn::buffer_write, buffer, kU16, id);
    g.Call(GameFn::buffer_write, buffer, kU16, sequence);
    g.Call(GameFn::buffer_write, buffer, kU16, ack);
    g.Call(GameFn::buffer_write, buffer, kU32, bits);

    if (g.ArgumentCount() == 2 && Game_Equal(g.Arg(1), 1)) {
        const int32_t index = g.Self(GameVar::size_assign).Int();
        Of(setup, GameVar::buffer_ack_array).Write(index) = 0;
        g.Call(GameFn::ds_map_add, Of(setup, GameVar::ack_buffer_map), Key(g, id, sequence).c_str(), index);
        CCell current = Of(setup, GameVar::current_buffer);
        current = current.Int() + 1 > count - 1 ? 0 : current.Int() + 1;
    }

    const double next = sequence + 1 > 65535 ? 0 : sequence + 1;
    if (server) {
        Of(peer, GameVar::local_seq_array).Write(slot) = next;
        Of(peer, GameVar::outgoing_timeout_array).Write(slot) = 0;
    } else {
        Of(peer, GameVar::seq) = next;
        Of(peer, GameVar::time_since_last_send) = 0;
    }
    return g.Return(buffer);
}
