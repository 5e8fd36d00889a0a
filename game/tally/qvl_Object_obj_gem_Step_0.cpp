#include "game/tally/Tally.h"

// A gem's step: the shake before a drop or a take-off (or the drop's
// gravity), the flight into the winning gem, the halo's turn, the pulse
// easing back, and for the winning gem, once it has absorbed a gem and no
// resting gem is left, the rush left into the portrait.
void qvl_Object_obj_gem_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    if (Game_Equal(g.Self(GameVar::isFalling), 1) || Game_Equal(g.Self(GameVar::absorbState), 1)) {
        g.Self(GameVar::flicker) = 1 - g.Self(GameVar::flicker).Real();
        const double dx = Game_Equal(g.Self(GameVar::flicker), 1) ? 4 : -4;
        g.SetBuiltin(GameVar::x, g.Builtin(GameVar::x).Real() + dx);
    } else if (Game_Equal(g.Self(GameVar::isFalling), 2)) {
        g.SetBuiltin(GameVar::vspeed, g.Builtin(GameVar::vspeed).Real() + 0.25);
    }
    if (Game_Truth(g.Self(GameVar::flyTime))) {
        const CValue target(g.Self(GameVar::target));
        g.SetBuiltin(GameVar::x, g.Call(GameFn::lerp, g.Builtin(GameVar::x), g.BuiltinOf(target.Int(), GameVar::x), 0.1));
        g.SetBuiltin(GameVar::y, g.Call(GameFn::lerp, g.Builtin(GameVar::y), g.BuiltinOf(target.Int(), GameVar::y), 0.1));
    }
    g.Self(GameVar::a) += g.Self(GameVar::aInc);
    if (Game_Greater(g.Self(GameVar::a), 360)) g.Self(GameVar::a) -= 360;
    if (Game_Greater(g.Builtin(GameVar::image_xscale), 3)) {
        const CValue scale = g.Call(GameFn::lerp, g.Builtin(GameVar::image_xscale), 3, 0.3);
        g.SetBuiltin(GameVar::image_xscale, scale);
        g.SetBuiltin(GameVar::image_yscale, scale);
    }
    if (Game_Greater(g.Self(GameVar::myPower), 0)) {
        g.Self(GameVar::gemCount) = 0;
        CInstance* me = self;
        for (CInstance* gem : g.With(kGem))
            if (gem != me && Game_Equal(CGameCode::Slot(gem, GameVar::isFalling), 0))
                CGameCode::Slot(me, GameVar::gemCount) += 1;
        if (Game_Equal(g.Self(GameVar::gemCount), 0)) g.Self(GameVar::transferTime) = 1;
    }
    if (Game_Truth(g.Self(GameVar::transferTime))) {
        g.SetBuiltin(GameVar::hspeed, g.Builtin(GameVar::hspeed).Real() - 0.25);
        const double home = g.BuiltinOf(g.Self(GameVar::parent).Int(), GameVar::x).Real() - 64;
        if (Game_LessEqual(g.Builtin(GameVar::x), home)) g.Call(GameFn::instance_destroy);
    }
}
