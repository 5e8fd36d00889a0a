/*
 * Moves the menu each step and, while LEVEL_STATE is "MAIN" and no warning exists, turns input
 * into menu changes, room fades or a move to the lobby. The step handler does the motion, then
 * calls Listen, which matches the selected label in MainAction or NetworkAction, or goes up a list
 * through Back. menu_state picks the list (0 main, 1 network, 2 servers), and menu_items has to
 * hold that list's length, because selection and hover are bounded by it. Actions bound for the
 * lobby just raise go_to_lobby; Listen carries the move out later in the same step.
 */
#include "game/menus/JoinList.h"
#include "game/support/Game.h"

#include <cmath>

namespace {

void Sound(CGameCode& g, int sound) { g.Script(qvl_Script_scr_audio_pitch, sound, 10, false, 0.6); }

// A black fade into `room` while the menu starts to fall.
void FadeTo(CGameCode& g, int room)
{
    g.Self(GameVar::o_temp) =
        g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_fade_black);
    g.SetVar(g.Self(GameVar::o_temp), GameVar::target, room);
    // The step handler multiplies vspeed by 1.2, which leaves a resting menu at 0, so the fall
    // needs this first push: 1, then 1.2, 1.44, 1.728 and so on.
    g.SetBuiltin(GameVar::vspeed, 1);
    Sound(g, GameSnd::snd_39);
}

// Entries are matched by their text and not by row number, so a list without QUIT needs no other
// handling here.
void MainAction(CGameCode& g, const CValue& label)
{
    if (Game_Equal(label, "PLAY LOCAL")) {
        g.Self(GameVar::go_to_lobby) = 1;
    } else if (Game_Equal(label, "PLAY ONLINE")) {
        g.Self(GameVar::menu_state) = 1;
        g.Self(GameVar::menu_select) = 0;
        g.Self(GameVar::menu_items) = g.Self(GameVar::network_menu_items);
    } else if (Game_Equal(label, "OPTIONS")) {
        FadeTo(g, Game_Greater(g.Global(GameVar::gConsole), 0.5) ? 10 : 9);
    } else if (Game_Equal(label, "CONTROLS")) {
        // On this os_type the entry opens the system help for the host account, or for the
        // activating user when there is no host, and the menu stays where it is.
        if (Game_Equal(g.Builtin(GameVar::os_type), 15)) {
            const CValue host = g.Global(GameVar::gHostAccount);
            if (Game_Equal(host, g.Builtin(GameVar::pointer_null)))
                g.Call(GameFn::xboxone_show_help, g.Call(GameFn::xboxone_get_activating_user));
            else
                g.Call(GameFn::xboxone_show_help, host);
        } else {
            FadeTo(g, 3);
        }
    } else if (Game_Equal(label, "CREDITS")) {
        FadeTo(g, 11);
    } else if (Game_Equal(label, "QUIT")) {
        g.Call(GameFn::game_end);
        Sound(g, GameSnd::snd_38);
    }
}

void NetworkAction(CGameCode& g, const CValue& label)
{
    if (Game_Equal(label, "CREATE ROOM")) {
        g.Self(GameVar::go_to_lobby) = 1;
        g.SetVar(GameObj::obj_network_setup, GameVar::create_server, 1);
    } else if (Game_Equal(label, "JOIN GAME")) {
        // menu_items is not set here: Listen takes it from the size of SERVER_NAMES on its next
        // run.
        g.Self(GameVar::menu_state) = 2;
        g.Self(GameVar::menu_select) = 0;
        g.Self(GameVar::menu_top) = 0;
    }
}

// Back from a network list to the one above it, on its second row.
void Back(CGameCode& g)
{
    // Row 1 is the entry that opened the list being left: PLAY ONLINE in the main list, JOIN GAME
    // in the network list. In state 0 nothing happens.
    const CValue state = g.Self(GameVar::menu_state);
    if (Game_Equal(state, 1)) {
        g.Self(GameVar::menu_state) = 0;
        g.Self(GameVar::menu_select) = 1;
        g.Self(GameVar::menu_items) = g.Self(GameVar::main_menu_items);
    } else if (Game_Equal(state, 2)) {
        g.Self(GameVar::menu_state) = 1;
        g.Self(GameVar::menu_select) = 1;
        g.Self(GameVar::menu_items) = g.Self(GameVar::network_menu_items);
    }
}

