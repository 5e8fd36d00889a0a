#include "game/support/Game.h"

// scr_fadekill(): takes the caller's alpha down to 0 in steps of 0.01 within
// the one call (so nothing of the fade is seen), then destroys the caller.
// The fade ends once the alpha is at most the epsilon, whatever it started
// at: a start the steps would pass by (0.005, or anything below 0) takes one
// step and does not loop for ever.  The steps run on the real value: the
// instance keeps its alpha in single precision, whose rounding would leave
// 1 - 100 x 0.01 short of 0 and add a step.
RValue* qvl_Script_scr_fadekill(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    double alpha = g.Builtin(GameVar::image_alpha).Real();
    do {
        alpha -= 0.01;
        g.SetBuiltin(GameVar::image_alpha, alpha);
    } while (!Game_LessEqual(alpha, 0));
    g.Call(GameFn::instance_destroy);
    return g.Return();
}
