/*
 * Runs each step to keep the host account in step with the console. A countdown polls a
 * connectivity URL and raises networkWarn after repeated misses, and pads' accounts are bound with
 * their gamer pictures. The host is then chosen or dropped. host_signed_out and
 * host_changed_account are reset at the top and set by the checks that follow. In the menus they
 * clear the host or send the world select back to the lobby; in the match they pause it.
 */
#include "game/support/Game.h"

namespace {

constexpr int kFace3 = 32771;  // gp_face3: take over as host
constexpr int kFace4 = 32772;  // gp_face4: the account picker

// True when some gamepad 0 to 7 has the account bound.
bool OnSomePad(CGameCode& g, const RValue& account)
{
    for (int32_t i = 0; i < 8; ++i)
        if (Game_Equal(g.Global(GameVar::controller_accounts).Read(i), account)) return true;
    return false;
}

// Every player slot holding the account names gHostActualID (the last one
// wins); with `unload` the slot's loaded flag is cleared too.
void TakeHostSlot(CGameCode& g, const RValue& account, bool unload)
{
    for (int32_t j = 0; j < 4; ++j) {
        if (!Game_Equal(g.Global(GameVar::a_player_accounts).Read(j), account)) continue;
        g.Global(GameVar::gHostActualID) = j;
        if (unload) g.Global(GameVar::a_player_data_loaded).Write(j) = 0;
    }
}

// Every PAUSE_MENU performs its user event 0 (the pause).
void PauseMatch(CGameCode& g)
{
    for (CInstance* pause : g.With(GameObj::PAUSE_MENU)) {
        (void)pause;
        g.Call(GameFn::event_perform, 7, 10);
    }
}

// Any other LEVEL_STATE skips the picker, the face-button host choice and the first-account host
// pick.
bool MenuOrLobby(const CValue& state) { return Game_Equal(state, "MAIN") || Game_Equal(state, "LOBBY"); }

}  // namespace

