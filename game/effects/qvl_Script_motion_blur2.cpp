#include "game/support/Game.h"

#include "game/effects/Effects_MotionBlur.h"

// motion_blur2(length, direction): a trail of copies of the caller's own
// sprite (frame 0, its scales, turned to its direction), only while it moves.
RValue* qvl_Script_motion_blur2(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    Effects_MotionBlur(g, [&](double x, double y, double alpha) {
        g.Call(GameFn::draw_sprite_ext, g.Builtin(GameVar::sprite_index), 0, x, y, g.Builtin(GameVar::image_xscale),
               g.Builtin(GameVar::image_yscale), g.Builtin(GameVar::direction),
               double(int32_t(g.Builtin(GameVar::image_blend).Real())), alpha);
    });
    return g.Return();
}
