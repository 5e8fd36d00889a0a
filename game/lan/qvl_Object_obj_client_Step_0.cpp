#include "game/lan/Lan_KeptWords.h"
#include "game/lan/Lan_Protocol.h"
#include "game/menus/PauseMenu.h"

using namespace Lan;

namespace {

void KeepAlive(CGameCode& g, CInstance* setup)
{
    const CValue buffer = g.Script(qvl_Script_scr_setup_network_buffer, -1);
    if (Game_Equal(buffer, -1)) return;
    g.Call(GameFn::buffer_write, buffer, kU8, Of(setup, GameVar::KEEP_ALIVE));
    Send(g, buffer, g.Self(GameVar::serverIP), g.Self(GameVar::serverPort), false);
}

// On the way back to the main menu: every fade under way now leads there (a
// fade the copy started for the host's last word, such as into the victory
// room, included), and one starts when none is, as the pause menu's "Main
// Menu" starts it, everything the pause stopped woken first.  Kept up every
// step until the menu room, since the room being left may start fades of its
// own.
void LeaveForMenu(CGameCode& g)
{
    bool fading = false;
    for (CInstance* fade : g.With(GameObj::obj_fade_black)) {
        (void)fade;
        g.Self(GameVar::target) = GameRoom::MENU;
        fading = true;
    }
    if (fading) return;
    if (!Game_Equal(g.Global(GameVar::gPauseState), 0)) PauseMenu_WakeRoom(g);
    const CValue fade = g.Call(GameFn::instance_create, 0, 0, GameObj::obj_fade_black);
    g.SetVar(fade, GameVar::target, GameRoom::MENU);
}

// Nothing accepted from the host for longer than `timeout_value`: the host
// has left its match or its game has ended, and nothing more will come.  The
// link closes (socket, pending packets, and the join request, so that no new
// client is made for it) and the copy goes back to its main menu, which says
// why (`gHostLeft`).  Network play stays on until the menu room, so that the
// room being left keeps waiting for the host instead of playing on by
// itself.
void HostGone(CGameCode& g, CInstance* setup)
{
    if (HasSocket(g)) g.Call(GameFn::network_destroy, g.Global(GameVar::mUDPSocket));
    g.Global(GameVar::mUDPSocket) = -1;
    EmptyPool(g);
    Of(setup, GameVar::client_join) = 0;
    g.Self(GameVar::host_gone) = 1;
    g.Global(GameVar::gHostLeft) = 1;
    LeaveForMenu(g);
}

}  // namespace

// Once the client knows its id: a keep-alive in each step in which it
// accepted a packet (so the server hears the acknowledgement before it
// resends), and after each second without a send; a host silent for longer
// than the time-out is given up.  A client still joining (no packet yet)
// waits as long as it takes.  The host's words kept while the pause held
// the room apply in the first step after it.
void qvl_Object_obj_client_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Truth(g.Self(GameVar::host_gone))) {
        LeaveForMenu(g);
        return;
    }
    if (Game_Equal(g.Self(GameVar::client_id), 0)) return;
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup) return;
    LanClient_ApplyKept(g, setup);
    if (Game_Truth(g.Self(GameVar::accepted_this_step))) {
        g.Self(GameVar::accepted_this_step) = 0;
        KeepAlive(g, setup);
    }
    g.Self(GameVar::time_since_last_send) += g.Builtin(GameVar::delta_time);
    if (Game_Greater(g.Self(GameVar::time_since_last_send), Of(setup, GameVar::keep_alive_time))) {
        KeepAlive(g, setup);
        g.Self(GameVar::time_since_last_send) = 0;
    }
    g.Self(GameVar::time_since_last_receive) += g.Builtin(GameVar::delta_time);
    if (Game_Greater(g.Self(GameVar::time_since_last_receive), Of(setup, GameVar::timeout_value))) HostGone(g, setup);
}
