#include "game/arena/Arena_Follow.h"
#include "game/lan/Lan_KeptWords.h"
#include "game/lan/Lan_Protocol.h"
#include "game/menus/PauseMenu.h"

using namespace Lan;

namespace {

CValue Read(CGameCode& g, const CValue& buffer, int type) { return g.Call(GameFn::buffer_read, buffer, type); }

// The copy follows its host out of the room it is in: a pause its player
// left open ends there (the host's match did not wait for it), and what the
// pause stopped is woken first, so that the persistent instances among it
// go on to the next room, and takes the host's words it missed, in order.
void FollowHost(CGameCode& g)
{
    if (!PauseMenu_Holds(g)) return;
    PauseMenu_WakeRoom(g);
    g.Global(GameVar::gPauseState) = 0;
    if (CInstance* setup = First(g, kNetworkSetup)) LanClient_ApplyKept(g, setup);
}

void FadeTo(CGameCode& g, int room)
{
    const CValue fade = g.Call(GameFn::instance_create, 0, 0, GameObj::obj_fade_black);
    g.SetVar(fade, GameVar::target, room);
}

// A lobby slot: 255 open, 0 to 9 browsing that character, 100 to 109 locked
// in with it; a slot beyond the four or another code is not the host's and
// is ignored.
void LobbyState(CGameCode& g, const CValue& buffer)
{
    if (!Holds(g, buffer, 2)) return;
    const int32_t slot = Read(g, buffer, kU8).Int();
    const int32_t code = Read(g, buffer, kU8).Int();
    const bool known = code == 255 || (code >= 0 && code <= 9) || (code >= 100 && code <= 109);
    if (slot > 3 || !known) return;
    if (Game_Equal(g.Global(GameVar::LEVEL_STATE), "MAIN")) g.SetVar(GameObj::obj_start, GameVar::go_to_lobby, 1);
    if (code == 255) {
        g.Global(GameVar::a_players).Write(slot) = "JOIN";
        return;
    }
    g.Global(GameVar::a_players).Write(slot) = code >= 100 ? "LOCKED" : "BROWSE";
    g.Global(GameVar::a_player_types).Write(slot) = 1;
    g.Global(GameVar::a_player_controller_assignment).Write(slot) = -9;
    g.Global(GameVar::a_player_character_assignment).Write(slot) = code >= 100 ? code - 100 : code;
}

// The host's menu state.  In the menu room: the lobby's start press when the
// host moved on to the level select, the level select's return when the host
// went back to the lobby.  In the arena: "TALLY" when a player confirmed the
// host's winner banner, which the controller keeps for this copy's banner
// (it may not be up yet), so that the tallies open together, or keeps for
// when the pause wakes the controller; any other state when the host's
// match is over, so the room wakes from a pause, the words kept meanwhile
// apply, the round's tally (up by now, Tally_Settle.h) settles the winner
// and, unless that already started a fade, the client fades to the victory
// room.
// In the victory room: the host went back to its lobby (or main screen), and
// so does the client.
void RoomChange(CGameCode& g, const CValue& buffer)
{
    CValue state;
    if (!ReadString(g, buffer, state)) return;
    const CValue room = g.Builtin(GameVar::room);
    if (Game_Equal(room, GameRoom::GAME) && Game_Equal(state, "TALLY")) {
        if (PauseMenu_Holds(g))
            LanClient_Keep(g, buffer);
        else
            g.SetVar(GameObj::CONTROLLER, GameVar::server_tally, 1);
        return;
    }
    if (Game_Equal(room, GameRoom::GAME)) {
        FollowHost(g);
        const double fades = g.Call(GameFn::instance_number, GameObj::obj_fade_black).Real();
        Tally::SettleMatch(g);
        if (!Game_Greater(g.Call(GameFn::instance_number, GameObj::obj_fade_black), fades)) FadeTo(g, GameRoom::WIN);
        return;
    }
    if (Game_Equal(room, GameRoom::WIN)) {
        if ((Game_Equal(state, "LOBBY") || Game_Equal(state, "MAIN")) &&
            !g.Call(GameFn::instance_exists, GameObj::obj_fade_black).Truth())
            FadeTo(g, GameRoom::MENU);
        return;
    }
    const CValue local = g.Global(GameVar::LEVEL_STATE);
    if (Game_Equal(state, "SELECT") && Game_Equal(local, "LOBBY")) {
        if (!g.Call(GameFn::instance_exists, GameObj::obj_start_lobby).Truth())
            g.Call(GameFn::instance_create, g.Builtin(GameVar::view_wview, 0).Real() / 2, 0, GameObj::obj_start_lobby);
        g.SetVar(GameObj::obj_start_lobby, GameVar::didPress, 1);
    } else if (Game_Equal(state, "LOBBY") && Game_Equal(local, "SELECT")) {
        g.SetVar(GameObj::MENU_SELECT_CONTROL, GameVar::returnToLobby, 1);
    }
}

void Kill(CGameCode& g, const CValue& buffer)
{
    if (!Holds(g, buffer, 2)) return;
    const int32_t cause = Read(g, buffer, kU8).Int();
    const CValue killed = Read(g, buffer, kU8);
    int death = 0;
    bool killer = false;
    if (cause == 0 || cause == 1) {
        death = 3 + cause;
        killer = true;
    } else if (cause == 2) {
        death = 5;
    }
    if (killer && !Holds(g, buffer, 1)) return;
    g.Self(GameVar::killedID) = killed;
    g.Self(GameVar::killerID) = killer ? Read(g, buffer, kU8) : CValue(-1);
    const CValue victim(g.Self(GameVar::killedID)), by(g.Self(GameVar::killerID));
    for (CInstance* character : g.With(GameObj::obj_char)) {
        (void)character;
        if (!Game_Equal(g.Self(GameVar::actual_id), victim)) continue;
        g.Self(GameVar::externalEvent) = death;
        g.Self(GameVar::otherActualID) = by;
        g.Call(GameFn::event_user, 2);
    }
}

// A bullet's owner: every bullet of player `slot` goes.
void RemoveBullets(CGameCode& g, const CValue& slot)
{
    for (CInstance* bullet : g.With(GameObj::obj_bullet)) {
        (void)bullet;
        if (Game_Equal(g.Self(GameVar::actual_id), slot)) g.Call(GameFn::instance_destroy);
    }
}

// A character's regular update.  The character is put where the server's
// is: at rest, on its node, still; travelling, on the server's spot, moving
// along the update's direction alone, so that its own motion takes it to
// the next node as the server's does.  A character that can shoot again has
// no bullet in flight on the server (it caught it), so it has none here.  A
// falling character is left to its fall.
void Update(CGameCode& g, const CValue& buffer)
{
    constexpr int32_t kFields = 10;  // u8, u16, u16, bool, u8, u16, bool
    if (!Holds(g, buffer, kFields)) return;
    g.Self(GameVar::_actual_id) = Read(g, buffer, kU8);
    g.Self(GameVar::_x) = Read(g, buffer, kU16);
    g.Self(GameVar::_y) = Read(g, buffer, kU16);
    g.Self(GameVar::_is_travelling) = Read(g, buffer, kBool);
    g.Self(GameVar::_dir) = Read(g, buffer, kU8);
    g.Self(GameVar::_speed) = Read(g, buffer, kU16);
    g.Self(GameVar::_can_shoot) = Read(g, buffer, kBool);
    const CValue id(g.Self(GameVar::_actual_id)), x(g.Self(GameVar::_x)), y(g.Self(GameVar::_y));
    const CValue travelling(g.Self(GameVar::_is_travelling)), canShoot(g.Self(GameVar::_can_shoot));
    const int32_t dir = g.Self(GameVar::_dir).Int();
    const double speed = g.Self(GameVar::_speed).Real();
    if (canShoot.Truth()) RemoveBullets(g, id);
    for (CInstance* character : g.With(GameObj::obj_char)) {
        (void)character;
        if (!Game_Equal(g.Self(GameVar::actual_id), id)) continue;
        g.Self(GameVar::lerp_to_x) = x.Real() + g.Global(GameVar::ZeroPosX).Real();
        g.Self(GameVar::lerp_to_y) = y.Real() + g.Global(GameVar::ZeroPosY).Real();
        g.Self(GameVar::is_travelling) = travelling;
        g.Self(GameVar::can_shoot) = canShoot;
        if (g.Self(GameVar::is_falling).Truth()) continue;
        g.SetBuiltin(GameVar::x, g.Self(GameVar::lerp_to_x));
        g.SetBuiltin(GameVar::y, g.Self(GameVar::lerp_to_y));
        g.SetBuiltin(GameVar::speed, 0);
        if (!g.Self(GameVar::is_travelling).Truth()) {
            g.Self(GameVar::target_x) = g.Self(GameVar::lerp_to_x);
            g.Self(GameVar::target_y) = g.Self(GameVar::lerp_to_y);
            continue;
        }
        if (dir == 0) g.SetBuiltin(GameVar::hspeed, speed);
        if (dir == 1) g.SetBuiltin(GameVar::vspeed, -speed);
        if (dir == 2) g.SetBuiltin(GameVar::hspeed, -speed);
        if (dir == 3) g.SetBuiltin(GameVar::vspeed, speed);
    }
}

// A shot on the server: u8 player, u16 x and y of the bullet's start (less
// the grid origin), u8 direction / 90.  The player's character fires it here
// as the server's did (the bullet, from that spot, the squash and recoil,
// the muzzle flash); a bullet of the player's still flying here goes first.
// The character takes the spot along the shot's line only: across the line
// the spot is the lane the shot starts on, for a shot fired across a step
// the lane of the cell being entered, ahead of the shooter; there the
// character follows its updates.
void Shot(CGameCode& g, const CValue& buffer)
{
    constexpr int32_t kFields = 6;  // u8, u16, u16, u8
    if (!Holds(g, buffer, kFields)) return;
    const CValue id = Read(g, buffer, kU8);
    const double dx = Read(g, buffer, kU16).Real();
    const double dy = Read(g, buffer, kU16).Real();
    const int32_t dir = Read(g, buffer, kU8).Int();
    if (dir < 0 || dir > 3) return;
    struct Recoil {
        double xscale, yscale, dx, dy;
    };
    static constexpr Recoil kRecoil[4] = {
        {1.25, 0.75, -12, 0}, {0.75, 1.25, 0, 12}, {1.25, 0.75, 12, 0}, {0.75, 1.25, 0, -12}};
    RemoveBullets(g, id);
    for (CInstance* character : g.With(GameObj::obj_char)) {
        (void)character;
        if (!Game_Equal(g.Self(GameVar::actual_id), id) || g.Self(GameVar::is_falling).Truth()) continue;
        // The grid origin is the arena's, read only where a character
        // stands on its grid: a shot heard elsewhere (the lobby, where the
        // origin is not yet set) moves nothing.
        const double x = dx + g.Global(GameVar::ZeroPosX).Real(), y = dy + g.Global(GameVar::ZeroPosY).Real();
        g.SetBuiltin(dir % 2 == 0 ? GameVar::x : GameVar::y, dir % 2 == 0 ? x : y);
        g.Self(GameVar::cannon_direction) = 90 * dir;
        const Recoil& r = kRecoil[dir];
        g.Script(qvl_Script_scr_shootsteps, 90 * dir, r.xscale, r.yscale, r.dx, r.dy);
        g.SetBuiltinOf(Game_Target(g.Self(GameVar::myBullet)), GameVar::x, x);
        g.SetBuiltinOf(Game_Target(g.Self(GameVar::myBullet)), GameVar::y, y);
    }
}

// Whether the datagram comes from the host this copy asked to join: the
// address and port its join request went to.  Before the host's first
// answer as after it, nothing from anywhere else counts (whatever id it
// carries), and no packet moves the host to another address.
bool FromHost(CGameCode& g, const Received& r)
{
    return Game_Equal(g.Self(GameVar::serverIP), r.ip) && Game_Equal(g.Self(GameVar::serverPort), r.port);
}

}  // namespace

