/*
 * Character picking for one lobby slot, whose index is the calling instance's actual_id; the loops
 * over other slots cover 0 to 3. Lobby_Browse steps the slot's character past ones that are hidden
 * or not unlocked; Lobby_LockAllowed refuses a character another slot has locked. The account
 * functions bind a controller's account to the slot, reject one held by another slot, and set
 * useHostData, which decides whether Unlocked reads the slot's own statistics or the host's. While
 * Lobby_OnConsole holds, events are sent as page views; otherwise Steam achievements are set when
 * gSteamAPI is true.
 */
#include "game/lobby/Lobby_Pick.h"

#include <cmath>

namespace {

int32_t Slot(const CGameCode& g) { return g.Self(GameVar::actual_id).Int(); }

CValue SlotAccount(const CGameCode& g) { return CValue(g.Global(GameVar::a_player_accounts).Read(Slot(g))); }

// Unbound slots hold pointer_null in a_player_accounts; this compares by value against it.
bool IsNull(const CGameCode& g, const RValue& account) { return Game_Equal(account, g.Builtin(GameVar::pointer_null)); }

bool IsGuest(const CGameCode& g, const RValue& account)
{
    return g.Call(GameFn::xboxone_user_is_guest, CValue(account)).Truth();
}

// Gary page views and awards below fire only for slots whose type is 0.
bool IsLocal(const CGameCode& g) { return Game_Equal(g.Global(GameVar::a_player_types).Read(Slot(g)), 0); }

// A page view of the lobby for the slot's account (bound, not a guest).
void PageView(const CGameCode& g, const char* page)
{
    const CValue account = SlotAccount(g);
    if (IsNull(g, account) || IsGuest(g, account)) return;
    g.Call(GameFn::xboxone_fire_event, "PageView", g.Call(GameFn::xboxone_user_id_for_user, account),
           g.Global(GameVar::gSessionGUID), page, "Lobby", 6, "", "", "");
}

void Award(const CGameCode& g, const char* achievement)
{
    if (Game_Truth(g.Global(GameVar::gSteamAPI))) g.Call(GameFn::steam_set_achievement, achievement);
}

// The statistics that decide a newly bound account's characters.
void RequestCharacterStats(const CGameCode& g, const CValue& account)
{
    g.Call(GameFn::xboxone_get_stats_for_user, account, g.Var(GameObj::obj_xboxOne, GameVar::service_config),
           "PageViewCount.Page.Gary", "PageViewCount.Page.NotGary", "Unlocked.CharID.6", "Unlocked.CharID.7",
           "Unlocked.CharID.8");
}

// A signed-in account that is not a guest plays on its own statistics
// (requested unless they came already); a guest plays on the host's.
void UseAccountData(CGameCode& g, const CValue& account)
{
    // A guest sets useHostData, so Unlocked reads the host's row and the local progress flags.
    if (IsGuest(g, account)) {
        g.Self(GameVar::useHostData) = 1;
        return;
    }
    // Statistics are requested only while a_player_data_loaded is false for the slot;
    // Lobby_BindAccount clears that flag when the slot's account changes.
    if (!Game_Truth(g.Global(GameVar::a_player_data_loaded).Read(Slot(g)))) RequestCharacterStats(g, account);
    g.Self(GameVar::useHostData) = 0;
}

// Whether `pad`'s account is bound to another slot; on the console a pair in
// which either account is a guest does not count.
bool HeldElsewhere(CGameCode& g, const CValue& account, bool guestsShare)
{
    for (int32_t u = 0; u < 4; ++u) {
        if (u == Slot(g)) continue;
        const CValue other(g.Global(GameVar::a_player_accounts).Read(u));
        if (IsNull(g, other) || !Game_Equal(other, account)) continue;
        // With guestsShare a pair involving a guest may share an account; Lobby_BindAccount always
        // passes true, Lobby_RecheckDupe only on the console.
        if (guestsShare && (IsGuest(g, other) || IsGuest(g, account))) continue;
        return true;
    }
    return false;
}

// Whether character c is unlocked for the slot: its achievement in row R of
// a_player_stats, or with host data the local progress flag.
bool Unlocked(const CGameCode& g, int32_t c)
{
    int32_t row = Slot(g);
    // useHostData counts only when its integer part is positive, so 0.5 does not.
    const bool hostData = std::trunc(g.Self(GameVar::useHostData).Real()) > 0;
    // With host data and a known host slot, the host's statistics row decides instead of the
    // slot's own.
    if (hostData && Game_NotEqual(g.Global(GameVar::gHostActualID), -1)) row = g.Global(GameVar::gHostActualID).Int();
    // unlock_turtle, unlock_strangeman, unlock_classic, unlock_flamingo
    static const int32_t kColumn[4] = {3, 2, 4, 5};
    // c must be 6 to 9, since c - 6 indexes kColumn; character 7 reads column 2.
    if (Game_Truth(g.Global(GameVar::a_player_stats).Read(row, kColumn[c - 6]))) return true;
    // The local ChrDATA flag counts only with host data.
    return hostData && Game_Equal(g.Global(GameVar::ChrDATA).Read(c), "1");
}

}  // namespace