// Every step: the connectivity check, the host's sign-in, the accounts on the
// gamepads, then by room: the menus' host choice and account picker (room 2)
// or the pause of the match (room 6); and the system's suspension.
void qvl_Object_obj_xboxOne_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue none = g.Builtin(GameVar::pointer_null);
    // Both flags are cleared each step, so they reflect only this step's checks.
    g.Self(GameVar::host_signed_out) = 0;
    g.Self(GameVar::host_changed_account) = 0;

    g.Line(5);
    if (!Game_Equal(g.Global(GameVar::gHostAccount), none) && !Game_Truth(g.Global(GameVar::networkWarn)) &&
        !Game_Truth(g.Global(GameVar::networkWarned))) {
        // The countdown runs only while a host exists and no warning is pending or shown. For
        // example, with networkPing 60 a request goes out every 60 steps.
        g.Self(GameVar::networkTimer) -= 1;
        if (Game_LessEqual(g.Self(GameVar::networkTimer), 0)) {
            g.Self(GameVar::networkTimer) = g.Self(GameVar::networkPing);
            // missCount above 2 means three failed answers in a row, since any success resets it.
            // The warning is then raised instead of sending another request.
            if (Game_Greater(g.Self(GameVar::missCount), 2)) {
                g.Global(GameVar::networkWarn) = 1;
            } else {
                g.Global(GameVar::networkWarn) = 0;
                // The handle is kept so the answer event can match its answer.
                g.Self(GameVar::http) =
                    g.Call(GameFn::http_get, CValue(g.Self(GameVar::networkHost)) + CValue("/small.txt"));
            }
        }
    }

    g.Line(18);
    if (!Game_Equal(g.Global(GameVar::gHostAccount), none) &&
        !Game_Truth(g.Call(GameFn::xboxone_user_is_signed_in, g.Global(GameVar::gHostAccount))))
        g.Self(GameVar::host_signed_out) = 1;

    g.Line(22);
    const CValue state(g.Global(GameVar::LEVEL_STATE));
    const bool inMenus = Game_Equal(g.Builtin(GameVar::room), GameRoom::MENU);
    for (int32_t i = 0; i < 8; ++i) {
        CValue account = g.Call(GameFn::xboxone_user_for_pad, i);
        CCell bound = g.Global(GameVar::controller_accounts).Write(i);
        // A new account on a connected pad is bound to that pad, and its gamer picture is
        // requested. The picture comes back in the image event, which fills account_pics.
        if (Game_Truth(g.Call(GameFn::gamepad_is_connected, i)) && !Game_Equal(account, none) &&
            !Game_Equal(account, bound)) {
            bound = account;
            g.Self(GameVar::pictures).Write(i) = g.Call(GameFn::xboxone_sprite_add_from_gamerpicture, account, 1, 0, 0);
            // Guests are bound and get a picture, but they get no stats setup and are not made
            // host here.
            if (Game_Truth(g.Call(GameFn::xboxone_user_is_guest, account))) continue;
            g.Call(GameFn::xboxone_stats_setup, account, g.Self(GameVar::service_config), g.Self(GameVar::title_id));
            // In the main menu or lobby, the first non-guest account seen becomes host when there
            // is none, and its slot's loaded flag is cleared.
            if (Game_Equal(g.Global(GameVar::gHostAccount), none) && inMenus && MenuOrLobby(state)) {
                g.Global(GameVar::gHostAccount) = account;
                TakeHostSlot(g, account, true);
            }
        } else if (Game_Equal(account, none) && !Game_Equal(bound, none)) {
            bound = none;  // signed out; its picture stays
        }
    }

    g.Line(40);
    // Only slots holding the host's own non-guest account are checked. If that account is bound to
    // no pad any more, the host counts as changed.
    for (int32_t j = 0; j < 4; ++j) {
        CValue account(g.Global(GameVar::a_player_accounts).Read(j));
        if (Game_Equal(account, none) || Game_Truth(g.Call(GameFn::xboxone_user_is_guest, account)) ||
            !Game_Equal(account, g.Global(GameVar::gHostAccount)))
            continue;
        if (!OnSomePad(g, account)) g.Self(GameVar::host_changed_account) = 1;
    }

    g.Line(48);
    if (inMenus) {
        // In the menus a due warning is shown at once; in the match it waits for the next match
        // room's start.
        if (Game_Truth(g.Global(GameVar::networkWarn)) && !Game_Truth(g.Global(GameVar::networkWarned))) {
            g.Global(GameVar::networkWarn) = 0;
            g.Global(GameVar::networkWarned) = 1;
            g.Call(GameFn::instance_create, 0, 0, GameObj::obj_warning_network);  // obj_warning_network
        }
        if (!OnSomePad(g, g.Global(GameVar::gHostAccount))) g.Self(GameVar::host_signed_out) = 1;
        const CValue slot(g.Global(GameVar::gHostActualID));
        // Outside the main menu, a host slot that no longer holds the host account also counts as
        // a change. For example, gHostActualID 1 counts if slot 1 now holds another account; a
        // negative slot is never checked.
        if (Game_GreaterEqual(slot, 0) && !Game_Equal(state, "MAIN") &&
            !Game_Equal(g.Global(GameVar::a_player_accounts).Read(slot.Int()), g.Global(GameVar::gHostAccount)))
            g.Self(GameVar::host_changed_account) = 1;
        const bool hostLost =
            Game_Truth(g.Self(GameVar::host_signed_out)) || Game_Truth(g.Self(GameVar::host_changed_account));
        // Clearing the host lets the face-button choice or the lobby fallback below pick a new one
        // in this same step.
        if (hostLost) g.Global(GameVar::gHostAccount) = none;

        g.Line(62);
        if (MenuOrLobby(state)) {
            for (int32_t i = 0; i < 8; ++i) {
                // The picker's id is stored so the picker's answer event can match it. A pad that
                // pressed face4 is not checked for face3 in the same step.
                if (Game_Truth(g.Call(GameFn::gamepad_button_check_pressed, i, kFace4))) {
                    g.Self(GameVar::account_picker_event_id) = g.Call(GameFn::xboxone_show_account_picker, i, 1);
                    continue;
                }
                const CValue account(g.Global(GameVar::controller_accounts).Read(i));
                // Face3 makes the pad's non-guest account host outright, replacing any current
                // host, without clearing its slot's loaded flag.
                if (Game_Truth(g.Call(GameFn::gamepad_button_check_pressed, i, kFace3)) &&
                    !Game_Equal(account, none) && !Game_Truth(g.Call(GameFn::xboxone_user_is_guest, account))) {
                    g.Global(GameVar::gHostAccount) = account;
                    TakeHostSlot(g, account, false);
                }
            }
            if (Game_Equal(state, "LOBBY")) {
                bool hostInSlot = false;
                for (int32_t j = 0; j < 4; ++j)
                    if (Game_Equal(g.Global(GameVar::a_player_accounts).Read(j), g.Global(GameVar::gHostAccount)))
                        hostInSlot = true;
                // In the lobby, a host that is missing or in no slot is replaced by the first
                // occupied slot's account, guest or not.
                if (Game_Equal(g.Global(GameVar::gHostAccount), none) || !hostInSlot) {
                    for (int32_t j = 0; j < 4; ++j) {
                        const CValue account(g.Global(GameVar::a_player_accounts).Read(j));
                        if (Game_Equal(account, none)) continue;
                        g.Global(GameVar::gHostAccount) = account;
                        g.Global(GameVar::gHostActualID) = j;
                        break;
                    }
                }
            }
        } else if (hostLost) {
            // World select: the menus drop what the lost host's account
            // brought and go back to the lobby.
            for (CInstance* menu : g.With(GameObj::MENU_BG_CONTROL)) {
                (void)menu;
                g.Call(GameFn::event_user, 0);
            }
            g.SetVar(GameObj::MENU_SELECT_CONTROL, GameVar::returnToLobby, 1);
        }
    } else if (Game_Equal(g.Builtin(GameVar::room), GameRoom::GAME)) {
        g.Line(90);
        // Setting gPauseState to 3 before pausing keeps later steps from pausing again while the
        // host stays lost.
        if ((Game_Truth(g.Self(GameVar::host_signed_out)) || Game_Truth(g.Self(GameVar::host_changed_account))) &&
            !Game_Equal(g.Global(GameVar::gPauseState), 3)) {
            g.Global(GameVar::gPauseState) = 3;
            PauseMatch(g);
        }
        if (Game_Truth(g.Call(GameFn::xboxone_is_constrained)) && Game_Equal(g.Global(GameVar::gPauseState), 0))
            PauseMatch(g);
    }

    g.Line(100);
    if (Game_Truth(g.Call(GameFn::xboxone_is_suspending))) {
        if (Game_Equal(g.Builtin(GameVar::room), GameRoom::GAME) && !Game_Equal(g.Global(GameVar::gPauseState), 0))
            PauseMatch(g);
        // While gSaveLoadLock is set, the suspend is held back and retried on each later step that
        // is still suspending.
        if (!Game_Truth(g.Global(GameVar::gSaveLoadLock))) g.Call(GameFn::xboxone_suspend);
    }
}
