#include "game/arena/Arena_Node.h"

// The slip node only drifts.
void qvl_Object_obj_slip_node_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Node::Drift(g);
}
