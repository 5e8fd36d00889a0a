#pragma once
// The lobby's slots across a visit of the menu room.

#include "game/support/Game.h"

// The slots of a LAN host's players (network players) stay in the lobby
// only while the copy comes back to it with that host, from the victory
// room.  Any other way into the menu room (the host gone, the copy's own
// "Main Menu" out of the match) leaves them behind: each is open again, with
// no device, as the lobby leaves an open slot, so that no box comes back
// locked with the old host's player and the lobby of the next host joined
// starts empty.
inline void Lobby_DropHostsPlayers(CGameCode& g)
{
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (!Game_Equal(g.Global(GameVar::a_player_types).Read(slot), 1)) continue;
        g.Global(GameVar::a_players).Write(slot) = "JOIN";
        g.Global(GameVar::a_player_types).Write(slot) = 3;
        g.Global(GameVar::a_player_controller_assignment).Write(slot) = -9;
    }
}