// Only a datagram from the address and port the join went to is the
// server's (FromHost); anything else is ignored first of all.
// A packet from the server: the first one gives the client its id (and is
// answered with the name "CLIENT"); later ones count only with that id and
// when recent.  Each accepted packet moves the acknowledgements and is
// acknowledged in this step's client step; a repeat of the packet last
// applied is not applied again.  The first packet also acknowledges what
// was sent before the id was known.  A client that has given its host up
// takes nothing more.  While the pause holds the room, the words that need
// what it stopped are kept for when it wakes (Lan_KeptWords.h).
void qvl_Object_obj_client_Other_68(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup || Game_Truth(g.Self(GameVar::host_gone))) return;
    Received r;
    if (!ReadHeader(g, setup, r) || !FromHost(g, r)) return;
    bool first = false;
    if (Game_Equal(g.Self(GameVar::client_id), 0)) {
        g.Self(GameVar::client_id) = r.id;
        g.Self(GameVar::ack) = r.sequence;
        first = true;
        const CValue buffer = g.Script(qvl_Script_scr_setup_network_buffer, -1, 1);
        if (!Game_Equal(buffer, -1)) {
            g.Call(GameFn::buffer_write, buffer, kU8, Of(setup, GameVar::SEND_NAME));
            g.Call(GameFn::buffer_write, buffer, kString, "CLIENT");
            Send(g, buffer, g.Self(GameVar::serverIP), g.Self(GameVar::serverPort), true);
        }
    }
    if (!Game_Equal(g.Self(GameVar::client_id), r.id)) return;
    g.Self(GameVar::new_seq_diff) = -1;
    if (!g.Script(qvl_Script_scr_is_packet_recent, g.Self(GameVar::ack), r.sequence).Truth()) return;
    const double d = g.Self(GameVar::new_seq_diff).Real();
    UpdateAcks(setup, g.Self(GameVar::ack), g.Self(GameVar::ack_field), r.sequence, d);
    ReleaseAcknowledged(g, setup, g.Self(GameVar::client_id).Real(), r.ack, r.bits);
    // What was sent before the id was known (the join request) was filed
    // under id 0: the server's acknowledgement covers it as well.
    if (first) ReleaseAcknowledged(g, setup, 0, r.ack, r.bits);
    g.Self(GameVar::time_since_last_receive) = 0;
    g.Self(GameVar::accepted_this_step) = 1;
    if (Game_Equal(d, 0) && !first) return;
    if (PauseMenu_Holds(g) && LanClient_NeedsRoom(g, setup, r.buffer)) {
        LanClient_Keep(g, r.buffer);
        return;
    }
    LanClient_ApplyKept(g, setup);
    LanClient_Act(g, setup, r);
}

