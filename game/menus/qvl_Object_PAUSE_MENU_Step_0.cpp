#include <cmath>

#include "game/menus/PauseMenu.h"

namespace {

constexpr int kVkEnter = 13, kVkEscape = 27, kVkUp = 38, kVkDown = 40;
constexpr int kGpFace1 = 32769, kGpFace2 = 32770, kGpStart = 32778, kGpPadU = 32781, kGpPadD = 32782;
constexpr int kGpAxisLV = 32786;
constexpr int kCrNone = -1, kCrArrow = -2;

// The selected row's action, chosen by its text.  Only a shown row acts: a
// selection left below the rows (after a kick hid them) does nothing.
void Activate(CGameCode& g)
{
    const int32_t s = g.Self(GameVar::menu_select).Int();
    if (s < 0 || s >= g.Self(GameVar::menu_items).Int()) return;
    const CValue text(g.Self(GameVar::a_menu).Read(s));
    if (Game_Equal(text, "Resume Game")) {
        g.Self(GameVar::resumeGame) = 1;
    } else if (Game_Equal(text, "Main Menu")) {
        g.Self(GameVar::backToMain) = 1;
    } else if (Game_Equal(text, "FullScreen: ")) {
        g.Global(GameVar::OPTION_FULLSCREEN) =
            g.Script(qvl_Script_scr_toggle, CValue(g.Global(GameVar::OPTION_FULLSCREEN)));
        g.Call(GameFn::window_set_fullscreen, CValue(g.Global(GameVar::OPTION_FULLSCREEN)));
        g.Call(GameFn::audio_play_sound, GameSnd::snd_39, 10, false);
    } else if (Game_Equal(text, "EXIT TO WINDOWS") || Game_Equal(text, "EXIT GAME")) {
        g.Call(GameFn::game_end);
    }
}

void MoveSelection(CGameCode& g, double target)
{
    g.Self(GameVar::menu_select) =
        g.Script(qvl_Script_scr_steptowards, CValue(g.Self(GameVar::menu_select)), target, 1);
    g.Self(GameVar::analogue_release) = 0;
    g.Call(GameFn::audio_play_sound, GameSnd::snd_53, 10, false);
}

// Paused by a player: any keyboard, mouse or pad works the menu.
void MenuState(CGameCode& g)
{
    bool broken = false;
    for (int32_t slot = 0; slot < 4 && !broken; ++slot) broken = PauseMenu_SlotLost(g, slot, false);
    if (broken) g.Global(GameVar::gPauseState) = 2;

    if (!broken && (g.Call(GameFn::keyboard_check_pressed, kVkEnter).Truth() ||
                    g.Script(qvl_Script_scr_checkAllControllers, kGpFace1).Truth() ||
                    (g.Call(GameFn::mouse_check_button_pressed, 1).Truth() && Game_Truth(g.Self(GameVar::mouse_in)))))
        Activate(g);

    const double d = g.Call(GameFn::gamepad_get_axis_deadzone, 0).Real();
    if (g.Call(GameFn::keyboard_check_pressed, kVkDown).Truth() ||
        (Game_Truth(g.Self(GameVar::analogue_release)) &&
         Game_Greater(g.Script(qvl_Script_scr_checkAllControllerAxes, kGpAxisLV, 1).Real(), d)) ||
        g.Script(qvl_Script_scr_checkAllControllers, kGpPadD).Truth())
        MoveSelection(g, g.Self(GameVar::menu_items).Real() - 1);
    if (g.Call(GameFn::keyboard_check_pressed, kVkUp).Truth() ||
        (Game_Truth(g.Self(GameVar::analogue_release)) &&
         Game_Less(g.Script(qvl_Script_scr_checkAllControllerAxes, kGpAxisLV, 0).Real(), -d)) ||
        g.Script(qvl_Script_scr_checkAllControllers, kGpPadU).Truth())
        MoveSelection(g, 0);

    if (Game_Less(g.Script(qvl_Script_scr_checkAllControllerAxes, kGpAxisLV, 1).Real(), d) &&
        Game_Greater(g.Script(qvl_Script_scr_checkAllControllerAxes, kGpAxisLV, 0).Real(), -d) &&
        g.Script(qvl_Script_scr_noInput).Truth())
        g.Self(GameVar::analogue_release) = 1;

    // The pointer selects a row only when it moved onto it in both axes.
    const CValue mx = g.Builtin(GameVar::mouse_x), my = g.Builtin(GameVar::mouse_y);
    g.Self(GameVar::mouse_in) = 0;
    const int32_t rows = g.Self(GameVar::menu_items).Int();
    for (int32_t r = 0; r < rows; ++r) {
        const CCell bounds = g.Self(GameVar::a_mouse_bounds);
        const CValue left(bounds.Read(r, 0)), top(bounds.Read(r, 1)), right(bounds.Read(r, 2)),
            bottom(bounds.Read(r, 3));
        if (!g.Script(qvl_Script_scr_coords_in_box, mx, my, left, top, right, bottom).Truth()) continue;
        if (Game_NotEqual(mx, g.Global(GameVar::mouse_x_previous)) &&
            Game_NotEqual(my, g.Global(GameVar::mouse_y_previous)))
            g.Self(GameVar::menu_select) = r;
        g.Self(GameVar::mouse_in) = 1;
    }
    g.Global(GameVar::mouse_x_previous) = mx;
    g.Global(GameVar::mouse_y_previous) = my;
}

// Gamepad p pressed A while controllers are lost: it goes to the player
// whose account is signed in on it, else to the lowest-numbered lost player
// without an account, unless another player holds it.
void Reassign(CGameCode& g, int32_t p)
{
    const CValue none = g.Builtin(GameVar::pointer_null);
    int32_t candidate = -1;
    for (int32_t k = 3; k >= 0; --k) {
        const int32_t c = PauseMenu_Controller(k);
        const bool lost = PauseMenu_Locked(k) && (c >= 0 || c == -9) &&
                          !g.Call(GameFn::gamepad_is_connected, c).Truth();
        if (lost) {
            if (Game_Equal(g.Global(GameVar::a_player_accounts).Read(k), none)) candidate = k;
        } else if (c == p) {
            return;
        }
    }
    const CValue padAccount = PauseMenu_PadAccount(g, p);
    if (Game_NotEqual(padAccount, none)) {
        for (int32_t k = 0; k < 4; ++k) {
            if (!Game_Equal(g.Global(GameVar::a_player_accounts).Read(k), padAccount)) continue;
            g.Global(GameVar::a_player_controller_assignment).Write(k) = p;
            return;
        }
    } else if (candidate >= 0) {
        g.Global(GameVar::a_player_controller_assignment).Write(candidate) = p;
    }
}

// Held long enough: every locked player whose pad is gone leaves the match.
void Kick(CGameCode& g)
{
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (g.Call(GameFn::gamepad_is_connected, PauseMenu_Controller(slot)).Truth() || !PauseMenu_Locked(slot))
            continue;
        g.Global(GameVar::a_players).Write(slot) = "DISCONNECTED";
        g.Global(GameVar::gPlayerCount) -= 1;
        if (Game_Less(g.Global(GameVar::gPlayerCount), 2)) {
            // Only "Resume Game" is left; the selection goes with the rows,
            // so that no hidden row can be activated.
            g.Self(GameVar::menu_items) = 1;
            g.Self(GameVar::menu_select) = 0;
        }
    }
}

