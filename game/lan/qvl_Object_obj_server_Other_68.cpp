#include "game/lan/Lan_Protocol.h"

using namespace Lan;

namespace {

// Whether client slot `slot` holds the packet's sender: the address and
// port it joined from, and its id (or id 0: the copy's join request sent
// again before it heard its id).  A packet that names a slot's id from
// anywhere else is a stranger's.
bool HoldsSender(CGameCode& g, int32_t slot, const Received& r)
{
    if (Game_Equal(g.Self(GameVar::ip_array).Read(slot), 0)) return false;
    if (!Game_Equal(g.Self(GameVar::ip_array).Read(slot), r.ip) ||
        !Game_Equal(g.Self(GameVar::port_array).Read(slot), r.port))
        return false;
    return Game_Equal(r.id, 0) || Game_Equal(g.Self(GameVar::client_id_array).Read(slot), r.id);
}

// Whether the packet asks to join: its kind byte is `CLIENT_REQUEST_JOIN`.
bool AsksToJoin(CGameCode& g, CInstance* setup, const Received& r)
{
    if (!Holds(g, r.buffer, 1)) return false;
    return Game_Equal(g.Call(GameFn::buffer_peek, r.buffer, kHeaderSize, kU8), Of(setup, GameVar::CLIENT_REQUEST_JOIN));
}

// Whether any slot already holds the sender's address and port.
bool SourceHeld(CGameCode& g, const Received& r, int32_t clients)
{
    for (int32_t i = 0; i < clients; ++i)
        if (Game_NotEqual(g.Self(GameVar::ip_array).Read(i), 0) && Game_Equal(g.Self(GameVar::ip_array).Read(i), r.ip) &&
            Game_Equal(g.Self(GameVar::port_array).Read(i), r.port))
            return true;
    return false;
}

// A new client in slot `free`: a fresh id (also the first sequence number
// sent to it), the sender's address and port, not yet named.
void Take(CGameCode& g, int32_t free, const Received& r)
{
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
    for (const LinkNameRecord* zero : {&GameVar::ack_field_array, &GameVar::incoming_timeout_array,
                                       &GameVar::outgoing_timeout_array, &GameVar::named_array,
                                       &GameVar::name_timeout_array})
        g.Self(*zero).Write(free) = 0;
    g.Global(GameVar::gServerStateChanged) = 1;
}

}  // namespace

// A client's packet.  Its slot is the one that holds its address, port and
// id; a copy's join request from an address and port that no slot holds
// takes the lowest free slot and gets a fresh id.  Nothing else takes a
// slot: a packet of any other kind, or with any id, from a sender that holds
// none is ignored, so that no stranger's datagram locks a place.  A recent
// packet moves the slot's acknowledgements, frees what it acknowledges and
// refreshes the slot's timer; the copy's name, sent with the id the host
// gave it, shows that it hears the host at the address it joined from.  A
// repeat of the packet last applied is not applied again.
void qvl_Object_obj_server_Other_68(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup) return;
    Received r;
    if (!ReadHeader(g, setup, r)) return;

    const int32_t clients = g.Self(GameVar::MAX_CLIENTS).Int();
    int32_t slot = -1, free = -1;
    for (int32_t i = clients - 1; i >= 0; --i) {
        if (Game_Equal(g.Self(GameVar::ip_array).Read(i), 0)) free = i;
        if (HoldsSender(g, i, r)) slot = i;
    }
    bool first = false;
    if (slot == -1) {
        if (free == -1 || !AsksToJoin(g, setup, r) || SourceHeld(g, r, clients)) return;
        Take(g, free, r);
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
    g.Self(GameVar::incoming_timeout_array).Write(slot) = 0;
    if (Game_Equal(d, 0) && !first) return;

    // The message: a datagram too short for its kind's fields (or with no
    // kind at all) has done its header's work and carries nothing more.
    if (!Holds(g, r.buffer, 1)) return;
    const CValue kind = g.Call(GameFn::buffer_read, r.buffer, kU8);
    if (Game_Equal(kind, Of(setup, GameVar::SEND_NAME)) && Game_NotEqual(r.id, 0)) {
        g.Self(GameVar::named_array).Write(slot) = 1;
    } else if (Game_Equal(kind, Of(setup, GameVar::KEY_CMD))) {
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
