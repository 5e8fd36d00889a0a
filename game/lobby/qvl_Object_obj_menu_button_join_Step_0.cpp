/*
 * Runs each step of a join slot. It animates first, then gathers one step's input into Requests
 * and acts on it in a fixed order: browse, Gary, confirm or back, leave, then at most one change
 * of state. select_state is 0 open, 1 browsing or 2 locked in; each change writes the slot's
 * a_players string and sets gServerStateChanged. Input comes from one of four routes: a remote
 * slot (a_player_types 1) mirrors the server's strings, an open slot scans every device, and a
 * joined slot reads its gamepad (controller_index 0 or more) or its keyboard layout (-1 or -2). A
 * networked machine without gServer of at least 1 reads no local input.
 */
#include "game/lobby/Lobby_Pick.h"

namespace {

constexpr int kEscape = 27;
constexpr int kFace1 = 32769, kFace2 = 32770, kPadLeft = 32783, kPadRight = 32784, kAxisLH = 32785;

// What the input of one step asks for; the end of the step acts on it.
struct Requests {
    // Each field is set only by the input readers and acted on only after them.
    bool left = false, right = false, confirm = false, back = false, open = false, lock = false;
};

int32_t Slot(const CGameCode& g) { return g.Self(GameVar::actual_id).Int(); }
bool Pressed(const CGameCode& g, const RValue& key) { return g.Call(GameFn::keyboard_check_pressed, CValue(key)).Truth(); }
bool PadPressed(const CGameCode& g, const RValue& pad, int button)
{
    return g.Call(GameFn::gamepad_button_check_pressed, CValue(pad), button).Truth();
}
bool PadHeld(const CGameCode& g, const RValue& pad, int button)
{
    return g.Call(GameFn::gamepad_button_check, CValue(pad), button).Truth();
}
// Any fade instance blocks back and leave.
bool Fading(const CGameCode& g) { return !Game_Equal(g.Call(GameFn::instance_number, GameObj::obj_fade_black), 0); }

// The slot's keys from a keyboard layout's row: join, leave, left, right.
void TakeKeys(CGameCode& g, int32_t row)
{
    const CCell controls = g.Global(GameVar::a_player_controls);
    g.Self(GameVar::vk_join) = controls.Read(row, 1);
    g.Self(GameVar::vk_leave) = controls.Read(row, 3);
    g.Self(GameVar::vk_sleft) = controls.Read(row, 2);
    g.Self(GameVar::vk_sright) = controls.Read(row, 0);
}

// The open slot tests every device, keyboard layouts first; a device another
// joined slot holds neither joins nor leaves the lobby.
void ScanDevices(CGameCode& g, Requests& r)
{
    const bool console = Game_Truth(g.Global(GameVar::gConsole));
    // Devices -2 and -1 are the two keyboard layouts, tested only off the console; 0 to 7 are
    // gamepads.
    for (int32_t device = -2; device <= 7; ++device) {
        bool confirm = false;
        // Reset for each device, so a press or a taken device carries over to no other device.
        g.Self(GameVar::justPressedLeave) = 0;
        g.Self(GameVar::controller_free) = 1;
        if (!console && device == -2) {
            confirm = Pressed(g, g.Self(GameVar::vk_join1));
        } else if (!console && device == -1) {
            confirm = Pressed(g, g.Self(GameVar::vk_join2));
        } else if (PadPressed(g, CValue(device), kFace1)) {
            confirm = true;
        } else if (PadPressed(g, CValue(device), kFace2)) {
            g.Self(GameVar::_leave) = 1;
            g.Self(GameVar::justPressedLeave) = 1;
        }
        g.Self(GameVar::controllerTestID) = device;
        // Inside the with, Self is each slot and Other is the scanning slot. Another joined slot
        // that holds the tested device marks it taken and cancels a leave made by that same press.
        for (CInstance* slot : g.With(GameObj::obj_menu_button_join)) {
            (void)slot;
            if (Game_NotEqual(g.Self(GameVar::actual_id), g.Other(GameVar::actual_id)) &&
                Game_Equal(g.Self(GameVar::controller_index), g.Other(GameVar::controllerTestID)) &&
                Game_NotEqual(g.Self(GameVar::select_state), 0)) {
                if (Game_Truth(g.Other(GameVar::justPressedLeave))) g.Other(GameVar::_leave) = 0;
                g.Other(GameVar::controller_free) = 0;
            }
            // A slot whose justWentBack is set cancels the leave, so the back press that closed it
            // does not also leave the lobby.
            if (Game_Truth(g.Self(GameVar::justWentBack))) g.Other(GameVar::_leave) = 0;
        }
        if (confirm && Game_Truth(g.Self(GameVar::controller_free))) {
            if (device == -1) TakeKeys(g, 1);
            if (device == -2) TakeKeys(g, 0);
            r.open = true;
            g.Self(GameVar::controller_index) = device;
            // Type 0 marks a local player.
            g.Global(GameVar::a_player_types).Write(Slot(g)) = 0;
            if (console)
                Lobby_BindAccount(g, CValue(device));
            else
                g.Global(GameVar::a_player_names).Write(Slot(g)) = "";
        }
    }
}

// A joined slot on a gamepad.  False when the pad is gone (the slot closes).
bool ReadGamepad(CGameCode& g, Requests& r)
{
    const CValue pad = g.Self(GameVar::controller_index);
    // A lost pad or account closes the slot and marks it "DISCONNECTED" before any of its input is
    // read.
    if (!g.Call(GameFn::gamepad_is_connected, pad).Truth() || Lobby_AccountLost(g, pad)) {
        g.Self(GameVar::close) = 1;
        g.Global(GameVar::a_players).Write(Slot(g)) = "DISCONNECTED";
        return false;
    }
    if (Game_Truth(g.Self(GameVar::dupe))) Lobby_RecheckDupe(g, pad);
    // Pressing both face buttons gives neither a confirm nor a back.
    if (PadPressed(g, pad, kFace1) && !PadHeld(g, pad, kFace2)) r.confirm = true;
    if (PadPressed(g, pad, kFace2) && !Fading(g) && !PadHeld(g, pad, kFace1)) r.back = true;
    const double stick = g.Call(GameFn::gamepad_axis_value, pad, kAxisLH).Real();
    const double dead = g.Call(GameFn::gamepad_get_axis_deadzone, pad).Real();
    const bool padRight = PadHeld(g, pad, kPadRight), padLeft = PadHeld(g, pad, kPadLeft);
    // One move per push: didScroll stays set until the stick is back inside the dead zone and no
    // d-pad direction is held. Example with dead zone 0.2: stick 0.5 moves right once; holding 0.5
    // does nothing more; 0.1 re-arms.
    const bool ready = !Game_Truth(g.Self(GameVar::didScroll)) && Game_Equal(g.Self(GameVar::select_state), 1);
    if (ready && (Game_Greater(stick, dead) || padRight)) {
        r.right = true;
        g.Self(GameVar::didScroll) = 1;
        return true;
    }
    if (ready && (Game_Less(stick, -dead) || padLeft)) {
        r.left = true;
        g.Self(GameVar::didScroll) = 1;
        return true;
    }
    if (Game_LessEqual(stick, dead) && Game_GreaterEqual(stick, -dead) && !padLeft && !padRight)
        g.Self(GameVar::didScroll) = 0;
    return true;
}

// A joined slot on a keyboard layout.
void ReadKeyboard(CGameCode& g, Requests& r)
{
    const bool join = Pressed(g, g.Self(GameVar::vk_join)), leave = Pressed(g, g.Self(GameVar::vk_leave));
    if (join && !leave) r.confirm = true;
    if (leave && !Fading(g) && !join) r.back = true;
    if (Pressed(g, CValue(kEscape)) && !Fading(g)) g.Self(GameVar::_leave) = 1;
    const bool browsing = Game_Equal(g.Self(GameVar::select_state), 1);
    const bool left = Pressed(g, g.Self(GameVar::vk_sleft)), right = Pressed(g, g.Self(GameVar::vk_sright));
    // Both arrows pressed at once cancel each other.
    if (browsing && left && !right) r.left = true;
    if (browsing && right && !left) r.right = true;
}

// A slot that mirrors the LAN server's report of it.
void Mirror(CGameCode& g, Requests& r)
{
    // The server's string drives the slot: "JOIN" closes a joined slot, "BROWSE" opens an open or
    // locked one, "LOCKED" locks. previous_character is updated every step, so the scroll sound
    // plays once per change.
    const int32_t slot = Slot(g);
    const CValue state(g.Global(GameVar::a_players).Read(slot));
    const CValue character(g.Global(GameVar::a_player_character_assignment).Read(slot));
    const CCell selectState = g.Self(GameVar::select_state);
    if (Game_Equal(state, "JOIN") && Game_NotEqual(selectState, 0)) {
        g.Self(GameVar::close) = 1;
    } else if (Game_Equal(state, "BROWSE") && Game_NotEqual(selectState, 1)) {
        r.open = true;
    } else if (Game_Equal(state, "BROWSE")) {
        if (Game_NotEqual(character, g.Self(GameVar::previous_character)))
            g.Call(GameFn::audio_play_sound, GameSnd::snd_34, 10, false);
    } else if (Game_Equal(state, "LOCKED") && Game_NotEqual(selectState, 2)) {
        r.lock = true;
    }
    g.Self(GameVar::previous_character) = character;
}

void ReadInput(CGameCode& g, Requests& r)
{
    // This escape is checked before routing, so it reaches remote slots and waiting client slots
    // as well.
    if (!Game_Truth(g.Global(GameVar::gConsole)) && Pressed(g, CValue(kEscape))) g.Self(GameVar::_leave) = 1;
    if (Game_Equal(g.Global(GameVar::a_player_types).Read(Slot(g)), 1)) {
        Mirror(g, r);
        return;
    }
    // Such a slot changes only through Mirror.
    if (Game_Truth(g.Global(GameVar::gNetworked)) && g.Global(GameVar::gServer).Int() < 1) return;
    if (Game_Equal(g.Self(GameVar::select_state), 0))
        ScanDevices(g, r);
    else if (Game_GreaterEqual(g.Self(GameVar::controller_index), 0))
        ReadGamepad(g, r);
    else
        ReadKeyboard(g, r);
}

// Starts the shake and the vibration of an open or a lock; alarm 0 ends both
// and stops the vibration of the device that started it.
void Rumble(CGameCode& g, double time)
{
    // Records the device, so alarm 0 can stop that pad even after Close sets controller_index to
    // -9.
    g.Self(GameVar::rumble_index) = g.Self(GameVar::controller_index);
    g.Script(qvl_Script_scr_rumble, g.Self(GameVar::controller_index), 1, 1, time);
    g.SetBuiltin(GameVar::alarm, time, 0);
}

void Open(CGameCode& g)
{
    g.Self(GameVar::select_state) = 1;
    g.Self(GameVar::myLockedState) = 1;
    // The doors open to airlock_y_max; the -15 starts the name plate's blinking.
    g.Self(GameVar::airlock_y_goal) = g.Self(GameVar::airlock_y_max);
    g.Self(GameVar::trickleTimer) = -15;
    g.Self(GameVar::shakeTime) = 1;
    g.Self(GameVar::shakeAngle) = 2;
    Rumble(g, 10);
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_13, 15, false, 1.02);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_39, 10, false);
    g.Global(GameVar::a_players).Write(Slot(g)) = "BROWSE";
    g.Global(GameVar::gServerStateChanged) = 1;
}

