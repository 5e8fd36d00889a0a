#include "game/support/Game.h"

// A bouncer's side marker, attached to the node nearest to it.
void qvl_Object_obj_bouncer_side_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::tag) = "NULL";
    const CValue node =
        g.Call(GameFn::instance_nearest, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_node);
    g.Self(GameVar::target_x) = g.BuiltinOf(node.Int(), GameVar::x);
    g.Self(GameVar::target_y) = g.BuiltinOf(node.Int(), GameVar::y);
}
