#include "game/support/Game.h"

// The leading marker keeps 672 pixels behind the bullet on its line of
// flight, pointing the way it flies.
void qvl_Object_obj_bullet_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr double kBehind = 672;
    const CValue direction = g.Builtin(GameVar::direction);
    const int32_t child = Game_Target(g.Self(GameVar::child));
    const double back = direction.Real() + 180;
    g.SetBuiltinOf(child, GameVar::x, g.Builtin(GameVar::x).Real() + g.Call(GameFn::lengthdir_x, kBehind, back).Real());
    g.SetBuiltinOf(child, GameVar::y, g.Builtin(GameVar::y).Real() + g.Call(GameFn::lengthdir_y, kBehind, back).Real());
    g.SetBuiltinOf(child, GameVar::image_angle, direction);
}
