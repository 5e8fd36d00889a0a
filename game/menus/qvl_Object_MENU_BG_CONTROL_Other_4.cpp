#include "game/lobby/Lobby_Slots.h"
#include "game/support/Game.h"

namespace {

// A join box of a player who was locked in before a match comes back locked,
// on its controller (row 1's keys for controller -1).
void RestoreLockedBox(CGameCode& g, const CValue& box, int32_t slot)
{
    g.SetVar(box, GameVar::select_state, 2);
    g.SetVar(box, GameVar::myLockedState, 2);
    g.SetVar(box, GameVar::airlock_y_goal, g.Var(box, GameVar::airlock_y_max));
    g.SetVar(box, GameVar::controller_index, g.Global(GameVar::a_player_controller_assignment).Read(slot));
    if (Game_Equal(g.Var(box, GameVar::controller_index), -1)) {
        const CCell controls = g.Global(GameVar::a_player_controls);
        g.SetVar(box, GameVar::vk_join, controls.Read(1, 1));
        g.SetVar(box, GameVar::vk_leave, controls.Read(1, 3));
        g.SetVar(box, GameVar::vk_sleft, controls.Read(1, 2));
        g.SetVar(box, GameVar::vk_sright, controls.Read(1, 0));
    }
    g.Global(GameVar::gPlayerCount) += 1;
}

}  // namespace

