#include "game/arena/Arena_Node.h"

// The fall node drifts, and crumbles once two characters or fewer are left.
void qvl_Object_obj_fall_node_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Node::Drift(g);
    if (g.Call(GameFn::instance_number, GameObj::obj_char).Real() <= 2) g.SetBuiltin(GameVar::image_speed, 0.25);
}