bool Lobby_OnConsole(const CGameCode& g) { return Game_Equal(g.Builtin(GameVar::os_type), 15); }

void Lobby_Browse(CGameCode& g, double direction)
{
    // The slot's entry in a_player_character_assignment, taken for writing; the loop updates it in
    // place.
    CCell character = g.Global(GameVar::a_player_character_assignment).Write(Slot(g));
    g.Self(GameVar::invalid) = 1;
    // Steps in direction until a selectable character is found, wrapping below 0 to
    // charSpriteMapMax and past it to 0; direction -1 from 0 lands on charSpriteMapMax.
    while (Game_Truth(g.Self(GameVar::invalid))) {
        character += direction;
        g.Self(GameVar::trickleTimer) = 0;
        if (Game_Less(character, 0))
            character = g.Global(GameVar::charSpriteMapMax);
        else if (Game_Greater(character, g.Global(GameVar::charSpriteMapMax)))
            character = 0;
        const double c = character.Real();
        // Gary is selectable only while showGary is 1; otherwise passing over him records a
        // NotGary page view or the lost_gary award for a local slot.
        if (Game_Equal(c, g.Global(GameVar::gGaryNumber).Real())) {
            if (Game_Equal(g.Self(GameVar::showGary), 1)) {
                g.Self(GameVar::invalid) = 0;
            } else if (IsLocal(g)) {
                if (Lobby_OnConsole(g))
                    PageView(g, "NotGary");
                else
                    Award(g, "lost_gary");
            }
        } else if (Game_GreaterEqual(c, 6) && Game_LessEqual(c, 9)) {
            // Characters 6 to 9 are selectable only once Unlocked finds them for this slot.
            if (Unlocked(g, int32_t(std::lround(c)))) g.Self(GameVar::invalid) = 0;
        } else {
            g.Self(GameVar::invalid) = 0;
        }
    }
    // Raising gServerStateChanged makes a running host send the lobby codes on its next step.
    g.Global(GameVar::gServerStateChanged) = 1;
}

void Lobby_FoundGary(CGameCode& g)
{
    // sentGaryEvent keeps the found event to one per instance.
    if (Game_Truth(g.Self(GameVar::sentGaryEvent)) || !IsLocal(g)) return;
    if (!Game_Equal(g.Global(GameVar::a_player_character_assignment).Read(Slot(g)), g.Global(GameVar::gGaryNumber)))
        return;
    if (Lobby_OnConsole(g))
        PageView(g, "Gary");
    else
        Award(g, "found_gary");
    g.Self(GameVar::sentGaryEvent) = 1;
}

bool Lobby_LockAllowed(CGameCode& g)
{
    const CValue mine(g.Global(GameVar::a_player_character_assignment).Read(Slot(g)));
    // dupeCheck ends 0 when any other LOCKED slot holds the same character; the lock is then
    // refused with a sound.
    g.Self(GameVar::dupeCheck) = 1;
    for (int32_t v = 0; v < 4; ++v) {
        if (v == Slot(g)) continue;
        if (Game_Equal(g.Global(GameVar::a_players).Read(v), "LOCKED") &&
            Game_Equal(g.Global(GameVar::a_player_character_assignment).Read(v), mine))
            g.Self(GameVar::dupeCheck) = 0;
    }
    if (Game_Truth(g.Self(GameVar::dupeCheck))) return true;
    g.Call(GameFn::audio_play_sound, GameSnd::snd_17, 10, false);
    return false;
}

