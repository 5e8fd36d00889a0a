#pragma once
// What the LAN objects share: the anchor object's pool and constants, the
// packet header as it is read back, the acknowledgement state and the
// release of acknowledged reliable packets.
//
// Every game packet starts with the 14-byte header: u32 game tag (game_id +
// network_version), u16 client id, u16 sequence, u16 ack, u32 ack bits.
// Discovery datagrams carry 65534 where the client id would be.

#include <cstdint>
#include <string>

#include "game/support/Game.h"

namespace Lan {

constexpr int kNetworkSetup = GameObj::obj_network_setup, kServer = GameObj::obj_server, kClient = GameObj::obj_client;
constexpr int kU8 = 1, kU16 = 3, kS16 = 4, kU32 = 5, kBool = 10, kString = 11;
constexpr int kSeekStart = 0;
constexpr int kHeaderSize = 14;
constexpr double kDiscoveryMarker = 65534;
// A host writes its discovery datagrams (tag, marker, kind and, for its
// name, the text with its 0) into a fixed buffer of this size: no valid
// discovery datagram is longer.
constexpr int kDiscoveryBufferSize = 128;
constexpr int kDataEvent = 3;

// The first instance of an object, or null.
inline CInstance* First(CGameCode& g, int object)
{
    for (CInstance* instance : g.With(object)) return instance;
    return nullptr;
}

inline CCell Of(CInstance* instance, const LinkNameRecord& var) { return CGameCode::Slot(instance, var); }

// The game tag this copy writes and accepts.
inline double Tag(CGameCode& g, CInstance* setup)
{
    return g.Builtin(GameVar::game_id).Real() + Of(setup, GameVar::network_version).Real();
}

// Whether the game has a socket open (`mUDPSocket` holds an id, not -1 or
// nothing at all).
inline bool HasSocket(CGameCode& g)
{
    const CCell socket = g.Global(GameVar::mUDPSocket);
    return socket.IsSet() && Game_GreaterEqual(socket, 0);
}

// The key of a reliable packet in `ack_buffer_map`: "<client id>_<sequence>",
// each number as the built-in `string` writes it.
inline std::string Key(CGameCode& g, double clientId, double sequence)
{
    std::string key = g.Call(GameFn::string, clientId).Text();
    key += '_';
    key += g.Call(GameFn::string, sequence).Text();
    return key;
}

// Frees every pool buffer and forgets every pending reliable packet, so that
// nothing filed for one role's peer is resent to a later role's peer.
inline void EmptyPool(CGameCode& g)
{
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup) return;
    const int32_t count = Of(setup, GameVar::num_buffers).Int();
    for (int32_t i = 0; i < count; ++i) Of(setup, GameVar::buffer_ack_array).Write(i) = -1;
    g.Call(GameFn::ds_map_clear, Of(setup, GameVar::ack_buffer_map));
}

// Forgets every host the listener heard: a copy that joins or hosts has
// chosen, and the list would only stand between it and its own screens.
inline void ForgetServers(CGameCode& g, CInstance* setup)
{
    g.Call(GameFn::ds_list_clear, g.Global(GameVar::SERVER_LIST));
    g.Call(GameFn::ds_list_clear, g.Global(GameVar::SERVER_NAMES));
    if (setup) g.Call(GameFn::ds_list_clear, Of(setup, GameVar::SERVER_TIMEOUT));
}

// Sends what the header writer and the caller wrote into `buffer` to a peer;
// a reliable packet's length is kept for its resends (at the caller's
// `size_assign`, where the header writer filed it).
inline void Send(CGameCode& g, const CValue& buffer, const CValue& ip, const CValue& port, bool reliable)
{
    const CValue size = g.Call(GameFn::buffer_tell, buffer);
    g.Call(GameFn::network_send_udp, g.Global(GameVar::mUDPSocket), ip, port, buffer, size);
    if (!reliable) return;
    CInstance* setup = First(g, kNetworkSetup);
    if (setup) Of(setup, GameVar::buffer_size_array).Write(g.Self(GameVar::size_assign).Int()) = size;
}

// Whether the datagram holds `count` more bytes at the buffer's position.
// Every read of a peer's fixed-width fields asks first: a read past the end
// of a datagram is a script error, and a peer's datagram may stop anywhere.
inline bool Holds(CGameCode& g, const CValue& buffer, int32_t count)
{
    const int32_t size = g.Call(GameFn::buffer_get_size, buffer).Int();
    return size - g.Call(GameFn::buffer_tell, buffer).Int() >= count;
}

