/*
 * Turns asynchronous matchmaking answers into session state. An invitation stores its host. A
 * session event without error branches on its status string: a created session opens a loopback
 * server and client, and the host is then made owner and joinable; found results take the first
 * session; departures or owner changes leave the session.
 */
#include "game/support/Game.h"

namespace {

constexpr int kSessionEvent = 3002;
constexpr int kInvitation = 4001;

}  // namespace

// Console matchmaking results (session events) and invitations.  A session
// event that reports an error is ignored, whatever its status.
void qvl_Object_obj_xboxOne_Other_70(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue map = g.Builtin(GameVar::async_load);
    const CValue id = g.Call(GameFn::ds_map_find_value, map, "id");
    // Invitations are handled before the session check and need no error or status field.
    if (Game_Equal(id, kInvitation)) {
        g.Self(GameVar::received_invite_host) = g.Call(GameFn::ds_map_find_value, map, "invitation_host");
        return;
    }
    if (!Game_Equal(id, kSessionEvent)) return;

    g.Line(10);
    const CValue status = g.Call(GameFn::ds_map_find_value, map, "status");
    if (!Game_Equal(g.Call(GameFn::ds_map_find_value, map, "error"), 0)) return;
    // A status that is not a string could match no branch, so it is dropped before the
    // comparisons.
    if (!status.IsString()) return;
    const CValue host(g.Global(GameVar::gHostAccount));

    if (Game_Equal(status, "session_created")) {
        g.Line(16);
        g.Self(GameVar::active_session) = g.Call(GameFn::ds_map_find_value, map, "sessionid");
        g.Global(GameVar::server_socket) = g.Call(GameFn::network_create_server, 1, g.Self(GameVar::server_port), 16);
        g.Global(GameVar::client_socket) = g.Call(GameFn::network_create_socket_ext, 0, g.Self(GameVar::client_port));
        // If the loopback connect fails, the session id and both sockets stay set, but the host is
        // not made owner, joinable or added to chat.
        if (Game_Less(g.Call(GameFn::network_connect, g.Global(GameVar::client_socket), "127.0.0.1",
                             g.Self(GameVar::server_port)),
                      0))
            return;
        g.Self(GameVar::active_session_owner) = host;
        g.Self(GameVar::active_session_owner_name) = g.Call(GameFn::xboxone_gamedisplayname_for_user, host);
        g.Call(GameFn::xboxone_matchmaking_set_joinable_session, host, g.Self(GameVar::active_session));
        g.Call(GameFn::xboxone_chat_add_user_to_channel, host, 1);
    } else if (Game_Equal(status, "session_find_results")) {
        g.Line(30);
        // With no results, multiplayer_state goes back to 2, the value user event 0 sets after
        // starting matchmaking.
        if (!Game_Greater(g.Call(GameFn::ds_map_find_value, map, "num_results"), 0)) {
            g.Self(GameVar::multiplayer_state) = 2;
            return;
        }
        g.Self(GameVar::active_session) = g.Call(GameFn::ds_map_find_value, map, "sessionId0");
        const CValue owner = g.Call(GameFn::ds_map_find_value, map, "sessionOwner0");
        g.Self(GameVar::active_session_owner) = owner;
        g.Self(GameVar::active_session_owner_name) = g.Call(GameFn::xboxone_gamedisplayname_for_user, owner);
        // When the found session's owner is the host itself, the game counts as a networked server
        // instead of joining the chat channel.
        if (!Game_Equal(owner, host)) {
            g.Call(GameFn::xboxone_chat_add_user_to_channel, host, 1);
        } else {
            g.Global(GameVar::gNetworked) = 1;
            g.Global(GameVar::gServer) = 1;
        }
    } else if (Game_Equal(status, "session_player_left")) {
        // Only a client leaves when a player leaves; the server keeps its session.
        if (!Game_Truth(g.Global(GameVar::gServer)))
            g.Call(GameFn::xboxone_matchmaking_session_leave, g.Self(GameVar::active_session));
    } else if (Game_Equal(status, "session_owner_changed")) {
        g.Call(GameFn::xboxone_matchmaking_session_leave, g.Self(GameVar::active_session));
    }
}