// Leaving the lobby or the world select for the main screen: network play
// ends and an open console play session is closed.
void ReEnter(CGameCode& g)
{
    for (CInstance* server : g.With(GameObj::obj_server)) {
        (void)server;
        g.Call(GameFn::instance_destroy);
    }
    for (CInstance* client : g.With(GameObj::obj_client)) {
        (void)client;
        g.Call(GameFn::instance_destroy);
    }
    // The set-up object would make the server or client again from a request
    // still standing: both go, and network play ends with them.
    g.SetVar(GameObj::obj_network_setup, GameVar::create_server, 0);
    g.SetVar(GameObj::obj_network_setup, GameVar::client_join, 0);
    g.Global(GameVar::gNetworked) = 0;
    g.Self(GameVar::go_to_lobby) = 0;
    // The flag is cleared at the end, so a session is closed once however often the main screen is
    // entered again.
    if (!Game_Greater(g.Global(GameVar::gSessionStarted), 0.5)) return;
    if (Game_Equal(g.Builtin(GameVar::os_type), 15)) {
        const CValue accounts = g.Global(GameVar::a_player_accounts);
        for (int32_t slot = 0; slot < 4; ++slot) {
            const CValue account(accounts.Read(slot));
            // The null test comes first, so the guest query is not made for an empty slot.
            if (Game_Equal(account, g.Builtin(GameVar::pointer_null)) ||
                g.Call(GameFn::xboxone_user_is_guest, account).Truth())
                continue;
            g.Call(GameFn::xboxone_fire_event, "PlayerSessionEnd", g.Call(GameFn::xboxone_user_id_for_user, account),
                   g.Global(GameVar::gSessionGUID), "0", g.Global(GameVar::gGameplayMode),
                   g.Global(GameVar::gDifficulty), 5);
        }
    }
    g.Global(GameVar::gSessionStarted) = 0;
}

// The order matters: the selection is brought into range before a row is read with it, and hover
// and scrolling come after the actions, so they work on the list just opened.
void Listen(CGameCode& g)
{
    // The server list follows the names found; the selection stays on it.
    if (Game_Equal(g.Self(GameVar::menu_state), 2))
        g.Self(GameVar::menu_items) = g.Call(GameFn::ds_list_size, g.Global(GameVar::SERVER_NAMES));
    // If five names shrink to three while row 4 is selected, the selection drops to row 2. An
    // empty list gives -1, which is raised to 0.
    if (Game_GreaterEqual(g.Self(GameVar::menu_select), g.Self(GameVar::menu_items))) {
        g.Self(GameVar::menu_select) = g.Self(GameVar::menu_items).Real() - 1;
        if (Game_Less(g.Self(GameVar::menu_select), 0)) g.Self(GameVar::menu_select) = 0;
    }
    // This also runs on the menu's first pass, since Create sets prev_level_state to "None".
    if (!Game_Equal(g.Self(GameVar::prev_level_state), "MAIN")) ReEnter(g);

    const bool click = g.Call(GameFn::mouse_check_button_pressed, 1).Truth();
    // mouse_in still holds the previous step's hover result here, as it is worked out again
    // further down.
    const bool confirm = g.Call(GameFn::keyboard_check_pressed, 13).Truth() ||
                         g.Script(qvl_Script_scr_checkAllControllers, 32769).Truth() ||
                         (click && Game_Greater(g.Self(GameVar::mouse_in), 0) &&
                          !Game_Greater(g.Self(GameVar::go_to_lobby), 0.5));
    // A click outside the boxes counts as back, and confirm wins when both arrive in one step.
    const bool back = !confirm && (g.Call(GameFn::keyboard_check_pressed, 27).Truth() ||
                                   g.Script(qvl_Script_scr_checkAllControllers, 32770).Truth() ||
                                   (click && !Game_Greater(g.Self(GameVar::mouse_in), 0.5)));
    if (confirm) {
        const CValue state = g.Self(GameVar::menu_state);
        const int32_t row = g.Self(GameVar::menu_select).Int();
        if (Game_Equal(state, 0)) {
            MainAction(g, CValue(g.Self(GameVar::a_menu).Read(row)));
        } else if (Game_Equal(state, 1)) {
            NetworkAction(g, CValue(g.Self(GameVar::n_menu).Read(row)));
        } else if (Game_Equal(state, 2)) {
            // With no names the selection rests on row 0, so the size is tested before a join is
            // requested.
            if (g.Call(GameFn::ds_list_size, g.Global(GameVar::SERVER_NAMES)).Real() >= 1)
                g.SetVar(GameObj::obj_network_setup, GameVar::client_join, 1);
        }
    } else if (back) {
        Back(g);
    }

    if (Game_Greater(g.Self(GameVar::go_to_lobby), 0.5)) {
        g.SetBuiltin(GameVar::vspeed, 0);
        Sound(g, GameSnd::snd_39);
        // One and a half port heights down: a port 720 high gives y = 1080.
        g.SetBuiltinOf(156, GameVar::y, g.Builtin(GameVar::view_hport, 0).Real() * 1.5);
        // From the next step on, this state keeps Listen from running until "MAIN" is set again.
        g.Global(GameVar::LEVEL_STATE) = "LOBBY";
        g.Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
        g.Self(GameVar::go_to_lobby) = 0;
    }

    // Hover: only a pointer that moved takes the selection; rows without a
    // mouse box are skipped.  The server list shows as many rows as there
    // are boxes, from its first row shown on: box i is the i-th row shown.
    g.Self(GameVar::mouse_in) = 0;
    const CValue mx = g.Builtin(GameVar::mouse_x), my = g.Builtin(GameVar::mouse_y);
    const CValue bounds = g.Self(GameVar::a_mouse_bounds);
    const double boxed = g.Self(GameVar::main_menu_items).Real();
    const bool servers = Game_Equal(g.Self(GameVar::menu_state), 2);
    const int32_t top = servers ? g.Self(GameVar::menu_top).Int() : 0;
    for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), g.Self(GameVar::menu_items)); g.Self(GameVar::i) += 1) {
        const int32_t i = g.Self(GameVar::i).Int();
        // With top at 3 and 6 boxes, rows 3 to 8 use boxes 0 to 5; other rows have no box to read.
        if (i < top || i - top >= boxed) continue;
        const int32_t box = i - top;
        if (!g.Script(qvl_Script_scr_coords_in_box, mx, my, CValue(bounds.Read(box, 0)), CValue(bounds.Read(box, 1)),
                      CValue(bounds.Read(box, 2)), CValue(bounds.Read(box, 3)))
                 .Truth())
            continue;
        if (Game_NotEqual(mx, g.Global(GameVar::mouse_x_previous)) &&
            Game_NotEqual(my, g.Global(GameVar::mouse_y_previous)))
            g.Self(GameVar::menu_select) = i;
        // Set even for a pointer at rest, so that a click without movement still confirms.
        g.Self(GameVar::mouse_in) = 1;
    }
    // Stored after the loop, which compares against the previous step's position.
    g.Global(GameVar::mouse_x_previous) = mx;
    g.Global(GameVar::mouse_y_previous) = my;

    const double dead = g.Call(GameFn::gamepad_get_axis_deadzone, 0).Real();
    const double last = g.Self(GameVar::menu_items).Real() - 1;
    // analogue_release lets a held stick move the selection by one row per push; keys and buttons
    // are not held back by it.
    if (g.Call(GameFn::keyboard_check_pressed, 40).Truth() ||
        (Game_Greater(g.Self(GameVar::analogue_release), 0) &&
         Game_Greater(g.Script(qvl_Script_scr_checkAllControllerAxes, 32786, 1).Real(), dead)) ||
        g.Script(qvl_Script_scr_checkAllControllers, 32782).Truth()) {
        g.Self(GameVar::menu_select) = g.Script(qvl_Script_scr_steptowards, g.Self(GameVar::menu_select), last, 1);
        g.Self(GameVar::analogue_release) = 0;
        Sound(g, GameSnd::snd_53);
    }
    if (g.Call(GameFn::keyboard_check_pressed, 38).Truth() ||
        (Game_Greater(g.Self(GameVar::analogue_release), 0) &&
         Game_Less(g.Script(qvl_Script_scr_checkAllControllerAxes, 32786, 0).Real(), -dead)) ||
        g.Script(qvl_Script_scr_checkAllControllers, 32781).Truth()) {
        g.Self(GameVar::menu_select) = g.Script(qvl_Script_scr_steptowards, g.Self(GameVar::menu_select), 0, 1);
        g.Self(GameVar::analogue_release) = 0;
        Sound(g, GameSnd::snd_53);
    }
    // The stick counts again once its axis is back inside the dead zone and scr_noInput reports
    // true.
    if (Game_Less(std::fabs(g.Script(qvl_Script_scr_checkAllControllerAxes, 32786, 1).Real()), dead) &&
        g.Script(qvl_Script_scr_noInput).Truth())
        g.Self(GameVar::analogue_release) = 1;
    // The server list scrolls so that the selected row is shown.
    if (servers) g.Self(GameVar::menu_top) = JoinList_Top(g, g.Self(GameVar::menu_items).Int());
}

}  // namespace

