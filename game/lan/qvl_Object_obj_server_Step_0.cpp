#include "game/lan/Lan_Protocol.h"

using namespace Lan;

namespace {

bool HasAddress(CGameCode& g, int32_t slot) { return Game_NotEqual(g.Self(GameVar::ip_array).Read(slot), 0); }

CValue Kind(CInstance* setup, const LinkNameRecord& kind) { return CValue(Of(setup, kind)); }

// One message to one client slot: header, kind, payload, datagram.  A slot
// the header writer has no buffer for gets nothing.
template <class Payload>
void SendTo(CGameCode& g, int32_t slot, bool reliable, const CValue& kind, Payload&& payload)
{
    // With the extra argument 1 the packet is reliable: the script files it for acknowledgement,
    // and the setup object's step resends it until it is acknowledged.
    const CValue buffer = reliable ? g.Script(qvl_Script_scr_setup_network_buffer, slot, 1)
                                   : g.Script(qvl_Script_scr_setup_network_buffer, slot);
    // -1 means no free pool buffer, no setup object or no server instance; the message is then
    // dropped for this slot, not queued.
    if (Game_Equal(buffer, -1)) return;
    g.Self(GameVar::send_buffer) = buffer;
    g.Call(GameFn::buffer_write, buffer, kU8, kind);
    payload(buffer);
    Send(g, buffer, CValue(g.Self(GameVar::ip_array).Read(slot)), CValue(g.Self(GameVar::port_array).Read(slot)),
         reliable);
}

// Lobby state message: player index, then a code byte that is 255 for no choice, the character
// number while browsing, or 100 plus it once locked (character 3 locked sends 103).
void SendLobbyState(CGameCode& g, CInstance* setup, int32_t slot, bool reliable, int32_t player, double code)
{
    SendTo(g, slot, reliable, Kind(setup, GameVar::PLAYER_LOBBY_STATE), [&](const CValue& buffer) {
        g.Call(GameFn::buffer_write, buffer, kU8, player);
        g.Call(GameFn::buffer_write, buffer, kU8, code);
    });
}

CValue PlayerState(CGameCode& g, int32_t player) { return CValue(g.Global(GameVar::a_players).Read(player)); }
double Character(CGameCode& g, int32_t player)
{
    return RValue_ToReal(&g.Global(GameVar::a_player_character_assignment).Read(player));
}

// Whether slot i's holder has not answered with its name for longer than
// `name_timeout` since it took the slot: a copy that asked to join and
// hears the host names itself within a second or two; a sender that never
// does is no copy playing here (or cannot hear the host at the address it
// sent from), and its slot goes to whoever asks next.
bool Unnamed(CGameCode& g, int32_t i, double delta)
{
    if (Game_Truth(g.Self(GameVar::named_array).Read(i))) return false;
    g.Self(GameVar::name_timeout_array).Write(i) += delta;
    return Game_Greater(g.Self(GameVar::name_timeout_array).Read(i), g.Self(GameVar::name_timeout));
}

// Keeps each client's link: a client silent for longer than `timeout_value`,
// or unnamed for longer than `name_timeout`, loses its slot; one sent
// nothing for `keep_alive_time` gets a keep-alive.  While the game's socket
// is flooded (it drops some of every sender's datagrams) no client's
// silence counts.
void Links(CGameCode& g, CInstance* setup, int32_t clients)
{
    const double delta = g.Builtin(GameVar::delta_time).Real();
    const double heard = Game_Truth(Of(setup, GameVar::socket_flooded)) ? 0 : delta;
    for (int32_t i = 0; i < clients; ++i) {
        if (!HasAddress(g, i)) continue;
        g.Self(GameVar::incoming_timeout_array).Write(i) += heard;
        g.Self(GameVar::outgoing_timeout_array).Write(i) += delta;
        if (Game_Greater(g.Self(GameVar::incoming_timeout_array).Read(i), g.Self(GameVar::timeout_value)) ||
            Unnamed(g, i, heard)) {
            g.Self(GameVar::ip_array).Write(i) = 0;
            g.Self(GameVar::client_id_array).Write(i) = 0;
        } else if (Game_Greater(g.Self(GameVar::outgoing_timeout_array).Read(i), g.Self(GameVar::keep_alive_time))) {
            SendTo(g, i, false, Kind(setup, GameVar::KEEP_ALIVE), [](const CValue&) {});
        }
    }
}

// The menu state; with the level select shown, first every player slot's
// locked-in character (0 to 3, whatever the client slots hold).
void RoomChange(CGameCode& g, CInstance* setup, int32_t clients)
{
    const CValue state = g.Global(GameVar::LEVEL_STATE);
    // NUM_PLAYERS falls back to 4 while the global is unset.
    const int32_t players = g.Global(GameVar::NUM_PLAYERS).IsSet() ? g.Global(GameVar::NUM_PLAYERS).Int() : 4;
    for (int32_t i = 0; i < clients; ++i) {
        if (!HasAddress(g, i)) continue;
        // In the level select each client first gets, reliably, every player's lock: 100 plus the
        // character when LOCKED, otherwise 255.
        if (Game_Equal(state, "SELECT")) {
            for (int32_t p = 0; p < players; ++p) {
                const bool locked = Game_Equal(PlayerState(g, p), "LOCKED");
                SendLobbyState(g, setup, i, true, p, locked ? 100 + Character(g, p) : 255);
            }
        }
        SendTo(g, i, true, Kind(setup, GameVar::SERVER_ROOM_CHANGE),
               [&](const CValue& buffer) { g.Call(GameFn::buffer_write, buffer, kString, state); });
    }
    // Cleared after the round, so one raised flag sends the room state once rather than every
    // step.
    g.Global(GameVar::gServerRoomChanged) = 0;
}

// The lobby's slots, or the level cursor's confirmation or move.
void StateChange(CGameCode& g, CInstance* setup, int32_t clients)
{
    const CValue state = g.Global(GameVar::LEVEL_STATE);
    const int32_t players = g.Global(GameVar::NUM_PLAYERS).IsSet() ? g.Global(GameVar::NUM_PLAYERS).Int() : 4;
    // In the lobby every player's code goes to every client unreliably; it is sent again whenever
    // gServerStateChanged is raised anew, as Lobby_Browse does.
    if (Game_Equal(state, "LOBBY")) {
        for (int32_t p = 0; p < players; ++p) {
            const CValue ps = PlayerState(g, p);
            double code = 255;
            // A player browsing character 5 sends 5, locked on it sends 105, and in any other
            // state sends 255.
            if (Game_Equal(ps, "BROWSE")) code = Character(g, p);
            if (Game_Equal(ps, "LOCKED")) code = 100 + Character(g, p);
            for (int32_t c = 0; c < clients; ++c)
                if (HasAddress(g, c)) SendLobbyState(g, setup, c, false, p, code);
        }
    } else if (Game_Equal(state, "SELECT") && g.Call(GameFn::instance_exists, GameObj::obj_selector).Truth()) {
        const CValue confirm = g.Var(GameObj::obj_selector, GameVar::server_confirm);
        const CValue move = g.Var(GameObj::obj_selector, GameVar::server_move);
        for (int32_t c = 0; c < clients; ++c) {
            if (!HasAddress(g, c)) continue;
            // A confirm wins over a move in the same step; the confirm is reliable with the pack
            // number as u16, a move unreliable with signed 16-bit coordinates.
            if (Game_Truth(confirm)) {
                const CValue pack = g.Var(GameObj::obj_selector, GameVar::target_pack_number);
                SendTo(g, c, true, Kind(setup, GameVar::SERVER_LEVEL_CONFIRM),
                       [&](const CValue& buffer) { g.Call(GameFn::buffer_write, buffer, kU16, pack); });
            } else if (Game_Truth(move)) {
                const CValue x = g.Var(GameObj::obj_selector, GameVar::server_select_x);
                const CValue y = g.Var(GameObj::obj_selector, GameVar::server_select_y);
                SendTo(g, c, false, Kind(setup, GameVar::SERVER_LEVEL_MOVE), [&](const CValue& buffer) {
                    g.Call(GameFn::buffer_write, buffer, kS16, x);
                    g.Call(GameFn::buffer_write, buffer, kS16, y);
                });
            }
        }
        // server_move is cleared after the round so one move is sent only once.
        g.SetVar(GameObj::obj_selector, GameVar::server_move, 0);
    }
    g.Global(GameVar::gServerStateChanged) = 0;
}

}  // namespace

// The host's step: client links, then the menu state and the lobby or
// level-select state when they changed.
void qvl_Object_obj_server_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup) return;
    const int32_t clients = g.Self(GameVar::MAX_CLIENTS).Int();
    // Links runs first, so a slot dropped for silence this step gets no room or state message.
    Links(g, setup, clients);
    if (Game_Truth(g.Global(GameVar::gServerRoomChanged))) RoomChange(g, setup, clients);
    if (Game_Truth(g.Global(GameVar::gServerStateChanged))) StateChange(g, setup, clients);
}
