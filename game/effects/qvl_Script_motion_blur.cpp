#include "game/support/Game.h"

#include "game/effects/Effects_MotionBlur.h"

namespace {
}

// motion_blur(length, direction): the character's trail: copies of sprite 25
// with the player's slot as the frame, drawn at the character's squash
// scales and angle, only while it moves.
RValue* qvl_Script_motion_blur(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    Effects_MotionBlur(g, [&](double x, double y, double alpha) {
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_25, g.Self(GameVar::actual_id), x, y,
               g.Self(GameVar::image_xscale_mock), g.Self(GameVar::image_yscale_mock), g.Builtin(GameVar::image_angle),
               double(int32_t(g.Builtin(GameVar::image_blend).Real())), alpha);
    });
    return g.Return();
}
