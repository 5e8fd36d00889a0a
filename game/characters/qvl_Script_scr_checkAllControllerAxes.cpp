#include "game/support/Game.h"

// The extreme value of an axis over the connected gamepads: mode 1 the
// largest positive deflection, mode 0 the most negative, 0 when no pad goes
// past 0 that way (a mode between 0.5 and 1 asks for neither).  Leaves the
// caller's `i` at 8.
RValue* qvl_Script_scr_checkAllControllerAxes(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const bool upwards = g.Arg(1).Int() > 0;
    const bool downwards = !Game_Greater(g.Arg(1).Real(), 0.5);
    double extreme = 0;
    CCell i = g.Self(GameVar::i);
    i = 0;
    while (Game_Less(i, 8)) {
        if (g.Call(GameFn::gamepad_is_connected, i).Truth()) {
            const double v = g.Call(GameFn::gamepad_axis_value, i, g.Arg(0)).Real();
            if (upwards && Game_Greater(v, extreme))
                extreme = v;
            else if (downwards && Game_Less(v, extreme))
                extreme = v;
        }
        i += 1;
    }
    return g.Return(extreme);
}