void Lock(CGameCode& g)
{
    g.Global(GameVar::a_players).Write(Slot(g)) = "LOCKED";
    g.Self(GameVar::select_state) = 2;
    g.Self(GameVar::myLockedState) = 2;
    g.Self(GameVar::trickleTimer) = -15;
    Rumble(g, 5);
    g.Self(GameVar::airlock_y_goal) = g.Self(GameVar::airlock_y_max);
    // Each lock adds one player; Close and a back from locked take it away again.
    g.Global(GameVar::gPlayerCount) += 1;
    g.Call(GameFn::audio_play_sound, GameSnd::snd_39, 10, false);
    Lobby_InstaGator(g);
    g.Global(GameVar::gServerStateChanged) = 1;
}

// Back to open.  A locked player who goes (a lost device, the server's
// "JOIN") no longer counts among gPlayerCount, which the match reads as the
// number of players; after leaving the lobby the count is 0 already.
void Close(CGameCode& g)
{
    const int32_t slot = Slot(g);
    // Only a locked slot counts, and the guard keeps the count from going below 0.
    if (Game_Equal(g.Self(GameVar::select_state), 2) && Game_Greater(g.Global(GameVar::gPlayerCount), 0))
        g.Global(GameVar::gPlayerCount) -= 1;
    // When the host's slot closes, the host id is cleared and local data is used again.
    if (Game_Equal(g.Self(GameVar::actual_id), g.Global(GameVar::gHostActualID))) {
        g.Global(GameVar::gHostActualID) = -1;
        g.Global(GameVar::gUseLocalData) = 1;
    }
    g.Global(GameVar::a_player_accounts).Write(slot) = g.Builtin(GameVar::pointer_null);
    g.Self(GameVar::select_state) = 0;
    g.Self(GameVar::controller_index) = -9;
    g.Self(GameVar::myLockedState) = 0;
    g.Self(GameVar::airlock_y_goal) = 0;
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_32, 15, false, 1.02);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_40, 10, false);
    // Clearing the flag consumes the request, so Close runs only once.
    g.Self(GameVar::close) = 0;
    g.Global(GameVar::gServerStateChanged) = 1;
}

