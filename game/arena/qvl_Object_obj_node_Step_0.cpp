#include "game/arena/Arena_Node.h"

// The node drifts, sits in front under an overpass, and once the round is
// decided starts crumbling with a chance that grows as nodes go.
void qvl_Object_obj_node_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Node::Drift(g);
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    const bool under = !Game_Equal(g.Call(GameFn::instance_position, x, y, GameObj::obj_overpass_H), -4) ||
                       !Game_Equal(g.Call(GameFn::instance_position, x, y, GameObj::obj_overpass_V), -4);
    g.SetBuiltin(GameVar::depth, under ? -11 : 0);
    if (g.Call(GameFn::instance_exists, GameObj::WINNER).Truth() &&
        Game_Equal(g.Call(GameFn::irandom, g.Call(GameFn::instance_number, GameObj::obj_node)), 1))
        g.SetBuiltin(GameVar::image_speed, 0.25);
}
