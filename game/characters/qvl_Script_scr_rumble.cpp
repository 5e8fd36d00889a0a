#include "game/support/Game.h"

// scr_rumble(slot, left, right, time): starts the vibration of the gamepad in
// that slot when the player allows it (OPTION_RUMBLE[slot] set) and gives the
// caller the time in steps after which it stops it (rumble_timer).  A
// keyboard player comes as a negative slot and gets nothing.
RValue* qvl_Script_scr_rumble(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double slot = g.Arg(0).Real();
    if (!Game_GreaterEqual(slot, 0)) return g.Return();
    // A slot past the option's entries (there are eight) has no setting and
    // no pad behind it: nothing to start, and no bad read of the array.
    const CCell allowed = g.Global(GameVar::OPTION_RUMBLE);
    const int32_t index = int32_t(slot);
    if (RValue_Kind(*allowed.Get()) != VALUE_ARRAY || slot >= 2147483647.0 ||
        index >= RValue_ArrayLength(allowed.Get()))
        return g.Return();
    if (Game_Greater(RValue_ToReal(&allowed.Read(index)), 0.5)) {
        g.Call(GameFn::gamepad_set_vibration, g.Arg(0), g.Arg(1), g.Arg(2));
        g.Self(GameVar::rumble_timer) = g.Arg(3);
    }
    return g.Return();
}