void Animate(CGameCode& g)
{
    // Any change of lock state pops the mock button to 1.5.
    if (Game_NotEqual(g.Self(GameVar::xScaleHold), g.Self(GameVar::myLockedState))) {
        g.Self(GameVar::xScaleHold) = g.Self(GameVar::myLockedState);
        g.Self(GameVar::xScaleMock) = 1.5;
    }
    for (const LinkNameRecord* scale : {&GameVar::xScaleMock, &GameVar::leftArrowScale, &GameVar::rightArrowScale})
        g.Self(*scale) = g.Call(GameFn::lerp, g.Self(*scale), 1, 0.3);
    g.Self(GameVar::arrowOffset) = g.Call(GameFn::lerp, g.Self(GameVar::arrowOffset), g.Self(GameVar::arrowOffsetGoal), 0.2);
    // The goal is set after the lerp, so the arrows react one step later: 0 while browsing spreads
    // them out.
    g.Self(GameVar::arrowOffsetGoal) = Game_Equal(g.Self(GameVar::select_state), 1) ? 0 : 32;
    if (Game_Less(g.Self(GameVar::trickleTimer), 10)) g.Self(GameVar::trickleTimer) += 1;
    if (Game_Truth(g.Self(GameVar::shakeTime))) {
        // The toggle flips each step and the angle moves ±4. Starting from Open's 2 with toggle 1,
        // it goes -2, 2, -2 until alarm 0 zeroes it.
        g.Self(GameVar::shakeToggle) = 1 - g.Self(GameVar::shakeToggle).Real();
        g.Self(GameVar::shakeAngle) += Game_Equal(g.Self(GameVar::shakeToggle), 1) ? 4 : -4;
    }
}

}  // namespace

