#include "game/lan/Lan_Protocol.h"

using namespace Lan;

// The discovery listener: a host's name broadcast, heard outside network
// play, adds the host to the server list or refreshes its timer; this
// copy's own token, heard while hosting from one of this machine's own
// addresses, tells the server its LAN address.  Datagrams too short for
// the discovery fields or longer than a host ever sends (its discovery
// buffer's size) are ignored unread; a name is read in one pass over the
// bytes, and one whose terminating 0 is not inside the datagram (none at
// all when the datagram ends at its kind) is ignored.  The list holds at
// most `MAX_SERVERS` hosts: a new host heard while it is full is not listed
// (until one of those listed is forgotten), so that no number of announcers
// makes the list, its look-up or its drawing grow without bound.  Every
// datagram the socket brings is counted (`datagrams_heard`), so that the
// step can tell a flood.
void qvl_Object_obj_network_setup_Other_68(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int32_t kKindEnd = 7;
    const CValue map = g.Builtin(GameVar::async_load);
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "id"), g.Global(GameVar::mUDPSocket))) return;
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "type"), kDataEvent)) return;
    g.Self(GameVar::datagrams_heard) += 1;
    const CValue ip = g.Call(GameFn::ds_map_find_value, map, "ip");
    const CValue buffer = g.Call(GameFn::ds_map_find_value, map, "buffer");
    const int32_t size = g.Call(GameFn::buffer_get_size, buffer).Int();
    if (size < kKindEnd || size > kDiscoveryBufferSize) return;
    g.Call(GameFn::buffer_seek, buffer, kSeekStart, 0);
    if (!Game_Equal(g.Call(GameFn::buffer_read, buffer, kU32).Real(), Tag(g, self))) return;
    if (!Game_Equal(g.Call(GameFn::buffer_read, buffer, kU16), kDiscoveryMarker)) return;
    const CValue kind = g.Call(GameFn::buffer_read, buffer, kU8);
    // Names are listed while the copy looks for hosts: one that hosts or
    // has joined has chosen (and a host would list itself).
    if (Game_Equal(kind, g.Self(GameVar::SEND_NAME)) && !Game_Equal(g.Global(GameVar::gNetworked), 1)) {
        CValue name;
        if (!ReadString(g, buffer, name)) return;
        const CValue list = g.Global(GameVar::SERVER_LIST);
        const int32_t at = g.Call(GameFn::ds_list_find_index, list, ip).Int();
        if (at >= 0) {
            g.Call(GameFn::ds_list_replace, g.Self(GameVar::SERVER_TIMEOUT), at, 0);
        } else if (Game_Less(g.Call(GameFn::ds_list_size, list), g.Self(GameVar::MAX_SERVERS))) {
            g.Call(GameFn::ds_list_add, list, ip);
            g.Call(GameFn::ds_list_add, g.Global(GameVar::SERVER_NAMES), name);
            g.Call(GameFn::ds_list_add, g.Self(GameVar::SERVER_TIMEOUT), 0);
        }
    }
    // Only this copy's own broadcast comes back with its token from one of
    // this machine's addresses; a datagram from anywhere else that carries
    // the same number says nothing about where this host is.
    if (Game_Equal(kind, g.Self(GameVar::SERVER_BC)) && Game_Truth(g.Global(GameVar::gServer)) &&
        g.Call(GameFn::network_is_own_address, ip).Truth())
        g.SetVar(kServer, GameVar::mLANIP, g.Call(GameFn::string, ip));
}