// The host's word, the datagram at its kind.
void LanClient_Act(CGameCode& g, CInstance* setup, const Received& r)
{
    // The message: each reader below checks that the datagram holds its
    // kind's fields before it reads them; a datagram too short for them (or
    // with no kind at all) has done its header's work and carries nothing
    // more.
    if (!Holds(g, r.buffer, 1)) return;
    const CValue kind = Read(g, r.buffer, kU8);
    auto is = [&](const LinkNameRecord& name) { return Game_Equal(kind, Of(setup, name)); };
    if (is(GameVar::PLAYER_LOBBY_STATE)) {
        LobbyState(g, r.buffer);
    } else if (is(GameVar::SERVER_ROOM_CHANGE)) {
        RoomChange(g, r.buffer);
    } else if (is(GameVar::SERVER_LEVEL_MOVE)) {
        if (!g.Call(GameFn::instance_exists, GameObj::obj_selector).Truth() || !Holds(g, r.buffer, 4)) return;
        const CValue x = Read(g, r.buffer, kS16), y = Read(g, r.buffer, kS16);
        g.SetVar(GameObj::obj_selector, GameVar::server_move, 1);
        g.SetVar(GameObj::obj_selector, GameVar::server_select_x, x);
        g.SetVar(GameObj::obj_selector, GameVar::server_select_y, y);
    } else if (is(GameVar::SERVER_LEVEL_CONFIRM)) {
        if (!g.Call(GameFn::instance_exists, GameObj::obj_selector).Truth() || !Holds(g, r.buffer, 1)) return;
        const CValue pack = Read(g, r.buffer, kU8);
        g.SetVar(GameObj::obj_selector, GameVar::server_confirm, 1);
        g.SetVar(GameObj::obj_selector, GameVar::target_pack_number, pack);
    } else if (is(GameVar::NEXT_STAGE)) {
        if (!Holds(g, r.buffer, 1)) return;
        const CValue stage = Read(g, r.buffer, kU8);
        // A stage the loaded world has not is no stage the host chose: the
        // arena would be built from nothing.
        if (!Game_Less(stage, g.Call(GameFn::array_length_1d, g.Global(GameVar::level_list)))) return;
        g.SetVar(GameObj::CONTROLLER, GameVar::previous_level, g.Global(GameVar::level_index));
        g.Global(GameVar::level_index) = stage;
        FollowHost(g);
        Arena_FollowNextRound(g, stage);
        g.Call(GameFn::room_restart);
    } else if (is(GameVar::PLAYER_KILL)) {
        Kill(g, r.buffer);
    } else if (is(GameVar::PLAYER_UPDATE)) {
        Update(g, r.buffer);
    } else if (is(GameVar::BULLET_UPDATE)) {
        Shot(g, r.buffer);
    }
}
