#include "game/lan/Lan_Protocol.h"

using namespace Lan;

// A client's packet: its slot is found by its client id (a new id takes the
// lowest free slot and gets a fresh id, which is also the first sequence
// number sent to it); a recent packet moves the slot's acknowledgements,
// frees what it acknowledges and refreshes the slot's address and timer.  A
// repeat of the packet last applied is not applied again.
void qvl_Object_obj_server_Other_68(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup) return;
    Received r;
    if (!ReadHeader(g, setup, r)) return;

    int32_t slot = -1, free = -1;
    for (int32_t i = g.Self(GameVar::MAX_CLIENTS).Int() - 1; i >= 0; --i) {
        const bool empty = Game_Equal(g.Self(GameVar::ip_array).Read(i), 0);
        if (empty) free = i;
        if (Game_Equal(g.Self(GameVar::client_id_array).Read(i), r.id) && !empty) slot = i;
    }
    if (slot == -1 && free == -1) return;
    bool first = false;
    if (slot == -1) {
        g.Self(GameVar::ip_array).Write(free) = r.ip;
        double id;
        bool taken;
        do {
            id = g.Call(GameFn::irandom_range, 1, 65533).Real();
            taken = false;
            for (int32_t i = 0; i <= g.Self(GameVar::MAX_CLIENTS).Int(); ++i)
                if (Game_Equal(g.Self(GameVar::client_id_array).Read(i), id)) taken = true;
        } while (taken);
        g.Self(GameVar::client_id_array).Write(free) = id;
        g.Self(GameVar::port_array).Write(free) = r.port;
        g.Self(GameVar::local_seq_array).Write(free) = id;
        g.Self(GameVar::ack_array).Write(free) = r.sequence;
        for (const LinkNameRecord* zero :
             {&GameVar::ack_field_array, &GameVar::incoming_timeout_array, &GameVar::outgoing_timeout_array})
            g.Self(*zero).Write(free) = 0;
        g.Global(GameVar::gServerStateChanged) = 1;
        slot = free;
        first = true;
    }

    g.Self(GameVar::new_seq_diff) = -1;
    const double latest = RValue_ToReal(&g.Self(GameVar::ack_array).Read(slot));
    if (!g.Script(qvl_Script_scr_is_packet_recent, latest, r.sequence).Truth()) return;
    const double d = g.Self(GameVar::new_seq_diff).Real();
    UpdateAcks(setup, g.Self(GameVar::ack_array).Write(slot), g.Self(GameVar::ack_field_array).Write(slot), r.sequence,
               d);
    ReleaseAcknowledged(g, setup, RValue_ToReal(&g.Self(GameVar::client_id_array).Read(slot)), r.ack, r.bits);
    g.Self(GameVar::ip_array).Write(slot) = r.ip;
    g.Self(GameVar::port_array).Write(slot) = r.port;
    g.Self(GameVar::incoming_timeout_array).Write(slot) = 0;
    if (Game_Equal(d, 0) && !first) return;

    // The message: a datagram too short for its kind's fields (or with no
    // kind at all) has done its header's work and carries nothing more.
    if (!Holds(g, r.buffer, 1)) return;
    const CValue kind = g.Call(GameFn::buffer_read, r.buffer, kU8);
    if (Game_Equal(kind, Of(setup, GameVar::KEY_CMD))) {
        if (!Holds(g, r.buffer, 2)) return;
        const int32_t row = g.Call(GameFn::buffer_read, r.buffer, kU8).Int();
        const int32_t column = g.Call(GameFn::buffer_read, r.buffer, kU8).Int();
        CValue value = 1;
        if (column == 2) {
            if (!Holds(g, r.buffer, 1)) return;
            value = g.Call(GameFn::buffer_read, r.buffer, kU8);
        }
        g.Self(GameVar::networked_commands).Write(row, column) = value;
    }
}
