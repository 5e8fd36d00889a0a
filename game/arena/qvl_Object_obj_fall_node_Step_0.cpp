#include "game/arena/Arena_Node.h"

// The fall node drifts, and crumbles once two characters or fewer are left.
void qvl_Object_obj_fall_node_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kChar = 8;
    Node::Drift(g);
    if (g.Call(GameFn::instance_number, kChar).Real() <= 2) g.SetBuiltin(GameVar::image_speed, 0.25);
}