// A join slot's step: its animation, then (in the lobby, outside a menu
// transition) its input; the browse move, the found-Gary check, a confirm or
// a back, leaving the lobby, and at most one change of state.
void qvl_Object_obj_menu_button_join_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    // Animation runs even outside the lobby.
    Animate(g);
    Requests r;
    // Reset each step; other slots' device scans read justWentBack after this.
    g.Self(GameVar::_leave) = 0;
    g.Self(GameVar::justWentBack) = 0;
    if (Game_Equal(g.Global(GameVar::LEVEL_STATE), "LOBBY") &&
        !Game_Truth(g.Global(GameVar::LEVEL_TRANSITION_STATE)))
        ReadInput(g, r);

    double direction = 0;
    // Left wins when both are asked for; the chosen arrow pops to 2.
    if (r.left) {
        direction = -1;
        g.Self(GameVar::leftArrowScale) = 2;
    } else if (r.right) {
        direction = 1;
        g.Self(GameVar::rightArrowScale) = 2;
    }
    if (direction != 0) {
        g.Call(GameFn::audio_play_sound, GameSnd::snd_34, 10, false);
        Lobby_Browse(g, direction);
    }
    Lobby_FoundGary(g);

    if (r.confirm) {
        // A confirm locks only while browsing; an open slot's confirm becomes r.open in the scan.
        // Lobby_LockAllowed plays the refusal sound when it refuses.
        if (Game_Equal(g.Self(GameVar::select_state), 1) && Lobby_LockAllowed(g)) r.lock = true;
    } else if (r.back) {
        g.Self(GameVar::justWentBack) = 1;
        // A back from locked returns to browsing at once. A back from browsing only requests the
        // close, which runs at the end of the step.
        if (Game_Equal(g.Self(GameVar::select_state), 2)) {
            g.Self(GameVar::select_state) = 1;
            g.Self(GameVar::myLockedState) = 1;
            g.Global(GameVar::a_players).Write(Slot(g)) = "BROWSE";
            g.Global(GameVar::gPlayerCount) -= 1;
            g.Call(GameFn::audio_play_sound, GameSnd::snd_40, 10, false);
        } else if (Game_Equal(g.Self(GameVar::select_state), 1)) {
            g.Self(GameVar::close) = 1;
            g.Global(GameVar::a_players).Write(Slot(g)) = "CONNECTED";
        }
        g.Global(GameVar::gServerStateChanged) = 1;
    }
    // Runs this instance's user event 0, which is the leave-lobby code of Other_10.
    if (Game_Truth(g.Self(GameVar::_leave))) g.Call(GameFn::event_perform, 7, 10);

    // At most one change per step, with open first, then close, then lock. For example, a close
    // and a lock asked for in the same step give only the close.
    if (r.open)
        Open(g);
    else if (Game_Truth(g.Self(GameVar::close)))
        Close(g);
    else if (r.lock)
        Lock(g);
}
