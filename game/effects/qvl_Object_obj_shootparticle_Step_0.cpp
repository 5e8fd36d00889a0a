#include "game/support/Game.h"

namespace {
constexpr double kWhite = 16777215;
}

// A white flash stays at a quarter alpha and shrinks by 0.1 a step (past 0:
// its animation ends it), losing its spin and a quarter of its speed each
// step; a coloured one keeps its size and fades by 0.025 a step while it
// slows by 0.1.  Either turns by its spin.
void qvl_Object_obj_shootparticle_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Builtin(GameVar::image_blend).Real(), kWhite)) {
        g.SetBuiltin(GameVar::image_alpha, 0.25);
        g.SetBuiltin(GameVar::image_xscale, g.Builtin(GameVar::image_xscale).Real() - 0.1);
        g.SetBuiltin(GameVar::image_yscale, g.Builtin(GameVar::image_yscale).Real() - 0.1);
        g.Self(GameVar::rotSpeed) = g.Script(qvl_Script_scr_steptowards, g.Self(GameVar::rotSpeed), 0, 0.1);
        g.SetBuiltin(GameVar::speed, g.Call(GameFn::lerp, g.Builtin(GameVar::speed), 0, 0.25));
    } else {
        g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() - 0.025);
        g.SetBuiltin(GameVar::speed, g.Script(qvl_Script_scr_steptowards, g.Builtin(GameVar::speed), 0, 0.1));
    }
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() + g.Self(GameVar::rotSpeed).Real());
}