// Sets the menu room up for a visit: the main screen, the lobby's join boxes
// (restoring the players locked in before a match; a LAN host's players only
// on the way back from the victory room with that host), camera, tower and title
// pieces, the account tables, the background track, and the music's start;
// then the entry from the intro (a shake and the stinger, the music later) or
// from a match (straight to the lobby outside demo mode), and the pop-up of a
// joined copy whose host has gone.
void qvl_Object_MENU_BG_CONTROL_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::bullet_timer) = 32;
    g.Self(GameVar::bullet_timer_max) = 120;
    g.Global(GameVar::gPlayerCount) = 0;
    g.Global(GameVar::LEVEL_STATE) = "MAIN";
    g.Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
    const bool console = Game_Equal(g.Builtin(GameVar::os_type), 15);
    g.Self(GameVar::currentKeyDisplay) = g.Call(GameFn::irandom, 3);
    if (console) g.Self(GameVar::currentKeyDisplay) = 0;
    g.Self(GameVar::keyRotateTime) = 120;
    g.Self(GameVar::keyRotateTimer) = g.Self(GameVar::keyRotateTime).Real() + 1;
    g.Self(GameVar::insta) = 0;
    g.Self(GameVar::insta_counter) = 0;
    g.Self(GameVar::was_transitioning) = 0;
    for (int slot = 0; slot < 8; ++slot) {
        if (g.Call(GameFn::gamepad_is_connected, slot).Truth()) g.Call(GameFn::gamepad_set_vibration, slot, 0, 0);
        if (!console) continue;
        const CValue account = g.Global(GameVar::controller_accounts).Read(slot);
        if (Game_NotEqual(account, g.Builtin(GameVar::pointer_null)) &&
            !g.Call(GameFn::xboxone_user_is_guest, account).Truth())
            g.Call(GameFn::xboxone_set_rich_presence, account, true, "Menus");
    }
    g.Call(GameFn::event_perform, 7, 10);
    const double wport = g.Builtin(GameVar::view_wport, 0).Real(), hport = g.Builtin(GameVar::view_hport, 0).Real();
    g.Call(GameFn::instance_create, 0, hport / 2, GameObj::obj_menu_camera);
    g.Call(GameFn::instance_create, 0, 0, GameObj::obj_menu_tower);

    g.Self(GameVar::lobbyPadding) = 96;
    g.Self(GameVar::lobbyWidth) = 192;
    g.Self(GameVar::lobbyHeight) = 512;
    {
        const CCell previous = g.Global(GameVar::roomPrevious);
        const CCell left = g.Global(GameVar::gHostLeft);
        if (!Game_Equal(previous, 7) || (left.IsSet() && Game_Truth(left))) Lobby_DropHostsPlayers(g);
    }
    const double padding = 96, width = 192, height = 512;
    const double wview = g.Builtin(GameVar::view_wview, 0).Real(), hview = g.Builtin(GameVar::view_hview, 0).Real();
    for (g.Self(GameVar::it) = 0; Game_Less(g.Self(GameVar::it), 4); g.Self(GameVar::it) += 1) {
        const int32_t it = g.Self(GameVar::it).Int();
        g.Self(GameVar::x1) = wview / 2 - (padding * 3 + width * 4) / 2 + it * width + it * padding;
        g.Self(GameVar::y1) = hview * 1.5 - height / 2;
        g.Self(GameVar::x2) = g.Self(GameVar::x1).Real() + width;
        g.Self(GameVar::y2) = g.Self(GameVar::y1).Real() + height;
        g.Self(GameVar::o_box) = g.Call(GameFn::instance_create, g.Self(GameVar::x1).Real() + width / 2 - 16,
                                        g.Self(GameVar::y1).Real() + height / 2 - 16, GameObj::obj_menu_button_join);
        const CValue box = g.Self(GameVar::o_box);
        g.SetVar(box, GameVar::actual_id, it);
        if (Game_Equal(g.Global(GameVar::a_players).Read(it), "LOCKED")) RestoreLockedBox(g, box, it);
    }
    g.Self(GameVar::thing) = 0;
    g.Self(GameVar::circleTime) = 0;
    g.Call(GameFn::audio_stop_all);
    for (CInstance* scenery : g.With(GameObj::obj_menu_scenery)) {
        (void)scenery;
        g.Call(GameFn::instance_destroy);
    }
    g.Call(GameFn::audio_play_sound, GameSnd::snd_0, 20, true);
    g.Call(GameFn::audio_sound_gain, 0, 0, 1);
    g.Self(GameVar::tempWidth) = g.Call(GameFn::sprite_get_width, GameSpr::spr_195);
    g.SetBuiltin(GameVar::background_alpha, 0, 0);
    g.SetBuiltin(GameVar::background_visible, true, 0);
    g.Call(GameFn::instance_create, wport / 2 - wport, hport / 3.5, GameObj::obj_menu_title_left);
    g.Call(GameFn::instance_create, wport / 2 + wport, hport / 3.5, GameObj::obj_menu_title_right);
    g.Self(GameVar::did_menu) = 0;
    g.SetBuiltin(GameVar::alarm, 1, 0);

    const CCell previous = g.Global(GameVar::roomPrevious);
    // Set by a LAN client that gave its host up (unset before the LAN anchor
    // exists).
    const CCell hostLeftFlag = g.Global(GameVar::gHostLeft);
    const bool hostLeft = hostLeftFlag.IsSet() && Game_Truth(hostLeftFlag);
    if (Game_Equal(previous, 1)) {
        for (CInstance* controls : g.With(GameObj::WINDOW_CONTROLS)) {
            (void)controls;
            g.Self(GameVar::shake_time) = 1;
            g.Self(GameVar::shake_count) = 8;
        }
        g.Call(GameFn::audio_play_sound, GameSnd::snd_29, 20, false);
        g.Call(GameFn::audio_play_sound, GameSnd::snd_20, 20, false);
        g.SetBuiltin(GameVar::alarm, 120, 0);
    } else if (Game_Equal(previous, 7) && !Game_Truth(g.Global(GameVar::DEMO)) && !hostLeft) {
        const bool allowed =
            !console || g.Call(GameFn::xboxone_user_is_signed_in, g.Global(GameVar::gHostAccount)).Truth();
        if (allowed) {
            g.SetBuiltinOf(156, GameVar::y, 1.5 * hport);
            g.Global(GameVar::LEVEL_STATE) = "LOBBY";
            g.Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
        } else {
            for (CInstance* box : g.With(GameObj::obj_menu_button_join)) {
                (void)box;
                g.Call(GameFn::event_perform, 7, 10);
            }
        }
    } else {
        g.SetBuiltin(GameVar::background_alpha, 0.65, 0);
    }
    // A joined copy whose host has gone comes back to the main screen (not
    // to the lobby, even from the victory room), where a pop-up says why.
    if (hostLeft) {
        g.Global(GameVar::gHostLeft) = 0;
        g.Call(GameFn::instance_create, 0, 0, GameObj::obj_warning_host);
    }
}
