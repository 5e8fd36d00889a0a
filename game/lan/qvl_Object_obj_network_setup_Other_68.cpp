#include "game/lan/Lan_Protocol.h"

using namespace Lan;

// The discovery listener: a host's name broadcast adds the host to the
// server list or refreshes its timer; this copy's own token, heard while
// hosting, tells the server its LAN address.  Datagrams too short for the
// discovery fields or longer than a host ever sends (its discovery buffer's
// size) are ignored unread; a name is read in one pass over the bytes, and
// one whose terminating 0 is not inside the datagram (none at all when the
// datagram ends at its kind) is ignored.
void qvl_Object_obj_network_setup_Other_68(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int32_t kKindEnd = 7;
    const CValue map = g.Builtin(GameVar::async_load);
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "id"), g.Global(GameVar::mUDPSocket))) return;
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "type"), kDataEvent)) return;
    const CValue ip = g.Call(GameFn::ds_map_find_value, map, "ip");
    const CValue buffer = g.Call(GameFn::ds_map_find_value, map, "buffer");
    const int32_t size = g.Call(GameFn::buffer_get_size, buffer).Int();
    if (size < kKindEnd || size > kDiscoveryBufferSize) return;
    g.Call(GameFn::buffer_seek, buffer, kSeekStart, 0);
    if (!Game_Equal(g.Call(GameFn::buffer_read, buffer, kU32).Real(), Tag(g, self))) return;
    if (!Game_Equal(g.Call(GameFn::buffer_read, buffer, kU16), kDiscoveryMarker)) return;
    const CValue kind = g.Call(GameFn::buffer_read, buffer, kU8);
    if (Game_Equal(kind, g.Self(GameVar::SEND_NAME))) {
        CValue name;
        if (!ReadString(g, buffer, name)) return;
        const CValue list = g.Global(GameVar::SERVER_LIST);
        const int32_t at = g.Call(GameFn::ds_list_find_index, list, ip).Int();
        if (at < 0) {
            g.Call(GameFn::ds_list_add, list, ip);
            g.Call(GameFn::ds_list_add, g.Global(GameVar::SERVER_NAMES), name);
            g.Call(GameFn::ds_list_add, g.Self(GameVar::SERVER_TIMEOUT), 0);
        } else {
            g.Call(GameFn::ds_list_replace, g.Self(GameVar::SERVER_TIMEOUT), at, 0);
        }
    }
    if (Game_Equal(kind, g.Self(GameVar::SERVER_BC)) && Game_Truth(g.Global(GameVar::gServer)))
        g.SetVar(kServer, GameVar::mLANIP, g.Call(GameFn::string, ip));
}
