#include <cmath>

#include "game/support/Game.h"

// 1 when the pad's stick axis rests inside the pad's dead zone (by more
// than twice the epsilon), or when there is no pad in the slot; else 0.
RValue* qvl_Script_scr_analogueRelease(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    if (!g.Call(GameFn::gamepad_is_connected, g.Arg(0)).Truth()) return g.Return(1);
    const double d = std::fabs(g.Call(GameFn::gamepad_axis_value, g.Arg(0), g.Arg(1)).Real()) -
                     g.Call(GameFn::gamepad_get_axis_deadzone, g.Arg(0)).Real();
    return g.Return(d < -2e-10 ? 1 : 0);
}
