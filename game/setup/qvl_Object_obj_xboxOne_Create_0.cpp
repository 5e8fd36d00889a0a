#include "game/support/Game.h"

// The console account object: matchmaking names, the connectivity check, the
// account panel's place, the session globals and the host account (the
// account that started the game, unless it is a guest).
void qvl_Object_obj_xboxOne_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(2);
    g.Self(GameVar::match_visibility) = 0;
    g.Self(GameVar::match_session_template_name) = "MatchSession";
    g.Self(GameVar::match_session_hopper_name) = "MatchHopper";
    g.Self(GameVar::match_sda_template_name) = "PeerServerTraffic";
    g.Self(GameVar::http) = -1;
    g.Self(GameVar::missCount) = 0;
    // The web host whose "/small.txt" the connectivity check fetches; any
    // reachable small file with a body serves (a test points it elsewhere).
    g.Self(GameVar::networkHost) = "http://www.corvane-game.net";

    g.Self(GameVar::service_config) = "5d3a6f21-8c4e-4b7a-9f02-6e1c3b8d4a70";
    g.Call(GameFn::xboxone_set_service_configuration_id, g.Self(GameVar::service_config));

    g.Line(10);
    g.Self(GameVar::title_id) = 1846023517.0;
    g.Self(GameVar::server_port) = 31313;
    g.Self(GameVar::client_port) = 32323;
    g.Self(GameVar::fade_in_alpha) = 0;
    g.Self(GameVar::networkPing) = 120;
    g.Self(GameVar::networkTimer) = g.Self(GameVar::networkPing);
    g.Global(GameVar::networkWarn) = 0;
    g.Global(GameVar::networkWarned) = 0;
    g.Self(GameVar::multiplayer_state) = 0;
    g.Global(GameVar::gRumbleStrength) = 0.5;

    g.Line(20);
    g.Self(GameVar::account_header_pos_x) = g.Call(GameFn::display_get_width).Real() - 350;
    g.Self(GameVar::account_header_pos_y) = 120;
    g.Self(GameVar::profile_v_space) = 75;
    g.Self(GameVar::button_pos_x) = g.Self(GameVar::account_header_pos_x).Real() + 50;
    g.Self(GameVar::account_picker_event_id) = -1;

    g.Line(26);
    g.Global(GameVar::gSessionGUID) = g.Call(GameFn::xboxone_generate_player_session_id);
    g.Global(GameVar::gGameplayMode) = 5;
    g.Global(GameVar::gDifficulty) = 0;
    g.Self(GameVar::host_signed_out) = 0;

    const CValue none = g.Builtin(GameVar::pointer_null);
    g.Global(GameVar::gHostAccount) = g.Call(GameFn::xboxone_get_activating_user);
    if (Game_Truth(g.Call(GameFn::xboxone_user_is_guest, g.Global(GameVar::gHostAccount))))
        g.Global(GameVar::gHostAccount) = none;

    g.Line(34);
    g.Global(GameVar::account_pics) = g.Call(GameFn::ds_map_create);
    g.Self(GameVar::pictures).Write(7) = -1;
    for (int32_t i = 7; i >= 0; --i) {
        g.Global(GameVar::controller_accounts).Write(i) = none;
        if (i < 4) g.Global(GameVar::a_player_accounts).Write(i) = none;
    }

    g.Self(GameVar::active_session) = 0;
    g.Self(GameVar::active_session_owner) = 0;
    g.Self(GameVar::active_session_owner_name) = "";
}
