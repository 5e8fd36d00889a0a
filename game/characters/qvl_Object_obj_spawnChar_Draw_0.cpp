#include "game/characters/Character_Effects.h"
#include "game/support/Game.h"

// The marker, squashed and turned towards its character, with a motion blur
// trail when blur is on.
void qvl_Object_obj_spawnChar_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Greater(g.Global(GameVar::FX_BLUR), 0.5))
        Effects::MotionBlur2(g, 10 * g.Builtin(GameVar::speed).Real(), g.Builtin(GameVar::direction).Real() + 180);
    const int32_t target = g.Self(GameVar::target).Int();
    const CValue angle = g.Call(GameFn::point_direction, g.Builtin(GameVar::x), g.Builtin(GameVar::y),
                                g.BuiltinOf(target, GameVar::x), g.BuiltinOf(target, GameVar::y));
    g.Call(GameFn::draw_sprite_ext, g.Builtin(GameVar::sprite_index), 0, g.Builtin(GameVar::x), g.Builtin(GameVar::y),
           1, 0.75, angle, g.Self(GameVar::c_self), 1);
}