void Lobby_InstaGator(CGameCode& g)
{
    // insta counts by its integer part, as useHostData does in Unlocked.
    if (!(std::trunc(g.Var(GameObj::MENU_BG_CONTROL, GameVar::insta).Real()) > 0)) return;
    // Slots of type 1 are skipped, and only character 0 fires the InstaGator event or award.
    if (Game_Equal(g.Global(GameVar::a_player_types).Read(Slot(g)), 1)) return;
    if (!Game_Equal(g.Global(GameVar::a_player_character_assignment).Read(Slot(g)), 0)) return;
    if (Lobby_OnConsole(g)) {
        const CValue account = SlotAccount(g);
        if (!IsNull(g, account))
            g.Call(GameFn::xboxone_fire_event, "InstaGator", g.Call(GameFn::xboxone_user_id_for_user, account),
                   g.Global(GameVar::gSessionGUID));
    } else {
        Award(g, "insta_gator");
    }
}

void Lobby_BindAccount(CGameCode& g, const CValue& pad)
{
    const int32_t slot = Slot(g);
    const CValue account(g.Global(GameVar::controller_accounts).Read(pad.Int()));
    // A different account clears the slot's loaded flag and statistics columns 0 to 4, so the new
    // account's statistics are requested again.
    if (!Game_Equal(SlotAccount(g), account)) {
        g.Global(GameVar::a_player_data_loaded).Write(slot) = 0;
        for (int32_t column = 0; column <= 4; ++column) g.Global(GameVar::a_player_stats).Write(slot, column) = 0;
    }
    // dupe stays on self and also makes Lobby_AccountLost report nothing.
    g.Self(GameVar::dupe) = HeldElsewhere(g, account, true);
    if (!Game_Truth(g.Self(GameVar::dupe)) && !IsNull(g, account)) {
        g.Global(GameVar::a_player_accounts).Write(slot) = account;
        g.Global(GameVar::a_player_names).Write(slot) = g.Call(GameFn::xboxone_gamedisplayname_for_user, account);
        const bool guest = IsGuest(g, account);
        UseAccountData(g, account);
        // A non-guest host account bound here makes this slot gHostActualID, the row Unlocked uses
        // for guests.
        if (!guest && Game_Equal(account, g.Global(GameVar::gHostAccount))) g.Global(GameVar::gHostActualID) = slot;
        return;
    }
    // A duplicate or null account leaves the slot unbound, on the host's data, with an empty name.
    g.Self(GameVar::useHostData) = 1;
    g.Global(GameVar::a_player_names).Write(slot) = "";
    g.Global(GameVar::a_player_accounts).Write(slot) = g.Builtin(GameVar::pointer_null);
}

bool Lobby_AccountLost(CGameCode& g, const CValue& pad)
{
    // A dupe slot never reports a lost account; otherwise any difference from the controller's
    // current account does.
    if (Game_Truth(g.Self(GameVar::dupe))) return false;
    return !Game_Equal(SlotAccount(g), g.Global(GameVar::controller_accounts).Read(pad.Int()));
}

void Lobby_RecheckDupe(CGameCode& g, const CValue& pad)
{
    const CValue account(g.Global(GameVar::controller_accounts).Read(pad.Int()));
    // Unlike Lobby_BindAccount, guests share only on the console, and off the console only the
    // account and host slot are updated, not the name or the data choice.
    g.Self(GameVar::dupe) = HeldElsewhere(g, account, Lobby_OnConsole(g));
    if (Game_Truth(g.Self(GameVar::dupe))) return;
    const int32_t slot = Slot(g);
    g.Global(GameVar::a_player_accounts).Write(slot) = account;
    if (Game_Equal(account, g.Global(GameVar::gHostAccount))) g.Global(GameVar::gHostActualID) = slot;
    if (!Lobby_OnConsole(g)) return;
    g.Global(GameVar::a_player_names).Write(slot) = g.Call(GameFn::xboxone_gamedisplayname_for_user, account);
    UseAccountData(g, account);
}
