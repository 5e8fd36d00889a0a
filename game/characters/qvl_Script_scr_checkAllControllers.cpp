#include "game/support/Game.h"

// Whether any connected gamepad (slots 0 to 7, in order) pressed the button
// in this step.  The caller's `i` is the scan's counter: it stops at the
// slot that matched, or at 8.
RValue* qvl_Script_scr_checkAllControllers(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    CCell i = g.Self(GameVar::i);
    i = 0;
    while (Game_Less(i, 8)) {
        if (g.Call(GameFn::gamepad_is_connected, i).Truth() &&
            g.Call(GameFn::gamepad_button_check_pressed, i, g.Arg(0)).Truth())
            return g.Return(1);
        i += 1;
    }
    return g.Return(0);
}
