#include "game/support/Game.h"

#include <cmath>
#include <string>

namespace {

constexpr int kEnter = 13, kStart = 32778;

// The console: at the press, each signed-in player's session starts and the
// statistics the menus show are requested (the host's world unlocks too).
void StartSessions(CGameCode& g)
{
    const CValue none = g.Builtin(GameVar::pointer_null);
    const CValue config = g.Var(GameObj::obj_xboxOne, GameVar::service_config);
    for (int32_t i = 0; i < 4; ++i) {
        const CValue account(g.Global(GameVar::a_player_accounts).Read(i));
        if (Game_Equal(account, none) || g.Call(GameFn::xboxone_user_is_guest, account).Truth()) continue;
        if (Game_Equal(g.Global(GameVar::a_player_types).Read(i), 0)) {
            g.Call(GameFn::xboxone_fire_event, "PlayerSessionStart", g.Call(GameFn::xboxone_user_id_for_user, account),
                   g.Global(GameVar::gSessionGUID), "0", g.Global(GameVar::gGameplayMode),
                   g.Global(GameVar::gDifficulty));
            g.Call(GameFn::xboxone_set_rich_presence, account, 1, "Menus");
        }
        auto stat = [](const char* prefix, int n) { return CValue((prefix + std::to_string(n)).c_str()); };
        if (Game_Equal(account, g.Global(GameVar::gHostAccount))) {
            const char* u = "Unlocked.WorldID.";
            g.Call(GameFn::xboxone_get_stats_for_user, account, config, stat(u, 2), stat(u, 3), stat(u, 4),
                   stat(u, 5), stat(u, 6), stat(u, 7), stat(u, 8), stat(u, 9));
            g.Global(GameVar::gUseLocalData) = 0;
        }
        for (const char* p : {"TimesPlayed.World.", "TotalKills.World."})
            g.Call(GameFn::xboxone_get_stats_for_user, account, config, stat(p, 0), stat(p, 1), stat(p, 2),
                   stat(p, 3), stat(p, 4), stat(p, 5), stat(p, 6), stat(p, 7), stat(p, 8), stat(p, 9));
    }
    g.Global(GameVar::gSessionStarted) = 1;
}

// The end of the pause: the menu camera goes down to world select, and the
// LAN server is told the lobby's state changed.
void HandOver(CGameCode& g)
{
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_39, 10, false, 0.6);
    g.SetBuiltinOf(GameObj::obj_camera_target, GameVar::y, 2.5 * g.Builtin(GameVar::view_hport, 0).Real());
    g.Global(GameVar::LEVEL_STATE) = "SELECT";
    g.Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    g.Global(GameVar::gServerRoomChanged) = 1;
    g.Self(GameVar::didPress) = 0;
    if (Game_Less(g.Global(GameVar::gHostActualID), 0)) g.Global(GameVar::gUseLocalData) = 1;
}

}  // namespace

// The prompt's step: after a press it counts out the pause (making the
// console's requests at its start) and then hands the lobby over to world
// select; before it, the text bobs.  START on any pad or Enter presses it,
// except on a LAN client, which follows the server.
void qvl_Object_obj_start_lobby_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Truth(g.Self(GameVar::didPress)) && !Game_Equal(g.Global(GameVar::LEVEL_STATE), "SELECT")) {
        g.Self(GameVar::load_time) += 1;
        if (Game_Truth(g.Self(GameVar::triggerLoad))) {
            g.Self(GameVar::triggerLoad) = 0;
            if (Game_Truth(g.Global(GameVar::gConsole)) && Game_Equal(g.Builtin(GameVar::os_type), 15))
                StartSessions(g);
        }
        if (Game_Greater(g.Self(GameVar::load_time), g.Self(GameVar::total_pause_time))) HandOver(g);
    }
    if (!Game_Truth(g.Self(GameVar::didPress))) {
        g.Self(GameVar::t) += g.Self(GameVar::increment);
        g.Self(GameVar::shifty) = g.Self(GameVar::amplitude).Real() * std::sin(g.Self(GameVar::t).Real());
        g.Self(GameVar::yy) += g.Builtin(GameVar::vspeed);
        g.Self(GameVar::yyy) = g.Self(GameVar::yy).Real() + g.Self(GameVar::shifty).Real();
    }
    if (Game_Truth(g.Global(GameVar::gNetworked)) && g.Global(GameVar::gServer).Int() < 1) return;
    if (!g.Script(qvl_Script_scr_checkAllControllers, kStart).Truth() &&
        !g.Call(GameFn::keyboard_check_pressed, kEnter).Truth())
        return;
    if (!Game_Truth(g.Global(GameVar::gConsole)) || Game_Truth(g.Self(GameVar::warned))) {
        g.Self(GameVar::didPress) = 1;
    } else if (Game_NotEqual(g.Global(GameVar::gHostAccount), g.Builtin(GameVar::pointer_null))) {
        g.Self(GameVar::didPress) = 1;
    } else {
        g.Self(GameVar::warned) = 1;
        g.Call(GameFn::instance_create, 0, 0, GameObj::obj_warning_account);
    }
}
