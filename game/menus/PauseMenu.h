#pragma once
// What the pause menu's events share: the rows' mouse boxes, the tests of a
// player slot's controller, the console session events of its players, and
// whether it holds the room and the wake of what it stopped.

#include "game/support/Game.h"

// Wakes everything the pause stopped (the region of user event 0).  A room
// change takes only the active persistent instances on to the next room,
// so whatever leaves a paused room wakes it first: the match's tileset and
// the start-up's window controls stopped with the rest, and would be lost.
inline void PauseMenu_WakeRoom(CGameCode& g)
{
    const double w = g.Builtin(GameVar::room_width).Real(), h = g.Builtin(GameVar::room_height).Real();
    g.Call(GameFn::instance_activate_region, -0.5 * w, -0.5 * h, 3 * w, 3 * h, true);
}

// Whether a pause is open or closing: `gPauseState` is not 0 from user
// event 0 until the resume ends (and unset before any pause menu was made).
// What the pause stopped runs no events and takes nothing said to it until
// it is woken (three steps into the resume, or when the room is left).
inline bool PauseMenu_Holds(CGameCode& g)
{
    const CCell state = g.Global(GameVar::gPauseState);
    return state.IsSet() && !Game_Equal(state, 0);
}

// The mouse boxes of the rows: 512 x 30, centred on (x, y + 32 r).
inline void PauseMenu_LayOutRows(CGameCode& g)
{
    const double x = g.Builtin(GameVar::x).Real();
    g.Self(GameVar::y_temp) = g.Builtin(GameVar::y);
    const int32_t rows = g.Self(GameVar::menu_items).Int();
    for (int32_t r = 0; r < rows; ++r) {
        const double y = g.Self(GameVar::y_temp).Real();
        CCell bounds = g.Self(GameVar::a_mouse_bounds);
        bounds.Write(r, 0) = x - 256;
        bounds.Write(r, 1) = y - 15;
        bounds.Write(r, 2) = x + 256;
        bounds.Write(r, 3) = y + 15;
        g.Self(GameVar::y_temp) += 32;
    }
}

inline bool PauseMenu_Locked(int32_t slot)
{
    return Game_Equal(CGameCode::Global(GameVar::a_players).Read(slot), "LOCKED");
}

inline int32_t PauseMenu_Controller(int32_t slot)
{
    return CValue(CGameCode::Global(GameVar::a_player_controller_assignment).Read(slot)).Int();
}

// Whether the slot's console account is not the one signed in on the pad it
// holds.  A slot that holds no pad (a keyboard, or -9 for none) has no pad
// carrying its account: with an account it mismatches.
inline bool PauseMenu_AccountMismatch(CGameCode& g, int32_t slot)
{
    const CValue none = g.Builtin(GameVar::pointer_null);
    const CValue account(g.Global(GameVar::a_player_accounts).Read(slot));
    if (Game_Equal(account, none)) return false;
    const int32_t c = PauseMenu_Controller(slot);
    CCell accounts = g.Global(GameVar::controller_accounts);
    if (c < 0 || c >= RValue_ArrayLength(accounts.Get())) return true;
    return Game_NotEqual(account, accounts.Read(c));
}

// The console account signed in on pad p (pointer_null for none).
inline CValue PauseMenu_PadAccount(CGameCode& g, int32_t p)
{
    CCell accounts = g.Global(GameVar::controller_accounts);
    if (p < 0 || p >= RValue_ArrayLength(accounts.Get())) return g.Builtin(GameVar::pointer_null);
    return CValue(accounts.Read(p));
}

// A locked slot whose controller is lost: none (-9), a pad that is gone, or
// a pad signed in to another account.  `noneIsLost` false leaves slots
// without a controller in play (the check of the running menu).
inline bool PauseMenu_SlotLost(CGameCode& g, int32_t slot, bool noneIsLost)
{
    if (!PauseMenu_Locked(slot)) return false;
    const int32_t c = PauseMenu_Controller(slot);
    if (noneIsLost && c == -9) return true;
    if (c >= 0 && !g.Call(GameFn::gamepad_is_connected, c).Truth()) return true;
    return PauseMenu_AccountMismatch(g, slot);
}

// On the console: the session event `name` for every slot's non-guest
// account, with the extra arguments after the session id and "0".
template <class... A>
void PauseMenu_SessionEvent(CGameCode& g, const char* name, const A&... extra)
{
    if (!Game_Equal(g.Builtin(GameVar::os_type), 15)) return;
    const CValue none = g.Builtin(GameVar::pointer_null);
    for (int32_t slot = 0; slot < 4; ++slot) {
        const CValue account(g.Global(GameVar::a_player_accounts).Read(slot));
        if (Game_Equal(account, none) || g.Call(GameFn::xboxone_user_is_guest, account).Truth()) continue;
        g.Call(GameFn::xboxone_fire_event, name, g.Call(GameFn::xboxone_user_id_for_user, account),
               CValue(g.Global(GameVar::gSessionGUID)), "0", extra...);
    }
}