// The main menu: it floats, falls once a fade has been started, and, while
// the main screen is shown and no warning is up, takes the keyboard, every
// gamepad and the mouse.
void qvl_Object_obj_start_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::vspeed, g.Builtin(GameVar::vspeed).Real() * 1.2);
    g.Self(GameVar::t) += g.Self(GameVar::increment);
    // increment is 3 degrees in radians and amplitude is 8, so the menu swings 8 pixels either
    // way, once in 120 steps.
    g.Self(GameVar::shifty) = g.Self(GameVar::amplitude).Real() * std::sin(g.Self(GameVar::t).Real());
    g.Self(GameVar::yy) += g.Builtin(GameVar::vspeed);
    // yy carries the fall alone and the swing is added afresh each step; adding it into yy would
    // make the offsets pile up.
    g.Self(GameVar::yyy) = g.Self(GameVar::yy).Real() + g.Self(GameVar::shifty).Real();
    if (Game_Equal(g.Global(GameVar::LEVEL_STATE), "MAIN") &&
        !g.Call(GameFn::instance_exists, GameObj::obj_parent_warning).Truth())
        Listen(g);
    // Must come last: Listen needs the previous step's state to notice a return to "MAIN", and a
    // change to "LOBBY" made in Listen is recorded here.
    g.Self(GameVar::prev_level_state) = g.Global(GameVar::LEVEL_STATE);
}