// Controllers lost: wait for them to come back, hand out pads on A, kick
// the lost players when Escape or a pad's B is held long enough.
void LostState(CGameCode& g)
{
    bool bad = false;
    for (int32_t slot = 0; slot < 4 && !bad; ++slot) bad = PauseMenu_SlotLost(g, slot, true);
    if (!bad) {
        g.Global(GameVar::gPauseState) = 1;
        g.Self(GameVar::kickTimer) = 0;
        return;
    }
    bool held = g.Call(GameFn::keyboard_check, kVkEscape).Truth();
    for (int32_t p = 0; p < 8; ++p) {
        if (g.Call(GameFn::gamepad_button_check_pressed, p, kGpFace1).Truth())
            Reassign(g, p);
        else if (g.Call(GameFn::gamepad_button_check, p, kGpFace2).Truth())
            held = true;
    }
    if (!held) {
        g.Self(GameVar::kickTimer) = 0;
        return;
    }
    g.Self(GameVar::kickTimer) += 1;
    if (Game_GreaterEqual(g.Self(GameVar::kickTimer), g.Self(GameVar::kickTimerTarget))) Kick(g);
}

// The console's own pause: the host must be signed in on some pad (it then
// takes the highest such pad); holding B leaves for the main menu.
void HostState(CGameCode& g)
{
    bool resolved = false;
    g.Self(GameVar::signedOut) = 0;
    if (Game_Equal(g.Builtin(GameVar::os_type), 15)) {
        const CValue host(g.Global(GameVar::gHostAccount));
        if (g.Call(GameFn::xboxone_user_is_signed_in, host).Truth()) {
            for (int32_t p = 0; p < 8; ++p) {
                if (!Game_Equal(g.Call(GameFn::xboxone_user_for_pad, p), host)) continue;
                for (int32_t slot = 0; slot < 4; ++slot)
                    if (PauseMenu_Controller(slot) == p) g.Global(GameVar::a_player_controller_assignment).Write(slot) = -9;
                g.Global(GameVar::a_player_controller_assignment).Write(g.Global(GameVar::gHostActualID).Int()) = p;
                resolved = true;
            }
        } else {
            g.Self(GameVar::signedOut) = 1;
        }
    } else {
        resolved = true;
    }
    if (resolved) {
        g.Global(GameVar::gPauseState) = 2;
        g.Self(GameVar::kickTimer) = 0;
    }
    bool held = false;
    for (int32_t p = 0; p < 8 && !held; ++p) held = g.Call(GameFn::gamepad_button_check, p, kGpFace2).Truth();
    if (!held) {
        g.Self(GameVar::kickTimer) = 0;
        return;
    }
    g.Self(GameVar::kickTimer) += 1;
    if (Game_GreaterEqual(g.Self(GameVar::kickTimer), g.Self(GameVar::kickTimerTarget))) {
        g.Self(GameVar::backToMain) = 1;
        g.Self(GameVar::kickTimer) = 0;
    }
}

