#include "game/support/Game.h"

// The marker has arrived: the character shows and a white burst is left.
// Without its character (gone meanwhile) nothing is read or written.
void qvl_Object_obj_spawnChar_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const int32_t target = g.Self(GameVar::target).Int();
    if (!g.Call(GameFn::instance_exists, target).Truth()) return;
    g.SetBuiltinOf(target, GameVar::visible, 1);
    g.Self(GameVar::o_temp) = g.Call(GameFn::instance_create, g.BuiltinOf(target, GameVar::x),
                                     g.BuiltinOf(target, GameVar::y), GameObj::obj_shootexplosion);
    g.SetBuiltinOf(g.Self(GameVar::o_temp).Int(), GameVar::image_blend, 16777215);
}
