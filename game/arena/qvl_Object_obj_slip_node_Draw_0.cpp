#include "game/arena/Arena_Node.h"

// The slip node at its drifting position.
void qvl_Object_obj_slip_node_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Node::Draw(g, 12, 1);
}