// Reads the string at the buffer's position when the datagram holds all of
// it, its text and the 0 that ends it; false when no 0 ends it inside the
// datagram.  A read that starts inside the datagram runs to its first 0 or
// to its end in one pass, and one that found no 0 ends past the datagram;
// at the datagram's end there is nothing to read.
inline bool ReadString(CGameCode& g, const CValue& buffer, CValue& text)
{
    const int32_t size = g.Call(GameFn::buffer_get_size, buffer).Int();
    if (g.Call(GameFn::buffer_tell, buffer).Int() >= size) return false;
    text = g.Call(GameFn::buffer_read, buffer, kString);
    return g.Call(GameFn::buffer_tell, buffer).Int() <= size;
}

// A received game packet's header (steps 1 to 5 of receiving).
struct Received {
    CValue ip, port, buffer;
    double id = 0, sequence = 0, ack = 0, bits = 0;
};

// Reads the event's datagram: false for anything that is not a data event,
// is shorter than a header, carries another game's tag or is a discovery
// datagram.
inline bool ReadHeader(CGameCode& g, CInstance* setup, Received& r)
{
    const CValue map = g.Builtin(GameVar::async_load);
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "type"), kDataEvent)) return false;
    r.ip = g.Call(GameFn::ds_map_find_value, map, "ip");
    r.port = g.Call(GameFn::ds_map_find_value, map, "port");
    r.buffer = g.Call(GameFn::ds_map_find_value, map, "buffer");
    if (g.Call(GameFn::buffer_get_size, r.buffer).Real() < kHeaderSize) return false;
    g.Call(GameFn::buffer_seek, r.buffer, kSeekStart, 0);
    if (!Game_Equal(g.Call(GameFn::buffer_read, r.buffer, kU32).Real(), Tag(g, setup))) return false;
    r.id = g.Call(GameFn::buffer_read, r.buffer, kU16).Real();
    if (Game_Equal(r.id, kDiscoveryMarker)) return false;
    r.sequence = g.Call(GameFn::buffer_read, r.buffer, kU16).Real();
    r.ack = g.Call(GameFn::buffer_read, r.buffer, kU16).Real();
    r.bits = g.Call(GameFn::buffer_read, r.buffer, kU32).Real();
    return true;
}

// Moves a peer's ack state by the recency test's difference d: 1 to 32
// shifts the bits and sets the bit of the old latest; a packet further ahead
// becomes the latest with no bits (every older number is out of reach), so
// the ack state never freezes behind a gap.
inline void UpdateAcks(CInstance* setup, CCell latest, CCell bits, double sequence, double d)
{
    if (Game_LessEqual(d, 0)) return;
    if (Game_Greater(d, 32)) {
        latest = sequence;
        bits = 0;
        return;
    }
    const int32_t shift = int32_t(d);
    const int64_t mask = int64_t(RValue_ToReal(&Of(setup, GameVar::ack_field_accessors).Read(shift - 1)));
    bits = double((int64_t(bits.Real()) >> shift) | mask);
    latest = sequence;
}

// Frees the pool buffers of the reliable packets the peer acknowledges: its
// ack and each number before it whose bit is set.
inline void ReleaseAcknowledged(CGameCode& g, CInstance* setup, double clientId, double ack, double bits)
{
    const CValue map = Of(setup, GameVar::ack_buffer_map);
    auto release = [&](double sequence) {
        const std::string key = Key(g, clientId, sequence);
        if (!g.Call(GameFn::ds_map_exists, map, key.c_str()).Truth()) return;
        const int32_t index = g.Call(GameFn::ds_map_find_value, map, key.c_str()).Int();
        Of(setup, GameVar::buffer_ack_array).Write(index) = -1;
        g.Call(GameFn::ds_map_delete, map, key.c_str());
    };
    release(ack);
    const int64_t field = int64_t(bits);
    for (int32_t j = 0; j < 32; ++j) {
        const int64_t mask = int64_t(RValue_ToReal(&Of(setup, GameVar::ack_field_accessors).Read(j)));
        if (field & mask) release(ack - (j + 1));
    }
}

}  // namespace Lan