// A resume shows the paused screen for five more steps: the room comes back
// to life in the third, the pause ends in the fifth.
void Resume(CGameCode& g)
{
    if (std::trunc(g.Self(GameVar::resumeGame).Real()) < 1 && std::trunc(g.Self(GameVar::frame_hold).Real()) < 1)
        return;
    if (Game_Greater(g.Self(GameVar::frame_hold), 4)) {
        PauseMenu_SessionEvent(g, "PlayerSessionResume", CValue(g.Global(GameVar::gGameplayMode)),
                               CValue(g.Global(GameVar::gDifficulty)));
        g.Global(GameVar::gPauseState) = 0;
        g.Self(GameVar::frame_hold) = 0;
        return;
    }
    if (Game_Equal(g.Self(GameVar::frame_hold), 3)) {
        // Wide enough to take back everything the pause stopped: the pause
        // stops up to two and a half rooms right of and below the origin.
        const double w = g.Builtin(GameVar::room_width).Real(), h = g.Builtin(GameVar::room_height).Real();
        g.Call(GameFn::instance_activate_region, -w, -h, 3.5 * w, 3.5 * h, true);
    }
    g.Self(GameVar::frame_hold) += 1;
}

void BackToMain(CGameCode& g)
{
    if (!Game_Truth(g.Self(GameVar::backToMain))) return;
    g.Self(GameVar::backToMain) = 0;
    g.Self(GameVar::o_temp) = g.Call(GameFn::instance_create, 0, 0, GameObj::obj_fade_black);
    g.SetVar(g.Self(GameVar::o_temp), GameVar::target, GameRoom::MENU);
    PauseMenu_WakeRoom(g);
}

}  // namespace

// The pause menu follows view 0; while paused it runs the screen of the
// current state; in the arena the pause keys open and close it.
void qvl_Object_PAUSE_MENU_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::x, g.Builtin(GameVar::view_xview, 0).Real() + g.Builtin(GameVar::view_wview, 0).Real() / 2);
    g.SetBuiltin(GameVar::y, g.Builtin(GameVar::view_yview, 0).Real() + g.Builtin(GameVar::view_hview, 0).Real() / 3);
    // The mouse boxes go with the rows as they are drawn: the view the menu
    // follows may be sized and placed only after the room has started.
    PauseMenu_LayOutRows(g);
    g.Self(GameVar::resumeGame) = 0;
    const bool arena = Game_Equal(g.Builtin(GameVar::room), GameRoom::GAME);

    if (Game_Equal(g.Global(GameVar::gPauseState), 0)) {
        if (arena) g.Call(GameFn::window_set_cursor, kCrNone);
    } else {
        if (!Game_Truth(g.Global(GameVar::gConsole))) g.Call(GameFn::window_set_cursor, kCrArrow);
        g.Self(GameVar::backgroundalpha) =
            g.Script(qvl_Script_scr_steptowards, CValue(g.Self(GameVar::backgroundalpha)), 0.1, 0.0025);
        g.Self(GameVar::backgroundy) += 1;
        const CValue state(g.Global(GameVar::gPauseState));
        if (Game_Equal(state, 1))
            MenuState(g);
        else if (Game_Equal(state, 2))
            LostState(g);
        else if (Game_Equal(state, 3))
            HostState(g);
    }

    if ((g.Call(GameFn::keyboard_check_pressed, kVkEscape).Truth() ||
         g.Script(qvl_Script_scr_checkAllControllers, kGpStart).Truth() ||
         (g.Script(qvl_Script_scr_checkAllControllers, kGpFace2).Truth() &&
          Game_Equal(g.Global(GameVar::gPauseState), 1))) &&
        arena) {
        if (Game_Equal(g.Global(GameVar::gPauseState), 1))
            g.Self(GameVar::resumeGame) = 1;
        else if (Game_Equal(g.Global(GameVar::gPauseState), 0))
            g.Call(GameFn::event_user, 0);
    }
    Resume(g);
    BackToMain(g);
}
