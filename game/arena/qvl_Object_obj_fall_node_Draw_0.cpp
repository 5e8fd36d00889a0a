#include "game/arena/Arena_Node.h"

// The fall node at its drifting position.
void qvl_Object_obj_fall_node_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Node::Draw(g, 14, 1);
}
