#include "game/support/Game.h"

// Without its target the coin goes at once.  Otherwise it brakes to a stop,
// then closes a tenth of the distance to the target each step; its drawn
// angle eases towards its burst direction.
void qvl_Object_obj_coin_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue target(g.Self(GameVar::target));
    if (!g.Call(GameFn::instance_exists, target).Truth()) {
        g.Call(GameFn::instance_destroy);
        return;
    }
    if (Game_Equal(g.Self(GameVar::stage), 0)) {
        g.SetBuiltin(GameVar::speed, g.Builtin(GameVar::speed).Real() / 1.1);
        if (Game_LessEqual(g.Builtin(GameVar::speed), 0.25)) {
            g.Self(GameVar::stage) = 1;
            g.SetBuiltin(GameVar::speed, 0);
        }
    } else {
        const int32_t t = Game_Target(target);
        g.SetBuiltin(GameVar::x, g.Call(GameFn::lerp, g.Builtin(GameVar::x), g.BuiltinOf(t, GameVar::x), 0.1));
        g.SetBuiltin(GameVar::y, g.Call(GameFn::lerp, g.Builtin(GameVar::y), g.BuiltinOf(t, GameVar::y), 0.1));
    }
    g.SetBuiltin(GameVar::image_angle,
                 (g.Builtin(GameVar::image_angle).Real() * 4 + g.Builtin(GameVar::direction).Real()) / 5);
}
