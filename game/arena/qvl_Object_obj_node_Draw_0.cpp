#include "game/arena/Arena_Node.h"

// The node at its drifting position, half opaque.
void qvl_Object_obj_node_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Node::Draw(g, 13, g.Builtin(GameVar::image_alpha));
}
